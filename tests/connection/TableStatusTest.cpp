// A table's details as they are kept (packed) and described, and the rows
// of the foreign-key listing as keys, whatever the fields hold.
#include "connection/ForeignKeys.h"
#include "connection/Listing.h"
#include "connection/SqlText.h"
#include "connection/TableStatus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using TField = std::optional<std::string_view>;
using TStatusRow = std::array<TField, 7>; // name, type, engine, rows, data, index, comment

// Each row goes to Add as a bare pointer to its first field, with no length beside it, so the
// fixed array of seven is what guarantees that every field Add may read is there. Rows are added
// in the order given.
TTableStatusList ListOf(std::initializer_list<TStatusRow> Rows)
{
    TTableStatusList List;
    for (const TStatusRow& Row : Rows)
        List.Add(Row.data());
    return List;
}

TEST(CompactCount, IsExactBelowTwoToThe24AndCloseAbove)
{
    // The last value, 16777215, is the largest that fits in 24 bits, so anything up to it has to
    // come back unchanged.
    for (const std::uint64_t Value : {0ull, 1ull, 999ull, (1ull << 24) - 1})
        EXPECT_EQ(TCompactCount::Of(Value).Value(), Value);
    for (const std::uint64_t Value : {1ull << 24, (1ull << 24) + 1, 123456789012ull, ~0ull}) {
        // Both sides are compared as doubles. The largest 64-bit value becomes 2 to the 64 that
        // way, which still leaves the kept value at or below it.
        const auto Kept = static_cast<double>(TCompactCount::Of(Value).Value());
        EXPECT_LE(Kept, static_cast<double>(Value));
        // The bound is tight: keeping 16777217 as 16777216 is off by about 6e-8 and passes, while
        // losing 2 there would be about 1.2e-7 and fail.
        EXPECT_NEAR(Kept / static_cast<double>(Value), 1.0, 1e-7) << Value;
    }
}

struct TSummaryCase {
    const char* Name;
    TStatusRow Row;
    const char* Summary;
    const char* Hint;
};

class TableStatusTexts : public testing::TestWithParam<TSummaryCase> {};

// The summary is made from the entry alone, whereas the hint also takes the list, through which an
// entry's interned texts are read back.
TEST_P(TableStatusTexts, SayKindRowsAndSizeMarkingEstimates)
{
    const TTableStatusList List = ListOf({GetParam().Row});
    // Stops before At(0) if the row was dropped. A row of nothing but nulls must still make an
    // entry.
    ASSERT_EQ(List.Count(), 1u);
    EXPECT_EQ(StatusSummary(List.At(0)), GetParam().Summary);
    EXPECT_EQ(StatusHint(List, List.At(0)), GetParam().Hint);
}

