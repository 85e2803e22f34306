// The search's statement: the typed text as a LIKE pattern that the server
// can only widen (the exact choice is ours), and values only as quoted.
#include "connection/Find.h"

#include <gtest/gtest.h>

namespace {

struct TLikeCase {
    const char* Name;
    const char* Text;
    const char* Like;
};

void PrintTo(const TLikeCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class FindLikePattern : public testing::TestWithParam<TLikeCase> {};

TEST_P(FindLikePattern, HoldsEveryNameTheFilterSelects)
{
    EXPECT_EQ(::FindLikePattern(GetParam().Text), GetParam().Like);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLikePattern,
    testing::Values(
        TLikeCase{"SubstringLowered", "Order", "%order%"},
        TLikeCase{"PercentUnderscoreAndEscapeAreLiteral", "a%b_c!d", "%a!%b!_c!!d%"},
        // The filter folds the long s and the Kelvin sign into s and k.
        TLikeCase{"SAndKMayBeOtherCharacters", "desk", "%de%"},
        TLikeCase{"NonAsciiMatchesAnyRun", "caf\xc3\xa9_x", "%caf%!_x%"},
        TLikeCase{"QuotesAndBackslashNeverReachTheLiteral", "a'b\\c\"d", "%a%b%c%d%"},
        TLikeCase{"PatternIsAnchored", "tab_00?", "tab!_00%"},
        TLikeCase{"StarIsAnyRun", "*id", "%id"},
        TLikeCase{"RunsCollapse", "**??x", "%x"},
        TLikeCase{"OnlyWildcards", "?", "%"}),
    [](const testing::TestParamInfo<TLikeCase>& Info) { return std::string(Info.param.Name); });

String Quoted(const String& Value)
{
    return "<" + Value + ">";
}

TEST(FindStatement, AsksTheCatalogueTablesForWhatIsChosen)
{
    TFindQuery Query{"id", true, true, std::nullopt};
    const String Both = FindStatement(Query, Quoted);
    EXPECT_EQ(Both, "SELECT TABLE_SCHEMA, TABLE_NAME, NULL, TABLE_TYPE FROM information_schema.TABLES"
                    " WHERE LOWER(TABLE_NAME) LIKE <%id%> ESCAPE '!' UNION ALL"
                    " SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS"
                    " WHERE LOWER(COLUMN_NAME) LIKE <%id%> ESCAPE '!';");
    Query.Tables = false;
    Query.Database = "sh'op";
    const String Columns = FindStatement(Query, Quoted);
    EXPECT_EQ(Columns.find("information_schema.TABLES"), String::npos);
    EXPECT_NE(Columns.find(" AND TABLE_SCHEMA = <sh'op>;"), String::npos);
}

TEST(FoundInbox, KeepsTheChosenDatabaseByItsBytesAndHandsOverInBatches)
{
    TFoundInbox Inbox({"x", true, true, String("Shop")}, [](std::string_view Name) { return Name != "drop"; });
    EXPECT_TRUE(Inbox.Keeps({"Shop", "t", "", "BASE TABLE", false}));
    EXPECT_FALSE(Inbox.Keeps({"shop", "t", "", "BASE TABLE", false}));
    EXPECT_FALSE(Inbox.Keeps({"Shop", "t", "drop", "int", true}));

    Inbox.Begin();
    Inbox.Add({{"Shop", "a"}, {"Shop", "b"}});
    Inbox.Add({{"Shop", "c"}});
    TFoundInbox::TTaken Taken = Inbox.Take();
    EXPECT_TRUE(Taken.Restart);
    ASSERT_EQ(Taken.Batches.size(), 2u);
    EXPECT_EQ(Taken.Batches[0].size(), 2u);
    EXPECT_EQ(Taken.Batches[1][0].Table, "c");
    EXPECT_EQ(Inbox.Count(), 3u);
    Inbox.Begin(); // sent again: what was taken goes
    Inbox.Add({{"Shop", "a"}});
    Taken = Inbox.Take();
    EXPECT_TRUE(Taken.Restart);
    EXPECT_EQ(Inbox.Count(), 1u);
    EXPECT_FALSE(Inbox.Take().Restart);
    Inbox.Begin();
    Inbox.Add({{"Shop", "lost"}});
    Inbox.Begin(); // sent again before the window took the first attempt's rows: they go too
    Inbox.Add({{"Shop", "b"}});
    Taken = Inbox.Take();
    EXPECT_TRUE(Taken.Restart);
    ASSERT_EQ(Taken.Batches.size(), 1u);
    EXPECT_EQ(Taken.Batches[0][0].Table, "b");
}

} // namespace
