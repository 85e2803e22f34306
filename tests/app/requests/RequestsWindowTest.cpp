// The window while its requests run, over the fixture client library of
// MariaDB's family, whose calls stall as on a server that does not answer
// until they are cancelled or released: the status line, Cancel and Escape
// during each kind of request, a node's "Loading…" row, closing the window
// meanwhile, one login dialog for the requests behind a failed login; and
// the status line's texts.
#include "app/requests/StatusTexts.h"
#include "mysql/mysql.h"
#include "platform/controls/DisplayText.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/fixture/FixtureClient.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

const std::filesystem::path kFixture = FIXTURE_MARIADB_LIBRARY;

TFixtureClient Fixture()
{
    return TFixtureClient(ClientLibHandle);
}

class WindowRequests : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        UseLibrary(*W, kFixture);
        FreeClientLibrary(); // whatever an earlier test in this process left loaded
        HMODULE Module = nullptr;
        ASSERT_EQ(LoadClientLibrary(kFixture.string(), Module), clsReady);
        ASSERT_EQ(ClientLibFamily, clfMariaDB); // its calls wait through the program's wait function
        Fixture().Reset();
        // Every listing answers "a" and "b": databases, tables, columns.
        Fixture().AddRow({"a"});
        Fixture().AddRow({"b"});
        W->Show();
        W->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    }

    void TearDown() override
    {
        Fixture().Stall(nullptr);
        Fixture().Release();
        W.reset();
        FreeClientLibrary();
    }

    TStatusLine& Status() { return W->Requests().Status(); }
    std::string Message() { return Status().Message()->text().toStdString(); }

    // Runs the event loop until a call of the library stalls.
    static bool AwaitStall()
    {
        for (int Tries = 0; Tries < 1000; ++Tries) {
            if (Fixture().Stalled() > 0)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    // Fills the three lists and the tree down to a's "fields" group, opened.
    void Browse()
    {
        W->Button1->Click();
        AwaitRequests(*W);
        ASSERT_TRUE(Select(*W->ListBox1, "a"));
        W->Button2->Click();
        AwaitRequests(*W);
        ASSERT_TRUE(Select(*W->ListBox2, "a"));
        W->Button3->Click();
        AwaitRequests(*W);
        W->Button4->Click();
        AwaitRequests(*W);
    }

    // Runs the event loop until Done holds; the limit only keeps a broken
    // build from hanging.
    static bool Eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 120'000); }

    // Text followed by the seconds it has run, e.g. "… 1.5 s".
    static bool SaysSeconds(const std::string& Message, const std::string& Text)
    {
        static const QRegularExpression Seconds(QRegularExpression::anchoredPattern(R"( [0-9]+\.[0-9] s)"));
        return Message.starts_with(Text) &&
               Seconds.match(QString::fromStdString(Message.substr(Text.size()))).hasMatch();
    }

    bool ActionsEnabled() const
    {
        for (const TButton* Button : {W->Button1, W->Button2, W->Button3, W->Button4})
            if (!Button->Widget()->isEnabled())
                return false;
        return true;
    }

    std::unique_ptr<TForm1> W;
};

TEST_F(WindowRequests, TheStatusLineSaysWhatRunsForHowLongWithCancelThenHowItEnded)
{
    ASSERT_NO_FATAL_FAILURE(Browse());
    EXPECT_EQ(Message().rfind("2 databases, ", 0), 0u) << Message();
    // Below the tree, along the window's bottom edge; read out as "Status".
    const QRect Line = Status().Bar()->geometry();
    EXPECT_GE(Line.top(), W->TreeView1->Top() + W->TreeView1->Height());
    EXPECT_EQ(Line.bottom() + 1, W->ClientHeight());
    EXPECT_EQ(Status().Bar()->accessibleName(), "Status");

    Fixture().Stall("mysql_query");
    const Lines Tables = ItemsOf(*W->ListBox2);
    W->Button2->Click();
    // At the press, quiet for its first half second: what runs, no Cancel.
    EXPECT_EQ(Message(), "Listing the tables of `a`\u2026");
    EXPECT_FALSE(Status().CancelButton()->isVisible());
    ASSERT_TRUE(AwaitStall());
    // While the fixture holds the request, a press waits for it, visibly.
    EXPECT_FALSE(ActionsEnabled());
    EXPECT_EQ(Status().Message()->accessibleName(), "Listing the tables of `a`\u2026");
    // Then for how long, with Cancel; the seconds are not read out.
    ASSERT_TRUE(Eventually([&] { return Status().CancelButton()->isVisible(); }));
    ASSERT_TRUE(Eventually([&] { return SaysSeconds(Message(), "Listing the tables of `a`\u2026"); })) << Message();
    EXPECT_EQ(Status().Message()->accessibleName(), "Listing the tables of `a`\u2026");

    QTest::mouseClick(Status().CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(W->Busy());
    EXPECT_TRUE(ActionsEnabled());
    EXPECT_FALSE(Status().CancelButton()->isVisible());
    EXPECT_EQ(Message(), "Listing the tables of `a` was cancelled.");
    EXPECT_EQ(Status().Message()->accessibleName(), "Listing the tables of `a` was cancelled.");
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);

    // The next press opens a new session, without a dialog, and says so.
    Fixture().Stall(nullptr);
    int Prompts = 0;
    W->LoginPrompt = [&Prompts](TLoginDetails&) { return ++Prompts, true; };
    W->Button2->Click();
    AwaitRequests(*W);
    EXPECT_EQ(Prompts, 0);
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
    EXPECT_EQ(Message().rfind("Reconnected to 127.0.0.1:3306. 2 tables in `a`, ", 0), 0u) << Message();
}

// How each kind of request is started, and what it must leave as it was.
struct TCancelCase {
    const char* Name;
    const char* Stalls;                       // the library call that waits
    std::function<void(TForm1&)> Start;
    std::function<Lines(TForm1&)> Shown;      // what the request would change

    friend void PrintTo(const TCancelCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

Lines TopLevelTexts(TForm1& W)
{
    Lines Texts;
    for (int I = 0; I < W.TreeView1->Items().TopLevelCount(); ++I)
        Texts.push_back(W.TreeView1->Items().TopLevelItem(I)->Text());
    return Texts;
}

TTreeNode& NodeA(TForm1& W)
{
    return *TopLevel(*W.TreeView1, "a");
}

const TCancelCase kCancelCases[] = {
    {"ListDatabase", "mysql_query", [](TForm1& W) { W.Button1->Click(); }, [](TForm1& W) { return ItemsOf(*W.ListBox1); }},
    {"ListTables", "mysql_query", [](TForm1& W) { W.Button2->Click(); }, [](TForm1& W) { return ItemsOf(*W.ListBox2); }},
    {"ListFields", "mysql_store_result", [](TForm1& W) { W.Button3->Click(); },
     [](TForm1& W) { return ItemsOf(*W.ListBox3); }},
    {"ExpandDatabase", "mysql_query", [](TForm1& W) { NodeA(W).Expand(); }, [](TForm1& W) { return TextsOf(NodeA(W)); }},
    {"ExpandFields", "mysql_query",
     [](TForm1& W) {
         NodeA(W).Expand();
         AwaitRequests(W);
         Child(NodeA(W), "a")->Expand(); // its groups come without a request
         Fixture().Stall("mysql_query");
         Child(*Child(NodeA(W), "a"), "fields")->Expand();
     },
     [](TForm1& W) {
         TTreeNode* Table = Child(NodeA(W), "a");
         return Table ? TextsOf(*Child(*Table, "fields")) : Lines{"no table a"};
     }},
};

class CancelDuring : public WindowRequests, public testing::WithParamInterface<TCancelCase> {};

TEST_P(CancelDuring, EscapeAbandonsTheRequestAndLeavesWhatItWouldChange)
{
    const TCancelCase& Case = GetParam();
    ASSERT_NO_FATAL_FAILURE(Browse());
    if (std::string(Case.Name) == "ExpandFields") {
        Case.Start(*W); // opens the table first, then stalls
    } else {
        Fixture().Stall(Case.Stalls);
        Case.Start(*W);
    }
    const Lines Before = Case.Shown(*W);
    ASSERT_TRUE(AwaitStall());
    QTest::keyClick(W->ListBox1->View(), Qt::Key_Escape);
    EXPECT_FALSE(W->Busy());
    EXPECT_EQ(Case.Shown(*W), Before);
    EXPECT_NE(Message().find("was cancelled."), std::string::npos) << Message();

    // Asked again, the same request lists, over a new session.
    Fixture().Stall(nullptr);
    if (std::string(Case.Name) == "ExpandFields")
        Child(*Child(NodeA(*W), "a"), "fields")->Expand();
    else
        Case.Start(*W);
    AwaitRequests(*W);
    EXPECT_EQ(Message().rfind("Reconnected to 127.0.0.1:3306. 2 ", 0), 0u) << Message();
}

INSTANTIATE_TEST_SUITE_P(EachRequest, CancelDuring, testing::ValuesIn(kCancelCases),
                         [](const testing::TestParamInfo<TCancelCase>& Info) { return std::string(Info.param.Name); });

TEST_F(WindowRequests, EscapeCancelsALoginThatWaitsAndTheNextPressAsksAgain)
{
    int Prompts = 0;
    W->LoginPrompt = [&Prompts](TLoginDetails&) { return ++Prompts, true; };
    Fixture().Stall("mysql_real_connect");
    W->Button4->Click();
    ASSERT_TRUE(AwaitStall());
    const QString LoggingIn = "Logging in to 127.0.0.1:3306\u2026";
    ASSERT_TRUE(Eventually([&] { return Status().Message()->accessibleName() == LoggingIn; })) << Message();
    QTest::keyClick(W->TreeView1->View(), Qt::Key_Escape);
    EXPECT_FALSE(W->Busy());
    EXPECT_EQ(W->TreeView1->Items().Count(), 0);

    Fixture().Stall(nullptr);
    W->Button4->Click();
    AwaitRequests(*W);
    EXPECT_EQ(Prompts, 2); // no login of this run has succeeded yet
    EXPECT_EQ(TopLevelTexts(*W), (Lines{"a", "b"}));
}

TEST_F(WindowRequests, ANodeShowsLoadingUntilItsNamesArriveAndAskesAgainAfterACancel)
{
    ASSERT_NO_FATAL_FAILURE(Browse());
    TTreeNode& Node = NodeA(*W);
    TTreeModel& Model = W->TreeView1->Items().Model();
    const QModelIndex Index = Model.IndexOf(Node);
    Fixture().Stall("mysql_query");
    Node.Expand();
    ASSERT_TRUE(AwaitStall());
    ASSERT_EQ(Model.rowCount(Index), 1);
    const QModelIndex Loading = Model.index(0, 0, Index);
    EXPECT_EQ(Loading.data().toString(), QString("Loading\u2026"));
    EXPECT_EQ(Model.NodeAt(Loading), nullptr);
    EXPECT_EQ(Model.parent(Loading), Index);
    EXPECT_FALSE(Model.flags(Loading) & Qt::ItemIsSelectable);
    EXPECT_TRUE(Node.Expanded());

    W->Requests().Cancel();
    EXPECT_EQ(Model.rowCount(Index), 0);
    EXPECT_FALSE(Node.Expanded());
    EXPECT_FALSE(ItemOf(Node).Loaded);

    Fixture().Stall(nullptr);
    Node.Expand();
    AwaitRequests(*W);
    EXPECT_EQ(TextsOf(Node), (Lines{"a", "b"}));
    EXPECT_EQ(Model.rowCount(Index), 2);
    EXPECT_TRUE(ItemOf(Node).Loaded);
}

// --- one login for the requests behind a failed one --------------------------

std::size_t LoginAttempts()
{
    const std::string Log = Fixture().Log();
    std::size_t Count = 0;
    for (std::size_t At = Log.find("mysql_real_connect("); At != std::string::npos;
         At = Log.find("mysql_real_connect(", At + 1))
        ++Count;
    return Count;
}

Lines Queries()
{
    Lines Result;
    std::istringstream Log(Fixture().Log());
    for (std::string Line; std::getline(Log, Line);)
        if (Line.starts_with("mysql_query("))
            Result.push_back(Line.substr(Line.find(",\"") + 2, Line.size() - Line.find(",\"") - 4));
    return Result;
}

struct TBurstCase {
    const char* Name;
    // A login of this run made the session that is lost; else the component
    // was connected directly, and the failed login is the run's first.
    bool LoggedInBefore;
    bool Accept; // the answer to the login dialog

    friend void PrintTo(const TBurstCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

const TBurstCase kBurstCases[] = {
    {"AfterALostSessionOk", true, true},
    {"AfterALostSessionCancel", true, false},
    {"BeforeTheFirstLoginOk", false, true},
    {"BeforeTheFirstLoginCancel", false, false},
};

class ExpansionsBehindAFailedLogin : public WindowRequests, public testing::WithParamInterface<TBurstCase> {};

// Three databases opened while the first one's request waits; its session
// is lost and the new login fails. One attempt, one dialog: OK sends all
// three again and they load; Cancel leaves them closed and unloaded, and
// each asks again when next opened.
TEST_P(ExpansionsBehindAFailedLogin, MakeOneAttemptAndOneDialogWhoseAnswerTheyAllFollow)
{
    const TBurstCase& Case = GetParam();
    const Lines Names = {"a", "b", "c"};
    Fixture().AddRow({"c"});
    if (!Case.LoggedInBefore) {
        ASSERT_TRUE(W->MySQLConnection1->Connect());
    }
    W->Button4->Click();
    AwaitRequests(*W);
    ASSERT_EQ(TopLevelTexts(*W), Names);
    int Prompts = 0;
    std::size_t AttemptsAsked = 0;
    bool SaidFailed = false;
    W->LoginPrompt = [&](TLoginDetails& Details) {
        ++Prompts;
        AttemptsAsked = LoginAttempts();
        SaidFailed = Details.LastAttemptFailed;
        return Case.Accept;
    };
    const std::size_t AttemptsBefore = LoginAttempts();

    Fixture().Stall("mysql_query");
    TopLevel(*W->TreeView1, "a")->Expand();
    ASSERT_TRUE(AwaitStall());
    TopLevel(*W->TreeView1, "b")->Expand();
    TopLevel(*W->TreeView1, "c")->Expand();
    for (const std::string& Name : Names)
        EXPECT_TRUE(TopLevel(*W->TreeView1, Name)->Loading()) << Name;
    // The waiting statement's result never comes, and logging in again fails.
    Fixture().Stall(nullptr);
    Fixture().FailTimes("mysql_store_result", 1);
    Fixture().FailTimes("mysql_real_connect", 1);
    Fixture().SetError(2013, "Lost connection to server during query");
    Fixture().Release();
    AwaitRequests(*W);

    EXPECT_EQ(Prompts, 1);
    EXPECT_TRUE(SaidFailed);
    EXPECT_EQ(AttemptsAsked - AttemptsBefore, 1u);
    for (const std::string& Name : Names) {
        const TTreeNode& Node = *TopLevel(*W->TreeView1, Name);
        EXPECT_FALSE(Node.Loading()) << Name;
        EXPECT_EQ(ItemOf(Node).Loaded, Case.Accept) << Name;
        EXPECT_EQ(TextsOf(Node), Case.Accept ? Names : Lines{}) << Name;
        EXPECT_EQ(Node.Expanded(), Case.Accept) << Name;
    }
    const Lines Sent = Queries();
    if (Case.Accept) {
        ASSERT_GE(Sent.size(), 3u);
        EXPECT_EQ(Lines(Sent.end() - 3, Sent.end()),
                  (Lines{"SHOW TABLES FROM `a`;", "SHOW TABLES FROM `b`;", "SHOW TABLES FROM `c`;"}));
        return;
    }
    for (const std::string& Name : Names) {
        TTreeNode& Node = *TopLevel(*W->TreeView1, Name);
        Node.Expand();
        AwaitRequests(*W);
        EXPECT_EQ(TextsOf(Node), Names) << Name;
    }
    EXPECT_EQ(Prompts, 1); // the login of the next expansion succeeds
}

INSTANTIATE_TEST_SUITE_P(Answers, ExpansionsBehindAFailedLogin, testing::ValuesIn(kBurstCases),
                         [](const testing::TestParamInfo<TBurstCase>& Info) { return std::string(Info.param.Name); });

TEST_F(WindowRequests, ClosingTheWindowDuringARequestEndsItAndClosesTheSession)
{
    ASSERT_NO_FATAL_FAILURE(Browse());
    Fixture().Stall("mysql_query");
    W->Button1->Click();
    ASSERT_TRUE(AwaitStall());
    W->Close();
    W.reset();
    const std::string Log = Fixture().Log();
    EXPECT_NE(Log.find("mysql_close(H1)"), std::string::npos);
    EXPECT_NE(Log.rfind("mysql_thread_end()"), std::string::npos);
}

// --- the texts ---------------------------------------------------------------

TListingResult Listed(std::size_t Count, double Seconds)
{
    TListingResult Result;
    Result.Outcome = TRequestOutcome::Listed;
    Result.Names.assign(Count, "n");
    Result.Elapsed = std::chrono::duration<double>(Seconds);
    return Result;
}

TListingResult Failed(TRequestOutcome Outcome, std::string Reason, bool SessionEnded = false)
{
    TListingResult Result;
    Result.Outcome = Outcome;
    Result.Failure = {1, std::move(Reason)};
    Result.SessionEnded = SessionEnded;
    return Result;
}

struct TTextCase {
    const char* Name;
    TListingRequest Request;
    TListingResult (*Result)(); // made when the case runs: a million names are no case's to copy
    bool Reconnected;
    const char* Text;

    friend void PrintTo(const TTextCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

const TLoginTarget kTarget{"127.0.0.1", 3306};

TListingResult Retried(TListingResult Result)
{
    Result.LoggedIn = Result.Retried = true;
    return Result;
}

const TTextCase kTextCases[] = {
    {"Databases", TListingRequest::Databases(), [] { return Listed(2004, 0.0123); }, false, "2,004 databases, 0.01 s"},
    {"OneTable", TListingRequest::Tables("shop"), [] { return Listed(1, 0.2); }, false, "1 table in `shop`, 0.20 s"},
    {"ManyTables", TListingRequest::Tables("shop"), [] { return Listed(12345, 0.214); }, false,
     "12,345 tables in `shop`, 0.21 s"},
    {"Million", TListingRequest::Tables("big"), [] { return Listed(1000000, 1.5); }, false,
     "1,000,000 tables in `big`, 1.50 s"},
    {"NoColumns", TListingRequest::Columns("shop", "t"), [] { return Listed(0, 0); }, false,
     "No columns in `shop`.`t`, 0.00 s"},
    {"IndexEntries", TListingRequest::Indexes("shop", "t"), [] { return Listed(3, 0); }, false,
     "3 index entries in `shop`.`t`, 0.00 s"},
    // What the details, a definition and the keys found is counted, not their names.
    {"TablesDetails", TListingRequest::TableStatus("shop"),
     [] {
         TListingResult Result = Listed(0, 0);
         const std::optional<std::string_view> Row[7] = {"t", "BASE TABLE"};
         Result.Status.Add(Row);
         Result.Status.Add(Row);
         return Result;
     },
     false, "2 tables' details in `shop`, 0.00 s"},
    {"Definition", TListingRequest::Definition("shop", "t", false),
     [] {
         TListingResult Result = Listed(0, 0);
         Result.Definition = "CREATE TABLE t (c int)";
         return Result;
     },
     false, "1 definition of `shop`.`t`, 0.00 s"},
    {"Refused", TListingRequest::Tables("shop"),
     [] { return Failed(TRequestOutcome::Failed, "1044: Access denied for user 'u'@'%' to database 'shop'"); }, false,
     "list tables of `shop`: 1044: Access denied for user 'u'@'%' to database 'shop'"},
    {"Lost", TListingRequest::Indexes("shop", "t"),
     [] { return Failed(TRequestOutcome::Failed, "2013: Lost connection to server during query", true); }, false,
     "list indexes of `shop`.`t`: 2013: Lost connection to server during query. The connection is closed; the "
     "next request logs in again."},
    {"ProgramsWords", TListingRequest::Databases(),
     [] { return Failed(TRequestOutcome::Failed, "The server's answer has 0 columns; the names are in column 1."); },
     false,
     "list databases: The server's answer has 0 columns; the names are in column 1."},
    {"LoginFailed", TListingRequest::Databases(),
     [] {
         return Failed(TRequestOutcome::LoginFailed,
                       "1045: Access denied for user 'root'@'localhost' (using password: YES)");
     },
     false, "log in to 127.0.0.1:3306: 1045: Access denied for user 'root'@'localhost' (using password: YES)"},
    {"Cancelled", TListingRequest::Columns("shop", "t"), [] { return TListingResult{}; }, false,
     "Listing the columns of `shop`.`t` was cancelled."},
    {"Reconnected", TListingRequest::Tables("shop"), [] { return Listed(2, 0.5); }, true,
     "Reconnected to 127.0.0.1:3306. 2 tables in `shop`, 0.50 s"},
    {"LostAndReconnected", TListingRequest::Tables("shop"), [] { return Retried(Listed(2, 0.5)); }, true,
     "The connection was lost; reconnected to 127.0.0.1:3306. 2 tables in `shop`, 0.50 s"},
    {"FailedAfterReconnecting", TListingRequest::Tables("shop"),
     [] { return Failed(TRequestOutcome::Failed, "1049: Unknown database 'shop'"); }, true,
     "list tables of `shop`: 1049: Unknown database 'shop' (reconnected to 127.0.0.1:3306)"},
};

class StatusTexts : public testing::TestWithParam<TTextCase> {};

TEST_P(StatusTexts, SayHowARequestEnded)
{
    const TTextCase& Case = GetParam();
    EXPECT_EQ(FinishedText(Case.Request, Case.Result(), kTarget, Case.Reconnected).toStdString(), Case.Text);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StatusTexts, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TTextCase>& Info) { return std::string(Info.param.Name); });

TEST(StatusTexts, SayWhatRunsAndWhereWithNamesCutLikeInTheLists)
{
    EXPECT_EQ(RunningText(TListingRequest::Databases(), TRequestPhase::Listing, kTarget), "Listing the databases\u2026");
    EXPECT_EQ(RunningText(TListingRequest::Indexes("d", "t"), TRequestPhase::Listing, kTarget),
              "Listing the indexes of `d`.`t`\u2026");
    EXPECT_EQ(RunningText(TListingRequest::Tables("d"), TRequestPhase::LoggingIn, kTarget),
              "Logging in to 127.0.0.1:3306\u2026");
    EXPECT_EQ(TargetText({"::1", 3307}), "[::1]:3307");
    EXPECT_EQ(TargetText({"localhost", 3306}), "localhost");
    EXPECT_EQ(TargetText({"", 3306}), "localhost");

    const std::string Huge(4 << 20, 'x');
    const QString Text = RunningText(TListingRequest::Tables(Huge), TRequestPhase::Listing, kTarget);
    EXPECT_EQ(Text, "Listing the tables of `" + DisplayName(Huge) + "`\u2026");
    EXPECT_LT(Text.size(), 300);
    const QString Reason = FinishedText(TListingRequest::Databases(),
                                        Failed(TRequestOutcome::Failed, "1049: Unknown database '" + Huge + "'"),
                                        kTarget, false);
    EXPECT_LT(Reason.size(), 600);
    EXPECT_TRUE(Reason.endsWith(QChar(0x2026)));
    EXPECT_EQ(DisplayCount(0), "0");
    EXPECT_EQ(DisplayCount(999), "999");
    EXPECT_EQ(DisplayCount(1000), "1,000");
}

} // namespace