// The size in a summary is data plus index, in units of 1000: 20 + 1024 bytes give 1.0 kB, and
// 8192 + 8192 give 16 kB. Null or unreadable counts are left out, not shown as zero. In
// LargestCount the data length exceeds 64 bits and drops out, so the index length of 0 alone
// yields "0 B". A view's comment "VIEW" is not repeated in its hint, and an unknown kind silences
// both texts even when its counts are good.
const TSummaryCase kSummaries[] = {
    {"InnoDBEstimates", {"t", "BASE TABLE", "InnoDB", "1234567", "340000000", "0", ""},
     "~1.2M rows \xc2\xb7 340 MB", "base table, 1.2M rows (an estimate), data 340 MB, index 0 B, InnoDB"},
    {"MyISAMCounts", {"t", "BASE TABLE", "MyISAM", "1", "20", "1024", "a 'quoted'\ncomment \xf0\x9f\x98\x80"},
     "1 row \xc2\xb7 1.0 kB", "base table, 1 row, data 20 B, index 1.0 kB, MyISAM: a 'quoted'\ncomment \xf0\x9f\x98\x80"},
    {"ViewHasNoSizes", {"v", "VIEW", TField(), TField(), TField(), TField(), "VIEW"}, "", "view"},
    {"Sequence", {"s", "SEQUENCE", "InnoDB", "1", "16384", "0", ""}, "~1 row \xc2\xb7 16 kB",
     "sequence, 1 row (an estimate), data 16 kB, index 0 B, InnoDB"},
    {"Temporary", {"tmp", "TEMPORARY", "InnoDB", "2", "16384", "0", ""}, "~2 rows \xc2\xb7 16 kB",
     "temporary table, 2 rows (an estimate), data 16 kB, index 0 B, InnoDB"},
    {"SystemView", {"PLUGINS", "SYSTEM VIEW", "Aria", TField(), "8192", "8192", ""}, "16 kB",
     "system view, data 8.2 kB, index 8.2 kB, Aria"},
    // What no server sends: counts that are no numbers, an unknown kind.
    {"CountsThatAreNoNumbers", {"t", "BASE TABLE", "Odd", "-1", "12x", "", ""}, "", "base table, Odd"},
    {"UnknownKind", {"t", "SOMETHING", "InnoDB", "1", "1", "1", ""}, "", ""},
    {"AllNull", {TField(), TField(), TField(), TField(), TField(), TField(), TField()}, "", ""},
    {"LargestCount", {"t", "BASE TABLE", "MyISAM", "18446744073709551615", "99999999999999999999", "0", ""},
     "18E rows \xc2\xb7 0 B", "base table, 18E rows, index 0 B, MyISAM"},
};

// The case's Name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TableStatusTexts, testing::ValuesIn(kSummaries),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Three figures at most: a count that would round to 1000 of a unit is one
// of the next, with its decimal.
TEST(TableStatusTexts, RollOverToTheNextUnitAtEachBoundary)
{
    struct TSizeCase {
        const char* Rows;
        const char* Bytes;
        const char* Summary;
    };
    // Rounding comes before the choice of format: 9949 is 9.949k and shows as 9.9k, but 9950 would
    // round to 10.0k and so loses its decimal. Likewise 999499 stays 999k while 999500 becomes
    // 1.0M. Counts from 2 to the 24 up, such as 999999999, may be kept slightly low and must still
    // roll over.
    const TSizeCase Cases[] = {
        {"999", "999", "999 rows \xc2\xb7 999 B"},
        {"1000", "1000", "1.0k rows \xc2\xb7 1.0 kB"},
        {"9949", "9949", "9.9k rows \xc2\xb7 9.9 kB"},
        {"9950", "9960", "10k rows \xc2\xb7 10 kB"},
        {"99499", "99500", "99k rows \xc2\xb7 100 kB"},
        {"999499", "999499", "999k rows \xc2\xb7 999 kB"},
        {"999500", "999600", "1.0M rows \xc2\xb7 1.0 MB"},
        {"999999999", "999600000", "1.0G rows \xc2\xb7 1.0 GB"},
        {"999600000000000000", "1000000000000000000", "1.0E rows \xc2\xb7 1.0 EB"},
    };
    for (const TSizeCase& Case : Cases) {
        // With an index length of 0 the size is the data length alone, and MyISAM keeps the "~" of
        // an estimate out of the expected text.
        const TTableStatusList List = ListOf({{"t", "BASE TABLE", "MyISAM", Case.Rows, Case.Bytes, "0", ""}});
        EXPECT_EQ(StatusSummary(List.At(0)), Case.Summary) << Case.Bytes;
    }
}

