// Find in the catalogue and Refresh in the real window, against a real
// server: what a text finds, a result revealed in the tree, Cancel, a search
// sent again on a new session, what a user without privileges sees, a
// hostile answer; Refresh keeps open nodes, the selection and the filter.
#include "Catalogue.h"
#include "FaultProxy.h"
#include "HostileServer.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "app/find/FindWindow.h"
#include "platform/controls/DisplayText.h"
#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <map>
#include <set>
#include <gtest/gtest.h>

namespace {

class Finding : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = TestServer::Shared().Port();
        W->Show();
    }
    TFindWindow& Find()
    {
        W->ShowFind();
        return *W->FindWindow();
    }
    // Searches for Text and waits for the end of it.
    void Search(const char* Text, bool Tables = true, bool Columns = true)
    {
        TFindWindow& F = Find();
        F.Text().setText(QString::fromUtf8(Text));
        F.Tables().setChecked(Tables);
        F.Columns().setChecked(Columns);
        F.Search();
        AwaitRequests(*W);
    }
    // What was found in Db: "table" or "table.column".
    std::set<std::string> Found(const char* Db = kFindDb)
    {
        std::set<std::string> Names;
        const TFoundModel& Model = W->FindWindow()->Found();
        for (std::size_t I = 0; I < Model.Count(); ++I)
            if (Model.Row(I).Database == Db)
                Names.insert(Model.Row(I).Table + (Model.Row(I).IsColumn ? "." + Model.Row(I).Column : ""));
        return Names;
    }
    QString StatusText() { return W->Requests().Status().Message()->text(); }

    std::unique_ptr<TForm1> W;
};

struct TFindCase {
    const char* Name;
    const char* Text;
    bool Tables;
    bool Columns;
    std::set<std::string> Expected; // in kFindDb
};

