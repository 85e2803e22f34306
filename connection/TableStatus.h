// What the catalogue tells of each table of a database beside its name: its
// kind, its estimated rows, data and index size, engine and comment. Kept
// packed, 20 bytes a table; engines and comments are kept once each per
// database, however many tables share them.
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class TTableKind : std::uint8_t { Unknown, BaseTable, View, SystemView, Sequence, Temporary };

// A count of rows or bytes in 32 bits: exact below 2^24, else the first 24
// significant bits and an exponent (a relative error below 6e-8).
class TCompactCount {
public:
    TCompactCount() = default;
    static TCompactCount Of(std::uint64_t Value);
    std::uint64_t Value() const;
    bool operator==(const TCompactCount&) const = default;

private:
    std::uint32_t FBits = 0;
};

struct TTableStatus {
    enum : std::uint8_t { HasRows = 1, HasData = 2, HasIndex = 4, Estimated = 8 };
    TTableKind Kind = TTableKind::Unknown;
    std::uint8_t Flags = 0;
    std::uint16_t Engine = 0;  // into TTableStatusList::Strings; 0: none
    std::uint32_t Comment = 0; // likewise
    TCompactCount Rows, Data, Index;

    bool Has(std::uint8_t Flag) const { return Flags & Flag; }
};
static_assert(sizeof(TTableStatus) <= 24, "a table's details are kept in 24 bytes at most");

// The details of a database's tables, in the order the server sent them,
// with their names while they are matched to the names listed.
class TTableStatusList {
public:
    // Row: the fields of one row in the order of kTableStatusColumns; null
    // for SQL NULL.
    void Add(const std::optional<std::string_view>* Row);
    std::size_t Count() const { return FTables.size(); }
    const TTableStatus& At(std::size_t Index) const { return FTables[Index]; }
    const String& NameAt(std::size_t Index) const { return FNames[Index]; }
    const String& Text(std::uint32_t Index) const { return FStrings[Index]; }

    // Puts the details in the order of Names (each table found by name;
    // Unknown where the server sent none), and lets the names go.
    void MatchTo(const std::vector<String>& Names);
    template <class TNameAt>
    void MatchTo(std::size_t Count, TNameAt NameAt);
    // The bytes kept, for the benchmarks.
    std::size_t KeptBytes() const;

private:
    std::uint32_t Intern(std::optional<std::string_view> Text);

    std::vector<TTableStatus> FTables;
    std::vector<String> FNames;
    std::deque<String> FStrings{String()}; // 0 is "none"; they never move
    std::unordered_map<std::string_view, std::uint32_t> FInterned; // while rows arrive
};

// The columns of information_schema.TABLES the details read, by name.
inline constexpr const char* kTableStatusColumns[] = {"TABLE_NAME",  "TABLE_TYPE",   "ENGINE",       "TABLE_ROWS",
                                                      "DATA_LENGTH", "INDEX_LENGTH", "TABLE_COMMENT"};
// The one statement for a database's details.
String TableStatusStatement(const String& Database);

// "~1.2M rows · 340 MB", "1 row · 16 kB", "view"; empty for Unknown.
String StatusSummary(const TTableStatus& Status);
// The hint: kind, rows, data and index size, engine and comment.
String StatusHint(const TTableStatusList& List, const TTableStatus& Status);
// "base table", "view", "system view", "sequence", "temporary table".
const char* KindWords(TTableKind Kind);

template <class TNameAt>
void TTableStatusList::MatchTo(std::size_t Count, TNameAt NameAt)
{
    FInterned.clear();
    std::vector<TTableStatus> Matched(Count);
    bool SameOrder = Count == FNames.size();
    for (std::size_t I = 0; SameOrder && I < Count; ++I)
        SameOrder = NameAt(I) == FNames[I];
    if (SameOrder) {
        Matched = std::move(FTables);
    } else {
        std::unordered_map<std::string_view, std::size_t> ByName;
        ByName.reserve(FNames.size());
        for (std::size_t I = 0; I < FNames.size(); ++I)
            ByName.emplace(FNames[I], I);
        for (std::size_t I = 0; I < Count; ++I)
            if (const auto Found = ByName.find(NameAt(I)); Found != ByName.end())
                Matched[I] = FTables[Found->second];
    }
    FTables = std::move(Matched);
    FNames = {};
}
