// The texts that describe a column or an index row, from the fields of its
// row, whatever those fields hold.
#include "connection/NameDetails.h"

#include <gtest/gtest.h>

namespace {

const std::optional<String> Null = std::nullopt;

TEST(ColumnHint, SaysTypeNullabilityKeyDefaultAndExtra)
{
    const struct {
        TColumnDetails Details;
        String Hint;
    } Cases[] = {
        {{"int(10) unsigned", "NO", "PRI", Null, "auto_increment"}, "int(10) unsigned, NOT NULL, primary key, auto_increment"},
        {{"varchar(60)", "YES", "UNI", Null, ""}, "varchar(60), NULL, unique key, default NULL"},
        {{"bigint(20)", "NO", "MUL", "-1", ""}, "bigint(20), NOT NULL, indexed, default -1"},
        {{"char(3)", "YES", "", "", ""}, "char(3), NULL, default ''"},
        {{"datetime", "NO", "", "current_timestamp()", "on update current_timestamp()"},
         "datetime, NOT NULL, default current_timestamp(), on update current_timestamp()"},
        // A generated column has no default, whatever the row says: MySQL's
        // and MariaDB's words, and older MariaDB's.
        {{"int(11)", "YES", "", Null, "VIRTUAL GENERATED"}, "int(11), NULL, VIRTUAL GENERATED"},
        {{"int", "NO", "", "0", "STORED GENERATED"}, "int, NOT NULL, STORED GENERATED"},
        {{"int(11)", "YES", "", Null, "PERSISTENT"}, "int(11), NULL, PERSISTENT"},
        {{"int(11)", "YES", "", Null, "VIRTUAL"}, "int(11), NULL, VIRTUAL"},
        {{"int", "YES", "", Null, "STORED GENERATED INVISIBLE"}, "int, NULL, STORED GENERATED INVISIBLE"},
        // MySQL 8's DEFAULT_GENERATED: a default that is an expression or
        // CURRENT_TIMESTAMP, which is kept.
        {{"timestamp", "NO", "", "CURRENT_TIMESTAMP", "DEFAULT_GENERATED"},
         "timestamp, NOT NULL, default CURRENT_TIMESTAMP, DEFAULT_GENERATED"},
        {{"datetime", "YES", "", "CURRENT_TIMESTAMP", "DEFAULT_GENERATED on update CURRENT_TIMESTAMP"},
         "datetime, NULL, default CURRENT_TIMESTAMP, DEFAULT_GENERATED on update CURRENT_TIMESTAMP"},
        {{"int", "YES", "", "(rand() * 10)", "DEFAULT_GENERATED"}, "int, NULL, default (rand() * 10), DEFAULT_GENERATED"},
        {{"int", "YES", "", Null, "DEFAULT_GENERATED"}, "int, NULL, default NULL, DEFAULT_GENERATED"},
        // What no server sends: fields that are NULL or unknown words.
        {{Null, Null, Null, Null, Null}, ""},
        {{"t", "maybe", "odd", Null, Null}, "t, odd"},
        {{"\xff\xfe", "NO", "", "\xc3", ""}, "\xff\xfe, NOT NULL, default \xc3"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ColumnHint(Case.Details), Case.Hint);
}

TEST(ColumnHint, CutsALongFieldAtACharacterBoundary)
{
    // The cut at 120 bytes falls inside the two bytes of the e acute.
    const String Type = "enum(" + String(114, 'a') + "\xc3\xa9" + String(500, 'b') + ")";
    const String Hint = ColumnHint({Type, "NO", "", Null, ""});
    EXPECT_EQ(Hint, "enum(" + String(114, 'a') + "\xe2\x80\xa6, NOT NULL");
}

TEST(IndexHint, SaysUniquenessPositionAndColumn)
{
    const struct {
        String KeyName;
        TIndexDetails Details;
        String Hint;
    } Cases[] = {
        {"PRIMARY", {"0", "1", "id", 2}, "PRIMARY: unique, column 1 of 2: `id`"},
        {"by_name", {"1", "1", "na`me", 1}, "by_name: not unique, column 1 of 1: `na``me`"},
        // Seq_in_index that is no position among the index's rows.
        {"k", {"0", "3", "c", 2}, "k: unique, column ? of 2: `c`"},
        {"k", {"0", "0", "c", 2}, "k: unique, column ? of 2: `c`"},
        {"k", {"0", "-1", "c", 2}, "k: unique, column ? of 2: `c`"},
        {"k", {"0", "1x", "c", 2}, "k: unique, column ? of 2: `c`"},
        {"k", {"0", "99999999999999999999", "c", 2}, "k: unique, column ? of 2: `c`"},
        {"k", {Null, Null, Null, 1}, "k: column ? of 1"},
        {"", {"2", "", "", 1}, ": column ? of 1: ``"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(IndexHint(Case.KeyName, Case.Details), Case.Hint);
}

} // namespace