void PrintTo(const TFindCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class FindingPatterns : public Finding, public testing::WithParamInterface<TFindCase> {};

TEST_P(FindingPatterns, FindExactlyWhatTheFilterRulesSelect)
{
    const TFindCase& Case = GetParam();
    Search(Case.Text, Case.Tables, Case.Columns);
    EXPECT_EQ(Found(), Case.Expected);
    EXPECT_TRUE(StatusText().contains(" found for ")) << StatusText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindingPatterns,
    testing::Values(
        TFindCase{"CaseFolded", "MIXEDcase", true, false, {"MixedCase", "mixedcase"}},
        TFindCase{"AccentsDiffer", "cafe", true, false, {"cafe"}},
        TFindCase{"AccentFound", "CAF\xc3\x89", true, false, {"caf\xc3\xa9"}},
        TFindCase{"PercentLiteral", "pct%", true, false, {"pct%tbl"}},
        TFindCase{"UnderscoreLiteral", "under_", true, false, {"under_score"}},
        TFindCase{"PatternAnchored", "tab_000?", true, false,
                  {"tab_0000", "tab_0001", "tab_0002", "tab_0003", "tab_0004", "tab_0005", "tab_0006", "tab_0007",
                   "tab_0008", "tab_0009"}},
        TFindCase{"ColumnsOnly", "customer_ID", false, true,
                  {"tab_0000.customer_id", "tab_0100.customer_id", "tab_0200.customer_id"}},
        TFindCase{"Both", "*score", true, true, {"under_score", "underXscore"}}),
    [](const testing::TestParamInfo<TFindCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Finding, EveryColumnOfThousandsArrivesWithItsType)
{
    Search("col_", false, true);
    EXPECT_EQ(Found().size(), 3000u);
    const TFoundModel& Model = W->FindWindow()->Found();
    for (std::size_t I = 0; I < Model.Count(); ++I)
        if (Model.Row(I).Database == kFindDb) {
            ASSERT_EQ(Model.Row(I).Type, "int(11)");
        }
    const QString Count = DisplayCount(static_cast<long long>(Model.Count()));
    EXPECT_TRUE(StatusText().startsWith(Count + " found for ")) << StatusText().toStdString();
}

// Rows taken in blocks of every size, a big one, a few that fit behind it and a few that do not,
// read back in order, and again after a clear.
TEST(FoundModel, RowsKeepTheirOrderAcrossTheBlocksTheyCameIn)
{
    TFoundModel Model(nullptr);
    const auto Name = [](int I) { return std::string("t").append(std::to_string(I)); };
    int Next = 0;
    const auto Taken = [&](std::size_t Count, std::size_t Room) {
        TFoundBatch Rows;
        Rows.reserve(Count + Room);
        for (std::size_t I = 0; I < Count; ++I)
            Rows.push_back({"db", Name(Next++)});
        return Rows;
    };
    for (int Round = 0; Round < 2; ++Round) {
        Next = 0;
        Model.Clear();
        for (const auto& [Count, Room] : {std::pair<std::size_t, std::size_t>{5000, 10}, {3, 0}, {7, 0}, {0, 0},
                                          {2000, 0}, {1, 0}, {1500, 5}})
            Model.Append(Taken(Count, Room));
        ASSERT_EQ(Model.Count(), std::size_t(Next));
        for (int I = 0; I < Next; ++I)
            ASSERT_EQ(Model.Row(std::size_t(I)).Table, Name(I)) << "round " << Round;
        EXPECT_EQ(Model.rowCount(), TFoundModel::kPage);
    }
}

// A second search in the same window shows its own results only, while
// the first one's are freed.
TEST_F(Finding, ASecondSearchReplacesTheFirstsResults)
{
    Search("col_", false, true);
    ASSERT_EQ(Found().size(), 3000u);
    Search("MIXEDcase", true, false);
    EXPECT_EQ(Found(), (std::set<std::string>{"MixedCase", "mixedcase"}));
}

// "The selected database" with none selected searches nothing: no
// database's names, and no request at all.
TEST_F(Finding, OneDatabaseOnlyWhenAskedAndNoneWhileNoneIsSelected)
{
    Find().InSelected().setChecked(true);
    Search("a", true, false);
    EXPECT_EQ(W->FindWindow()->Found().Count(), 0u);
    EXPECT_FALSE(W->MySQLConnection1->Connected());
    EXPECT_EQ(StatusText(), QString()) << StatusText().toStdString();

    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox1, kFindDb));
    Find().InSelected().setChecked(true);
    Search("a", true, false);
    const TFoundModel& Model = W->FindWindow()->Found();
    ASSERT_GT(Model.Count(), 0u);
    for (std::size_t I = 0; I < Model.Count(); ++I)
        EXPECT_EQ(Model.Row(I).Database, kFindDb);
}

// A column found is selected itself, never its table or its group: from an
// empty tree (Build Tree, the database, the table and its fields opened
// through the tree's own path), from a tree with its database open, and
// with everything open already. Each reveal starts with the last one's
// table selected, where a walk that stops short would leave the selection.
TEST_F(Finding, RevealsTheColumnItselfWhateverTheTreeHasOpen)
{
    Search("customer_id", false, true);
    ASSERT_EQ(W->TreeView1->Items().Count(), 0);
    const TFoundModel& Model = W->FindWindow()->Found();
    std::vector<int> Rows;
    for (std::size_t I = 0; I < Model.Count(); ++I)
        if (Model.Row(I).Database == kFindDb)
            Rows.push_back(static_cast<int>(I));
    ASSERT_GE(Rows.size(), 2u);
    for (const int Row : {Rows[0], Rows[1], Rows[0]}) {
        const String& Table = Model.Row(std::size_t(Row)).Table;
        SCOPED_TRACE(Table);
        W->FindWindow()->Reveal(Row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !W->TreeWalk().Busy(); }, 60000));
        const TTreeNode* Selected = W->TreeView1->Selected();
        ASSERT_NE(Selected, nullptr);
        EXPECT_EQ(PlaceOf(*Selected), (TTreePlace{ikColumn, kFindDb, Table, "customer_id"}));
        TTreeNode* TableNode = Child(*TopLevel(*W->TreeView1, kFindDb), Table);
        ASSERT_NE(TableNode, nullptr);
        W->TreeView1->SetSelected(TableNode);
    }
}

