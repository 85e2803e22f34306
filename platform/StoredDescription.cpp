// Reading the text form of a stored description.
#include "platform/StoredDescription.h"

#include <algorithm>
#include <limits>

EReadError::EReadError(int Line, const std::string& What)
    : std::runtime_error("line " + std::to_string(Line) + ": " + What), FLine(Line)
{
}

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Fixed ASCII ranges keep the result independent of the locale; a byte from 0x80 up is never part
// of an identifier.
bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || IsDigit(C); }

// The characters of one line, read from left to right.
class TLineCursor {
public:
    TLineCursor(std::string_view Text, int Line) : FText(Text), FLine(Line) {}

    int Line() const { return FLine; }
    bool AtEnd() const { return FPos == FText.size(); }
    // The '\0' at the end matches no token, so callers can compare without testing AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    bool Take(char C);
    void SkipBlanks();
    bool AtLineEnd();
    std::string_view Identifier();
    [[noreturn]] void Fail(const std::string& What) const { throw EReadError(FLine, What); }

    TStoredValue Value();

private:
    std::string_view Digits();
    std::int64_t Integer();
    String Text();
    void QuotedPiece(String& Out);
    void CodePiece(String& Out);

    // A view into the caller's text, as are the results of Identifier and Digits; what has to
    // outlast the text must be copied.
    std::string_view FText;
    std::size_t FPos = 0;
    int FLine;
};

// Moves on only when C matches, so it serves both for optional characters and for required ones.
bool TLineCursor::Take(char C)
{
    if (AtEnd() || FText[FPos] != C)
        return false;
    ++FPos;
    return true;
}

void TLineCursor::SkipBlanks()
{
    while (!AtEnd() && IsBlank(FText[FPos]))
        ++FPos;
}

bool TLineCursor::AtLineEnd()
{
    SkipBlanks();
    return AtEnd();
}

// Empty, with the position unchanged, when no identifier starts here; callers turn that into their
// own error.
std::string_view TLineCursor::Identifier()
{
    const std::size_t Start = FPos;
    if (AtEnd() || !IsIdentStart(FText[FPos]))
        return {};
    while (!AtEnd() && IsIdentChar(FText[FPos]))
        ++FPos;
    return FText.substr(Start, FPos - Start);
}

std::string_view TLineCursor::Digits()
{
    const std::size_t Start = FPos;
    while (!AtEnd() && IsDigit(FText[FPos]))
        ++FPos;
    return FText.substr(Start, FPos - Start);
}

// The first character decides the kind, and nothing is tried twice. False and True must match
// exactly: "true" is read as an identifier.
TStoredValue TLineCursor::Value()
{
    const char C = Peek();
    if (C == '\'' || C == '#')
        return Text();
    if (C == '-' || IsDigit(C))
        return Integer();
    const std::string_view Ident = Identifier();
    if (Ident.empty())
        Fail("value expected");
    if (Ident == "False" || Ident == "True")
        return Ident == "True";
    return TIdent{String(Ident)};
}

std::int64_t TLineCursor::Integer()
{
    const bool Negative = Take('-');
    const std::string_view D = Digits();
    if (D.empty())
        Fail("digits expected after '-'");
    // Accumulate negatively so that the most negative value fits too.
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    std::int64_t V = 0;
    for (char Digit : D) {
        const int N = Digit - '0';
        // Tests before multiplying, since signed overflow is undefined. With V at
        // -922337203685477580, the digit 8 passes and gives exactly Min; for 9 the limit is
        // -922337203685477579, so V lies below it and the read fails.
        if (V < (Min + N) / 10)
            Fail("integer out of range");
        V = V * 10 - N;
    }
    if (Negative)
        return V;
    // Min has no positive counterpart in 64 bits: 9223372036854775808 is valid only with a minus
    // sign.
    if (V == Min)
        Fail("integer out of range");
    return -V;
}

// Pieces must follow each other without blanks: 'a'#10'b' is one text of three bytes, while a
// blank ends the text.
String TLineCursor::Text()
{
    String Out;
    for (;;) {
        if (Peek() == '\'')
            QuotedPiece(Out);
        else if (Peek() == '#')
            CodePiece(Out);
        else
            return Out;
    }
}

void TLineCursor::QuotedPiece(String& Out)
{
    Take('\'');
    for (;;) {
        if (AtEnd())
            Fail("unterminated text");
        const char C = FText[FPos++];
        // A quote ends the piece unless another follows at once: 'it''s' gives it's.
        if (C != '\'')
            Out += C;
        else if (Take('\''))
            Out += '\'';
        else
            return;
    }
}

void TLineCursor::CodePiece(String& Out)
{
    Take('#');
    const std::string_view D = Digits();
    if (D.empty())
        Fail("byte code expected after '#'");
    int Code = 0;
    for (char Digit : D) {
        Code = Code * 10 + (Digit - '0');
        // Tested after each digit, so Code is at most 2559 and cannot overflow however many digits
        // follow. The message quotes no more than eight of them.
        if (Code > 255)
            Fail("byte code out of range: #" + String(D.substr(0, 8)));
    }
    // Every digit after '#' belongs to the code, so a line feed followed by the character 5 has to
    // be written #10'5'.
    Out += static_cast<char>(Code);
}