TEST(TableStatusList, MatchesTheListedNamesByNameAndInternsTexts)
{
    TTableStatusList List = ListOf({
        {"b", "VIEW", TField(), TField(), TField(), TField(), "VIEW"},
        {"a", "BASE TABLE", "InnoDB", "5", "16384", "0", "same"},
        {"c", "BASE TABLE", "InnoDB", "7", "16384", "0", "same"},
    });
    // The names as SHOW TABLES listed them: another order, one the details
    // lack, one they have that the list lacks not.
    List.MatchTo(std::vector<String>{"a", "gone", "b", "c"});
    // After MatchTo, entries are found by position in the listed names, so there is one for every
    // name, "gone" included.
    ASSERT_EQ(List.Count(), 4u);
    EXPECT_EQ(List.At(0).Kind, TTableKind::BaseTable);
    EXPECT_EQ(List.At(0).Rows.Value(), 5u);
    // A name without details gets a blank entry of unknown kind, which keeps the entries after it
    // in step with their names.
    EXPECT_EQ(List.At(1).Kind, TTableKind::Unknown);
    EXPECT_EQ(List.At(2).Kind, TTableKind::View);
    EXPECT_EQ(List.At(3).Rows.Value(), 7u);
    // These compare what the entries hold in place of the text, so equality shows that both tables
    // share one stored copy.
    EXPECT_EQ(List.At(0).Comment, List.At(3).Comment); // kept once
    EXPECT_EQ(List.At(0).Engine, List.At(3).Engine);
    // Reordering the entries must leave their references to the stored texts valid.
    EXPECT_EQ(List.Text(List.At(0).Comment), "same");
}

TEST(DetailStatements, NameTheCatalogueByExactBytes)
{
    EXPECT_EQ(HexLiteral(""), "X''");
    // Each byte gives exactly two digits, even 0xff, which is negative where char is signed.
    // Quotes and backticks need no escaping in this form.
    EXPECT_EQ(HexLiteral("a`'\xff"), "X'616027ff'");
    EXPECT_EQ(TableStatusStatement("d`b"),
              "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_ROWS, DATA_LENGTH, INDEX_LENGTH, TABLE_COMMENT "
              "FROM information_schema.TABLES WHERE TABLE_SCHEMA = X'646062';");
    // Here the names are identifiers, not strings, so they are quoted in backticks and a backtick
    // inside is doubled.
    EXPECT_EQ(ShowCreateStatement("d`b", "t", false), "SHOW CREATE TABLE `d``b`.`t`;");
    EXPECT_EQ(ShowCreateStatement("db", "v", true), "SHOW CREATE VIEW `db`.`v`;");
    // The order matters to whoever gathers the rows: a key's rows arrive together, with its
    // columns in their position within the key.
    EXPECT_EQ(ForeignKeysStatement("d", "t", false),
              "SELECT CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, "
              "REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
              "WHERE REFERENCED_TABLE_NAME IS NOT NULL AND (TABLE_SCHEMA = X'64' AND TABLE_NAME = X'74') "
              "ORDER BY TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION;");
}

TEST(ForeignKeyRows, GatherAKeysColumnsAndNameWhatAColumnReferences)
{
    using TKeyRow = std::array<TField, 7>;
    std::vector<TForeignKey> Keys;
    // The fields follow the column order of the foreign-key statement. The first two rows are one
    // key over two columns, and the last has no field set at all.
    for (const TKeyRow& Row : {TKeyRow{"fk", "d", "t", "a", "r", "p", "x"}, TKeyRow{"fk", "d", "t", "b", "r", "p", "y"},
                               TKeyRow{"fk", "d", "u", "a", "d", "t", "a"}, TKeyRow{TField(), TField(), TField(),
                                                                                   TField(), TField(), TField(), TField()}})
        AddForeignKeyRow(Keys, Row.data());
    // The row of nulls is not skipped: it makes the third key, after those of tables t and u.
    ASSERT_EQ(Keys.size(), 3u); // the same name in another table is another key
    EXPECT_EQ(Keys[0].Columns, (std::vector<String>{"a", "b"}));
    EXPECT_EQ(Keys[0].RefColumns, (std::vector<String>{"x", "y"}));
    // Column b is second in its key, so it pairs with the second referenced column, y.
    EXPECT_EQ(ReferencedColumn(Keys, "d", "t", "b"), "`r`.`p`.`y`");
    EXPECT_EQ(ReferencedColumn(Keys, "d", "u", "a"), "`d`.`t`.`a`");
    // A column that belongs to no key gives an empty text.
    EXPECT_EQ(ReferencedColumn(Keys, "d", "t", "c"), "");
}

} // namespace
