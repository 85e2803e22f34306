/*
 * Asks information_schema for a database's tables and keeps the answer small.
 * TTableStatusList::Add turns a row into a TTableStatus and a name: counts are packed into
 * TCompactCount, flags record which counts the server gave, and the engine and comment become
 * indexes into strings that the list shares between tables. StatusSummary needs a status alone,
 * but StatusHint needs the list it came from as well, because the indexes mean nothing without it.
 */
#include "connection/TableStatus.h"

#include "connection/NameDetails.h"
#include "connection/SqlText.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <strings.h>

namespace {

// The low 24 bits of FBits hold the leading bits of a count, the 8 above them the shift that
// restores its size.
constexpr unsigned kExactBits = 24;

// Places of the fields in the row given to Add; the order in which the columns are selected must
// agree with them.
enum : std::size_t { kName, kType, kEngine, kRows, kData, kIndex, kComment };

struct TKindName {
    std::string_view Type;
    TTableKind Kind;
    const char* Words;
};

// Read in both directions: KindOf goes from the server's word to the kind, KindWords from the kind
// to the shown words. Unknown has no entry and is what remains when nothing matches.
constexpr TKindName kKinds[] = {
    {"BASE TABLE", TTableKind::BaseTable, "base table"},
    {"VIEW", TTableKind::View, "view"},
    {"SYSTEM VIEW", TTableKind::SystemView, "system view"},
    {"SEQUENCE", TTableKind::Sequence, "sequence"},
    {"TEMPORARY", TTableKind::Temporary, "temporary table"},
};

TTableKind KindOf(std::optional<std::string_view> Type)
{
    for (const TKindName& Kind : kKinds)
        if (Type && *Type == Kind.Type)
            return Kind.Kind;
    return TTableKind::Unknown;
}

// A count the server sent as decimal digits; none for NULL or anything else.
std::optional<std::uint64_t> CountOf(std::optional<std::string_view> Field)
{
    std::uint64_t Value = 0;
    if (!Field || Field->empty())
        return std::nullopt;
    const auto [End, Error] = std::from_chars(Field->data(), Field->data() + Field->size(), Value);
    // from_chars stops at the first character that is no digit, so "12a" is caught by End, and a
    // number above 64 bits by Error.
    if (Error != std::errc() || End != Field->data() + Field->size())
        return std::nullopt;
    return Value;
}

// InnoDB counts its rows by sampling: its counts are estimates.
bool EstimatesRows(std::optional<std::string_view> Engine)
{
    // The view need not end in a NUL, so its length is checked first and the comparison is bounded
    // to 6 characters.
    return Engine && Engine->size() == 6 && strncasecmp(Engine->data(), "InnoDB", 6) == 0;
}

// 1,234 as "1234", 1,234,567 as "1.2M", 340,000,000 as "340M": three
// figures at most, decimal units.
String Scaled(std::uint64_t Value, const char* const* Units)
{
    if (Value < 1000)
        return std::to_string(Value) + Units[0];
    double Scaled = static_cast<double>(Value);
    std::size_t Unit = 0;
    // 999.5 would be printed as "1000", so it moves on a unit: 999,500 becomes "1.0M", not
    // "1000k". The null after the last unit stops the climb.
    while (Scaled >= 999.5 && Units[Unit + 1]) {
        Scaled /= 1000;
        ++Unit;
    }
    char Text[32];
    // From 9.95 one decimal would round to "10.0" and show a figure too many: 9,940 gives "9.9k",
    // 9,960 gives "10k".
    std::snprintf(Text, sizeof Text, Scaled < 9.95 ? "%.1f%s" : "%.0f%s", Scaled, Units[Unit]);
    return Text;
}

String RowsText(std::uint64_t Rows)
{
    static const char* const Units[] = {"", "k", "M", "G", "T", "P", "E", nullptr};
    return Scaled(Rows, Units) + (Rows == 1 ? " row" : " rows");
}

String BytesText(std::uint64_t Bytes)
{
    static const char* const Units[] = {" B", " kB", " MB", " GB", " TB", " PB", " EB", nullptr};
    return Scaled(Bytes, Units);
}

String Separated(const String& Left, const String& Right, const char* Between)
{
    return Left.empty() ? Right : Right.empty() ? Left : Left + Between + Right;
}

} // namespace

TCompactCount TCompactCount::Of(std::uint64_t Value)
{
    TCompactCount Count;
    if (Value < (std::uint64_t{1} << kExactBits)) {
        Count.FBits = static_cast<std::uint32_t>(Value);
        return Count;
    }
    // Keeps the top 24 bits and drops the rest, so a large count is rounded down: 16,777,217 is 25
    // bits wide, is shifted by 1 and comes back as 16,777,216. The largest shift, 64 - 24 = 40,
    // fits the 8 bits it has.
    const unsigned Shift = static_cast<unsigned>(std::bit_width(Value)) - kExactBits;
    Count.FBits = (Shift << kExactBits) | static_cast<std::uint32_t>(Value >> Shift);
    return Count;
}

// The top bit of the mantissa is always set above the exact range, so a
// shift of 0 can stand for "exact".
std::uint64_t TCompactCount::Value() const
{
    const unsigned Shift = FBits >> kExactBits;
    // Held in 64 bits, since the shift back by up to 40 would push the figures out of a 32-bit
    // number.
    const std::uint64_t Mantissa = FBits & ((1u << kExactBits) - 1);
    return Shift == 0 ? Mantissa : (Mantissa | (std::uint64_t{1} << (kExactBits - 1))) << Shift;
}