TEST_F(Finding, ANameOfAnyBytesIsRevealedExactly)
{
    Search("caf", true, false);
    const TFoundModel& Model = W->FindWindow()->Found();
    int Accented = -1;
    for (std::size_t I = 0; I < Model.Count(); ++I)
        if (Model.Row(I).Table == "caf\xc3\xa9")
            Accented = static_cast<int>(I);
    ASSERT_GE(Accented, 0);
    W->FindWindow()->Reveal(Accented);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W->TreeWalk().Busy(); }, 60000));
    ASSERT_NE(W->TreeView1->Selected(), nullptr);
    EXPECT_EQ(W->TreeView1->Selected()->Text(), "caf\xc3\xa9");
}

// On MariaDB information_schema is never refused: a user sees there only
// what it holds a privilege on.
TEST_F(Finding, AUserWithoutPrivilegesFindsOnlyWhatItMaySee)
{
    TestServer::Shared().Execute("CREATE USER IF NOT EXISTS finder@'127.0.0.1' IDENTIFIED BY 'f pw';"
                                 "GRANT SELECT ON find_catalogue.tab_0001 TO finder@'127.0.0.1';");
    W = LoggingInAs({TestServer::Host(), TestServer::Shared().Port(), "finder", "f pw"});
    W->Show();
    Search("tab_", true, false);
    EXPECT_EQ(Found(), (std::set<std::string>{"tab_0001"}));
}

struct THostileCase {
    const char* Name;
    const char* Scenario;
    const char* Reason;
};

void PrintTo(const THostileCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class FindingOnAHostileServer : public Finding, public testing::WithParamInterface<THostileCase> {};

TEST_P(FindingOnAHostileServer, ShowsTheReasonAndKeepsGoing)
{
    THostileServer Hostile(GetParam().Scenario);
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Hostile.Port();
    Search("t");
    EXPECT_EQ(W->FindWindow()->Found().Count(), 0u);
    EXPECT_TRUE(StatusText().contains(GetParam().Reason)) << StatusText().toStdString();
    W->Button1->Click(); // the window goes on
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), (Lines{"alpha", "beta"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FindingOnAHostileServer,
                         testing::Values(THostileCase{"WrongShape", "find-two-columns", "a search reads 4"},
                                         THostileCase{"Refused", "find-refused", "1142: SELECT command denied"}),
                         [](const testing::TestParamInfo<THostileCase>& Info) { return std::string(Info.param.Name); });

// A server that stops answering mid-search: Cancel frees the window.
TEST_F(Finding, CancelEndsASearchOnAPausedServer)
{
    TestServer Own(false);
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Own.Port();
    W->Button1->Click(); // logged in
    AwaitRequests(*W);
    Own.Pause();
    TFindWindow& F = Find();
    F.Text().setText("x");
    F.Search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->Requests().Status().CancelButton()->isVisible(); }, 30000));
    EXPECT_TRUE(StatusText().startsWith(QString::fromUtf8("Searching the catalogue for \xe2\x80\x9cx\xe2\x80\x9d")));
    QTest::mouseClick(W->Requests().Status().CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(W->Busy());
    EXPECT_TRUE(StatusText().contains("was cancelled")) << StatusText().toStdString();
    Own.Resume();
}

// A session lost while the search's rows arrive: the search is sent again
// on a new session, and the window shows that attempt's rows only, none of
// what the first one had handed over already.
TEST_F(Finding, ASearchSentAgainOnANewSessionShowsOnlyTheSecondAttemptsRows)
{
    const auto Rows = [this] {
        std::map<std::string, int> Times;
        const TFoundModel& Model = W->FindWindow()->Found();
        for (std::size_t I = 0; I < Model.Count(); ++I)
            ++Times[Model.Row(I).Database + "." + Model.Row(I).Table + "." + Model.Row(I).Column];
        return Times;
    };
    // Where the search's answer lies in the bytes to the window, and what it
    // holds, through a proxy that cuts nothing.
    std::size_t Before = 0, After = 0;
    std::map<std::string, int> Expected;
    std::size_t Shown = 0;
    {
        const TFaultProxy Whole(TestServer::Shared().Port());
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Whole.Port();
        W->Button1->Click();
        AwaitRequests(*W);
        Before = Whole.Passed().ToClient;
        Search("col_", false, true);
        After = Whole.Passed().ToClient;
        Expected = Rows();
        Shown = W->FindWindow()->Found().Count();
        W.reset();
    }
    ASSERT_GE(Shown, 3000u);
    ASSERT_GT(After - Before, 20000u);

    const TFaultProxy Cut(TestServer::Shared().Port(), TCut{TDirection::ToClient, (Before + After) / 2, true});
    W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Cut.Port();
    W->Show();
    W->Button1->Click();
    AwaitRequests(*W);
    Search("col_", false, true);
    EXPECT_TRUE(StatusText().startsWith("The connection was lost; reconnected to ")) << StatusText().toStdString();
    EXPECT_EQ(W->FindWindow()->Found().Count(), Shown);
    EXPECT_TRUE(Rows() == Expected) << "not the rows an uncut search shows";
}

