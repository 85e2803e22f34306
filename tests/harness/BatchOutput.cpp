/*
 * Cuts the output into rows at raw newlines and each row into fields at raw tabs, undoing the
 * escapes on the way. This order works because a tab or newline inside a value arrives escaped, so
 * a raw one is a separator.
 */
#include "BatchOutput.h"

namespace {

char Unescaped(char C)
{
    switch (C) {
    case 't': return '\t';
    case 'n': return '\n';
    case '0': return '\0';
    default: return C;  // "\\" and anything the client did not mean as an escape
    }
}

std::vector<std::string> SplitLine(const std::string& Line)
{
    // Begins with one empty field, so an empty line still yields a field and "a", tab, "b" yields
    // two.
    std::vector<std::string> Fields(1);
    for (size_t I = 0; I < Line.size(); ++I) {
        if (Line[I] == '\t')
            Fields.emplace_back();
        else if (Line[I] == '\\' && I + 1 < Line.size())
            Fields.back() += Unescaped(Line[++I]);
        else
            Fields.back() += Line[I];
    }
    return Fields;
}

} // namespace

std::vector<std::string> BatchColumn(const std::string& Output, int Column)
{
    std::vector<std::string> Result;
    size_t Start = 0;
    // A final newline opens no extra row: for "a\nb\n" Start reaches 4, the size, after two rows.
    while (Start < Output.size()) {
        size_t End = Output.find('\n', Start);
        if (End == std::string::npos)
            End = Output.size();
        const std::vector<std::string> Fields = SplitLine(Output.substr(Start, End - Start));
        const bool Present = Column >= 0 && static_cast<size_t>(Column) < Fields.size();
        Result.push_back(Present ? Fields[static_cast<size_t>(Column)] : std::string());
        Start = End + 1;
    }
    return Result;
}