// Walks the non-blank lines of a description and builds its objects.
class TParser {
public:
    explicit TParser(std::string_view Text) : FText(Text) {}
    TDescObject Run();

private:
    bool NextLine();
    TDescObject Object(int Depth);
    void Header(TDescObject& Obj);
    TDescSetting Setting();

    std::string_view FText;
    std::size_t FPos = 0;
    int FLineNo = 0;
    TLineCursor FCursor{{}, 0};
};

// Moves to the next line holding more than blanks; false at the end.
bool TParser::NextLine()
{
    while (FPos < FText.size()) {
        // Without a final line feed, find returns npos and the line runs to the end of the text.
        // FPos then ends up one past the size, which the loop condition allows for.
        const std::size_t Eol = std::min(FText.find('\n', FPos), FText.size());
        std::string_view Line = FText.substr(FPos, Eol - FPos);
        FPos = Eol + 1;
        // Stops at the largest int instead of overflowing.
        if (FLineNo < std::numeric_limits<int>::max())
            ++FLineNo;
        // Accepts lines that end in a carriage return and a line feed.
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        FCursor = TLineCursor(Line, FLineNo);
        // The test also skips leading blanks, so the cursor is left on the line's first word,
        // where Object, Header and Setting expect it.
        if (!FCursor.AtLineEnd())
            return true;
    }
    return false;
}

TDescObject TParser::Run()
{
    if (!NextLine())
        throw EReadError(std::max(FLineNo, 1), "'object' expected");
    TDescObject Root = Object(1);
    if (NextLine())
        FCursor.Fail("text after the final 'end'");
    return Root;
}

// The current line starts an object; reads it up to its 'end'.
TDescObject TParser::Object(int Depth)
{
    TDescObject Obj;
    Header(Obj);
    for (;;) {
        // Reports the line on which the object starts, since a missing 'end' has no line of its
        // own.
        if (!NextLine())
            throw EReadError(Obj.Line, "'end' missing for object " + (Obj.Name.empty() ? Obj.ClassName : Obj.Name));
        // Looks ahead one word on a copy of the position: Header and Setting read the line from
        // its start again. As the first word of a line, "end" and "object" are therefore never
        // taken as property names.
        TLineCursor Start = FCursor;
        const std::string_view Word = FCursor.Identifier();
        if (Word == "end") {
            if (!FCursor.AtLineEnd())
                FCursor.Fail("text after 'end'");
            return Obj;
        }
        FCursor = Start;
        if (Word == "object") {
            // Each level is a recursive call, so the limit bounds the stack that a deeply nested
            // text can use. The root counts as level 1.
            if (Depth >= MaxDescriptionDepth)
                FCursor.Fail("objects nested too deeply");
            Obj.Children.push_back(Object(Depth + 1));
        } else {
            Obj.Settings.push_back(Setting());
        }
    }
}

// "object Name: ClassName", or "object ClassName" for an unnamed object.
void TParser::Header(TDescObject& Obj)
{
    Obj.Line = FCursor.Line();
    if (FCursor.Identifier() != "object" || !IsBlank(FCursor.Peek()))
        FCursor.Fail("'object' expected");
    FCursor.SkipBlanks();
    // Name or class is not known until a ':' follows: "object A: B" is a B named A, "object A" an
    // unnamed A.
    const std::string_view First = FCursor.Identifier();
    if (First.empty())
        FCursor.Fail("object name expected");
    FCursor.SkipBlanks();
    if (FCursor.Take(':')) {
        FCursor.SkipBlanks();
        Obj.Name = First;
        Obj.ClassName = FCursor.Identifier();
        if (Obj.ClassName.empty())
            FCursor.Fail("class name expected");
    } else {
        Obj.ClassName = First;
    }
    if (!FCursor.AtLineEnd())
        FCursor.Fail("text after the object's class name");
}

// "Path = Value", where Path is identifiers joined by '.'.
TDescSetting TParser::Setting()
{
    TDescSetting S;
    S.Line = FCursor.Line();
    // Each '.' demands another name, so "A." and "A..B" fail. Blanks are not skipped around the
    // dots, only around '='.
    do {
        const std::string_view Name = FCursor.Identifier();
        if (Name.empty())
            FCursor.Fail("property name expected");
        if (!S.Path.empty())
            S.Path += '.';
        S.Path += Name;
    } while (FCursor.Take('.'));
    FCursor.SkipBlanks();
    if (!FCursor.Take('='))
        FCursor.Fail("'=' expected after " + S.Path);
    FCursor.SkipBlanks();
    S.Value = FCursor.Value();
    if (!FCursor.AtLineEnd())
        FCursor.Fail("text after the value of " + S.Path);
    return S;
}

} // namespace

TDescObject ParseDescription(std::string_view Text)
{
    // The parser's views into Text end with this call; the returned objects hold copies of their
    // names and values.
    return TParser(Text).Run();
}