// Each test has a database of its own (made with the test catalogue, so
// that no other test sees the list of databases change), filled afresh:
// t1 (a, b) and t2 (c).
class Refreshing : public Finding {
protected:
    static void MakeDatabase(const std::string& Db)
    {
        TestServer::Shared().Execute("DROP TABLE IF EXISTS " + Db + ".t0, " + Db + ".t1, " + Db + ".t2, " + Db +
                                     ".t3; CREATE TABLE " + Db + ".t1 (a INT, b INT); CREATE TABLE " + Db +
                                     ".t2 (c INT);");
    }
};

TEST_F(Refreshing, TheTreeKeepsOpenNodesSelectionAndFilterAndShowsANewTable)
{
    MakeDatabase("find_refresh");
    W->Button4->Click();
    AwaitRequests(*W);
    TTreeNode* Db = TopLevel(*W->TreeView1, "find_refresh");
    ASSERT_NE(Db, nullptr);
    Db->Expand();
    AwaitRequests(*W);
    TTreeNode* T1 = Child(*Db, "t1");
    ASSERT_NE(T1, nullptr);
    T1->Expand();
    Child(*T1, "fields")->Expand();
    AwaitRequests(*W);
    W->TreeView1->SetSelected(Child(*Child(*T1, "fields"), "b"));
    W->TreeView1->FilterField(); // made with the view
    W->TreeView1->View()->setFocus();
    QTest::keyClicks(W->TreeView1->View(), "b");
    ASSERT_TRUE(W->TreeView1->FilterField()->IsOpen());

    TestServer::Shared().Execute("CREATE TABLE find_refresh.t3 (d INT);");
    W->Refresh(*W->TreeView1);
    AwaitRequests(*W);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W->TreeWalk().Busy(); }, 60000));

    Db = TopLevel(*W->TreeView1, "find_refresh");
    ASSERT_NE(Db, nullptr);
    EXPECT_TRUE(Db->Expanded());
    EXPECT_EQ(TextsOf(*Db), (Lines{"t1", "t2", "t3"}));
    EXPECT_TRUE(Child(*Child(*Db, "t1"), "fields")->Expanded());
    ASSERT_NE(W->TreeView1->Selected(), nullptr);
    EXPECT_EQ(PlaceOf(*W->TreeView1->Selected()), (TTreePlace{ikColumn, "find_refresh", "t1", "b"}));
    EXPECT_TRUE(W->TreeView1->FilterField()->IsOpen());
    EXPECT_EQ(W->TreeView1->FilterField()->Text(), "b");
}

TEST_F(Refreshing, AListKeepsItsSelection)
{
    MakeDatabase("find_refresh_list");
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox1, "find_refresh_list"));
    W->Button2->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox2, "t2"));
    TestServer::Shared().Execute("CREATE TABLE find_refresh_list.t0 (e INT);");
    W->Refresh(*W->ListBox2);
    AwaitRequests(*W);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->ListBox2->ItemIndex() >= 0; }, 10000));
    EXPECT_EQ(ItemsOf(*W->ListBox2), (Lines{"t0", "t1", "t2"}));
    EXPECT_EQ(W->ListBox2->Items().Get(W->ListBox2->ItemIndex()), "t2");
}

} // namespace
