// The search's statement: the typed text as a LIKE pattern that the server
// can only widen (the exact choice is ours), and values only as quoted.
#include "connection/Find.h"

#include <gtest/gtest.h>

namespace {

// Checks the search from typed text to collected rows, with no server. The table of cases pairs a
// typed text with the LIKE pattern it must give. The next test looks at the whole statement built
// around such a pattern, and the last one at the inbox, which decides by exact rules which
// returned rows to keep and passes them on in batches. The pattern may therefore match too much,
// but must not miss a name.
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
    // The leading :: is needed: inside the test the plain name means the fixture class, not the
    // function under test.
    EXPECT_EQ(::FindLikePattern(GetParam().Text), GetParam().Like);
}

// Text without * or ? is sought anywhere and gets % at both ends; a wildcard anchors it instead,
// so "tab_00?" becomes "tab!_00%". In "desk" the s and the k each turn into %, which merge with
// the closing one.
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

// The brackets mark in the expected text which values went through the quoting function.
String Quoted(const String& Value)
{
    return "<" + Value + ">";
}

TEST(FindStatement, AsksTheCatalogueTablesForWhatIsChosen)
{
    TFindQuery Query{"id", true, true, std::nullopt};
    const String Both = FindStatement(Query, Quoted);
    // UNION ALL needs the same number of columns on both sides, so the table half selects NULL
    // where the other has COLUMN_NAME.
    EXPECT_EQ(Both, "SELECT TABLE_SCHEMA, TABLE_NAME, NULL, TABLE_TYPE FROM information_schema.TABLES"
                    " WHERE LOWER(TABLE_NAME) LIKE <%id%> ESCAPE '!' UNION ALL"
                    " SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS"
                    " WHERE LOWER(COLUMN_NAME) LIKE <%id%> ESCAPE '!';");
    Query.Tables = false;
    Query.Database = "sh'op";
    const String Columns = FindStatement(Query, Quoted);
    EXPECT_EQ(Columns.find("information_schema.TABLES"), String::npos);
    // The quote mark arrives unchanged, so the name is handed over raw and escaping is left to the
    // quoting function.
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

// The rows the server sends: the first kept one is handed over at once, the rest when the
// rows end, and a new attempt starts with nothing of the last one's rows, handed over or not.
TEST(FoundInbox, HandsTheFirstKeptRowOverAtOnceTheRestAtTheEndAndEachAttemptItsOwn)
{
    TFoundInbox Inbox({"x", true, true, std::nullopt}, [](std::string_view Name) { return Name != "drop"; });
    Inbox.Begin();
    Inbox.Offer({"db", "drop"});
    EXPECT_TRUE(Inbox.Take().Batches.empty());
    Inbox.Offer({"db", "a"});
    TFoundInbox::TTaken Taken = Inbox.Take();
    ASSERT_EQ(Taken.Batches.size(), 1u);
    EXPECT_EQ(Taken.Batches[0].size(), 1u);
    EXPECT_EQ(Taken.Batches[0][0].Table, "a");
    Inbox.Offer({"db", "b"});
    Inbox.Offer({"db", "c"});

    Inbox.Begin(); // sent again: b and c, not yet handed over, are not this attempt's
    Inbox.Offer({"db", "d"});
    Taken = Inbox.Take();
    EXPECT_TRUE(Taken.Restart);
    ASSERT_EQ(Taken.Batches.size(), 1u);
    ASSERT_EQ(Taken.Batches[0].size(), 1u);
    EXPECT_EQ(Taken.Batches[0][0].Table, "d");
    for (int I = 0; I < 3000; ++I)
        Inbox.Offer({"db", I % 2 ? "drop" : "e"});
    Inbox.Flush();
    std::size_t Rows = 0;
    for (const TFoundBatch& Batch : Inbox.Take().Batches)
        for (const TFoundRow& Row : Batch) {
            EXPECT_EQ(Row.Table, "e");
            ++Rows;
        }
    EXPECT_EQ(Rows, 1500u);
    EXPECT_EQ(Inbox.Count(), 1501u);
}

} // namespace