// The database is named by a hexadecimal literal, which the server compares
// byte for byte with the catalogue's names: no quoting rule or character set
// stands between the name listed and the name asked for.
String TableStatusStatement(const String& Database)
{
    return "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_ROWS, DATA_LENGTH, INDEX_LENGTH, TABLE_COMMENT "
           "FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
           HexLiteral(Database) + ";";
}

void TTableStatusList::Add(const std::optional<std::string_view>* Row)
{
    TTableStatus Status;
    Status.Kind = KindOf(Row[kType]);
    const auto Set = [&Status](TCompactCount& Count, std::optional<std::uint64_t> Value, std::uint8_t Flag) {
        // A NULL or unreadable count leaves its flag unset, which is how an unknown count differs
        // from a real 0.
        if (!Value)
            return;
        Count = TCompactCount::Of(*Value);
        Status.Flags |= Flag;
    };
    Set(Status.Rows, CountOf(Row[kRows]), TTableStatus::HasRows);
    Set(Status.Data, CountOf(Row[kData]), TTableStatus::HasData);
    Set(Status.Index, CountOf(Row[kIndex]), TTableStatus::HasIndex);
    if (EstimatesRows(Row[kEngine]))
        Status.Flags |= TTableStatus::Estimated;
    Status.Engine = static_cast<std::uint16_t>(std::min<std::uint32_t>(Intern(Row[kEngine]), 0xFFFF));
    // A view's comment is the word VIEW, which its kind says already.
    Status.Comment = Status.Kind == TTableKind::View && Row[kComment] == "VIEW" ? 0 : Intern(Row[kComment]);
    FTables.push_back(Status);
    // Added for a NULL name too, as an empty string, so that names and statuses stay in step by
    // position.
    FNames.emplace_back(Row[kName] ? String(*Row[kName]) : String());
}

std::uint32_t TTableStatusList::Intern(std::optional<std::string_view> Text)
{
    // Index 0 stands for no text, and StatusHint leaves out an engine or comment that has it.
    if (!Text || Text->empty())
        return 0;
    if (const auto Found = FInterned.find(*Text); Found != FInterned.end())
        return Found->second;
    // The size before the append is the index of the new string. Equal texts share one index, so a
    // thousand InnoDB tables keep the engine's name once.
    const auto Index = static_cast<std::uint32_t>(FStrings.size());
    FStrings.emplace_back(*Text);
    FInterned.emplace(FStrings.back(), Index);
    return Index;
}

void TTableStatusList::MatchTo(const std::vector<String>& Names)
{
    MatchTo(Names.size(), [&Names](std::size_t I) -> const String& { return Names[I]; });
}

std::size_t TTableStatusList::KeptBytes() const
{
    std::size_t Bytes = FTables.capacity() * sizeof(TTableStatus);
    // An estimate: short text is taken to lie inside the String object, and separate memory is
    // added from sizeof(String) characters on.
    for (const String& Text : FStrings)
        Bytes += sizeof(String) + (Text.size() >= sizeof(String) ? Text.capacity() : 0);
    return Bytes;
}

const char* KindWords(TTableKind Kind)
{
    for (const TKindName& Name : kKinds)
        if (Name.Kind == Kind)
            return Name.Words;
    return "";
}

String StatusSummary(const TTableStatus& Status)
{
    // A view stores no rows of its own, so it gets no summary, though StatusHint still names its
    // kind.
    if (Status.Kind == TTableKind::Unknown || Status.Kind == TTableKind::View)
        return {};
    String Rows;
    if (Status.Has(TTableStatus::HasRows)) {
        // The tilde marks an estimate: "~1.2M rows", a middle dot and "340 MB" make a full
        // summary.
        Rows = Status.Has(TTableStatus::Estimated) ? "~" : "";
        Rows += RowsText(Status.Rows.Value());
    }
    String Size;
    if (Status.Has(TTableStatus::HasData) || Status.Has(TTableStatus::HasIndex))
        Size = BytesText(Status.Data.Value() + Status.Index.Value());
    return Separated(Rows, Size, " \xc2\xb7 ");
}

String StatusHint(const TTableStatusList& List, const TTableStatus& Status)
{
    if (Status.Kind == TTableKind::Unknown)
        return {};
    // Grows from left to right, each known part bringing its own separator: "base table, 1.2M rows
    // (an estimate), data 340 MB, index 12 MB, InnoDB: comment".
    String Hint = KindWords(Status.Kind);
    if (Status.Has(TTableStatus::HasRows))
        Hint += ", " + RowsText(Status.Rows.Value()) +
                (Status.Has(TTableStatus::Estimated) ? " (an estimate)" : "");
    if (Status.Has(TTableStatus::HasData))
        Hint += ", data " + BytesText(Status.Data.Value());
    if (Status.Has(TTableStatus::HasIndex))
        Hint += ", index " + BytesText(Status.Index.Value());
    if (Status.Engine)
        Hint += ", " + ShortField(List.Text(Status.Engine));
    if (Status.Comment)
        Hint += ": " + ShortField(List.Text(Status.Comment));
    return Hint;
}
