#include "connection/NameDetails.h"

#include "connection/SqlText.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>

namespace {

// A field longer than this is cut, at a character boundary, with an ellipsis.
constexpr std::size_t kMaxFieldBytes = 120;

String Cut(const String& Field)
{
    if (Field.size() <= kMaxFieldBytes)
        return Field;
    std::size_t End = kMaxFieldBytes;
    while (End > 0 && (static_cast<unsigned char>(Field[End]) & 0xC0) == 0x80)
        --End; // not inside a UTF-8 sequence
    return Field.substr(0, End) + "\xe2\x80\xa6";
}

bool Is(const std::optional<String>& Field, std::string_view Value)
{
    return Field && *Field == Value;
}

String Joined(std::initializer_list<String> Parts)
{
    String Text;
    for (const String& Part : Parts) {
        if (Part.empty())
            continue;
        if (!Text.empty())
            Text += ", ";
        Text += Part;
    }
    return Text;
}

String NullText(const std::optional<String>& Null)
{
    return Is(Null, "YES") ? "NULL" : Is(Null, "NO") ? "NOT NULL" : "";
}

String KeyText(const std::optional<String>& Key)
{
    if (!Key)
        return {};
    if (*Key == "PRI")
        return "primary key";
    if (*Key == "UNI")
        return "unique key";
    if (*Key == "MUL")
        return "indexed";
    return Cut(*Key);
}

// Whether Extra marks a generated column: the word VIRTUAL, STORED,
// PERSISTENT (MariaDB) or GENERATED on its own. MySQL's DEFAULT_GENERATED
// is one word, for a default that is an expression, and marks no such column.
bool MarksGenerated(std::string_view Extra)
{
    while (!Extra.empty()) {
        const std::size_t End = std::min(Extra.find(' '), Extra.size());
        const std::string_view Word = Extra.substr(0, End);
        if (Word == "VIRTUAL" || Word == "STORED" || Word == "PERSISTENT" || Word == "GENERATED")
            return true;
        Extra.remove_prefix(std::min(End + 1, Extra.size()));
    }
    return false;
}

// A NULL default of a column that may not be NULL is no default at all,
// and a generated column has none either.
String DefaultText(const TColumnDetails& Details)
{
    if (Details.Extra && MarksGenerated(*Details.Extra))
        return {};
    if (!Details.Default)
        return Is(Details.Null, "YES") ? "default NULL" : "";
    return "default " + (Details.Default->empty() ? String("''") : Cut(*Details.Default));
}

String UniqueText(const std::optional<String>& NonUnique)
{
    return Is(NonUnique, "0") ? "unique" : Is(NonUnique, "1") ? "not unique" : "";
}

// "column 2 of 3" where Seq_in_index is a position within the index's rows,
// "column ? of 3" where it is anything else.
String PositionText(const TIndexDetails& Details)
{
    const String Count = std::to_string(Details.Columns);
    int Seq = 0;
    const String& Text = Details.SeqInIndex ? *Details.SeqInIndex : String();
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Seq);
    if (Error != std::errc() || End != Text.data() + Text.size() || Seq < 1 || Seq > Details.Columns)
        return "column ? of " + Count;
    return "column " + std::to_string(Seq) + " of " + Count;
}

} // namespace

String ShortField(const String& Field)
{
    return Cut(Field);
}

String ColumnHint(const TColumnDetails& Details)
{
    return Joined({Details.Type ? Cut(*Details.Type) : String(), NullText(Details.Null), KeyText(Details.Key),
                   DefaultText(Details), Details.Extra ? Cut(*Details.Extra) : String()});
}

String IndexHint(const String& KeyName, const TIndexDetails& Details)
{
    String Text = Cut(KeyName) + ": " + Joined({UniqueText(Details.NonUnique), PositionText(Details)});
    if (Details.ColumnName)
        Text += ": " + QuotedIdentifier(Cut(*Details.ColumnName));
    return Text;
}
