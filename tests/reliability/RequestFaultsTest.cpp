// The real window and servers that let it down while it waits on them. A real server whose
// connection is killed from another session, that is restarted on the same port, or paused in
// the middle of a listing or past the read timeout: the window keeps answering, the next press
// lists with no dialog while the password of this run still logs in, and the server gets one
// statement per press (and one more after a lost connection). Hostile servers that stall in a
// result or in the login: Cancel and the timeouts end the wait.
#include "Catalogue.h"
#include "HostileServer.h"
#include "RealClient.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class Reconnect : public testing::Test {
protected:
    void SetUp() override
    {
        Server = std::make_unique<TestServer>(true);
        Tables = Server->ClientColumn(ShowTablesStatement(kShopDb));
        W = NewWindowOn(Server->Port());
        W->LoginPrompt = [this](TLoginDetails& Details) {
            ++Prompts;
            Details.Password = "";
            return true;
        };
        W->Show(); // for Escape, which goes to the active window
        W->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
        W->Button1->Click();
        AwaitRequests(*W);
        ASSERT_TRUE(Select(*W->ListBox1, kShopDb));
        ASSERT_EQ(Prompts, 1);
    }

    std::string Message() const { return W->Requests().Status().Message()->text().toStdString(); }
    unsigned long long TablesListed() const { return Server->GlobalStatus("Com_show_tables"); }

    // Presses "list tables" and waits for it to end.
    void ListTables()
    {
        W->Button2->Click();
        AwaitRequests(*W);
    }

    // The connections of the server's clients other than the one asking, which is 'Query'.
    void KillTheWindowsConnection() const
    {
        for (const std::string& Id :
             Server->ClientColumn("SELECT ID FROM information_schema.PROCESSLIST WHERE COMMAND = 'Sleep';"))
            Server->Execute("KILL " + Id + ";");
    }

    std::string Reconnected(const char* How) const
    {
        return std::string(How) + "127.0.0.1:" + std::to_string(Server->Port()) + ". ";
    }

    std::unique_ptr<TestServer> Server;
    Lines Tables;
    std::unique_ptr<TForm1> W;
    int Prompts = 0;
};

TEST_F(Reconnect, AKilledConnectionIsReopenedWithoutADialogAndTheStatementSentOnce)
{
    const unsigned long long Before = TablesListed();
    KillTheWindowsConnection();
    ListTables();
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
    EXPECT_EQ(Prompts, 1);
    EXPECT_EQ(Message().rfind(Reconnected("The connection was lost; reconnected to "), 0), 0u) << Message();
    EXPECT_EQ(TablesListed() - Before, 1u); // the killed connection never got it
    EXPECT_TRUE(W->MySQLConnection1->Connected());
}

TEST_F(Reconnect, AServerRestartedOnTheSamePortIsReachedByTheNextPress)
{
    Server->Stop();
    Server->Start();
    ListTables();
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
    EXPECT_EQ(Prompts, 1);
    EXPECT_EQ(Message().rfind(Reconnected("The connection was lost; reconnected to "), 0), 0u) << Message();
    EXPECT_EQ(TablesListed(), 1u); // counted afresh since the start
}

TEST_F(Reconnect, APausedServerLeavesTheWindowAnsweringAndCancelEndsTheWait)
{
    const unsigned long long Before = TablesListed();
    Server->Pause();
    const TBusyTicks Ticks(*W);
    W->Button2->Click();
    // The status line counts the request's first second, and the window's timers tick, while the
    // request waits on the paused server.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Message().starts_with("Listing the tables of `shop`\u2026 1.") && Ticks.Count() >= 10; },
        60'000))
        << Message();
    ASSERT_TRUE(W->Busy());
    EXPECT_TRUE(W->Requests().Status().CancelButton()->isVisible());
    QTest::keyClick(W->ListBox1->View(), Qt::Key_Escape);
    EXPECT_FALSE(W->Busy());
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());
    EXPECT_EQ(Message(), "Listing the tables of `shop` was cancelled.");

    Server->Resume();
    ListTables();
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
    EXPECT_EQ(Prompts, 1);
    EXPECT_EQ(Message().rfind(Reconnected("Reconnected to "), 0), 0u) << Message();
    // The abandoned statement had reached the server, which answered it once it went on.
    EXPECT_EQ(TablesListed() - Before, 2u);
}

TEST_F(Reconnect, AReadTimeoutEndsAWaitOnAPausedServerWithTheLibrarysReason)
{
    // The next session waits at most a second for the server.
    W->MySQLConnection1->ServerOption()->DirectConnection()->ReadTimeOut = 1;
    W->MySQLConnection1->Disconnect();
    ListTables();
    ASSERT_EQ(ItemsOf(*W->ListBox2), Tables);

    Server->Pause();
    ListTables();
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty()); // a failed listing empties its list
    EXPECT_EQ(Message(),
              "list tables of `shop`: 2013: Lost connection to server during query. The connection is closed; the "
              "next request logs in again.");
    EXPECT_FALSE(W->MySQLConnection1->Connected());

    Server->Resume();
    ListTables();
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
    EXPECT_EQ(Prompts, 1);
}

// Servers that stop answering: after a result's header, in the middle of its rows, or before
// the login is done. The window answers while it waits; Cancel ends the wait at once and leaves
// the list as it was; with a short timeout the request ends by itself, saying why.
struct TStallCase {
    const char* Scenario;
    bool InLogin;

    friend void PrintTo(const TStallCase& Case, std::ostream* Out) { *Out << Case.Scenario; }
};

class HostileServerStalls : public testing::TestWithParam<TStallCase> {};

TEST_P(HostileServerStalls, TheWindowAnswersCancelEndsTheWaitAndTheTimeoutEndsItWithAReason)
{
    const TStallCase& Case = GetParam();
    THostileServer Server(Case.Scenario);
    auto W = NewWindowOn(Server.Port());
    W->Show(); // for Escape, which goes to the active window
    W->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    const TBusyTicks Ticks(*W);
    W->Button1->Click();
    // The server has what it stalls on, and the window's timers tick while the request waits.
    const char* Stalled = Case.InLogin ? "login" : "statement";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> Arrived = Server.Arrived();
            return std::find(Arrived.begin(), Arrived.end(), Stalled) != Arrived.end() && Ticks.Count() >= 10;
        },
        60'000));
    ASSERT_TRUE(W->Busy());
    QTest::keyClick(W->ListBox1->View(), Qt::Key_Escape);
    EXPECT_FALSE(W->Busy());
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
    EXPECT_NE(W->Requests().Status().Message()->text().indexOf("was cancelled."), -1);

    // Now with a second to wait for anything, login or answer.
    TMySQLDirectConnect& Direct = *W->MySQLConnection1->ServerOption()->DirectConnection();
    Direct.TimeOut = 1;
    Direct.ReadTimeOut = 1;
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
    const std::string Said = W->Requests().Status().Message()->text().toStdString();
    EXPECT_EQ(Said.rfind(Case.InLogin ? "log in to 127.0.0.1:" : "list databases: 2013: ", 0), 0u) << Said;
    W->Close();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileServerStalls,
                         testing::Values(TStallCase{"stall-after-header", false}, TStallCase{"stall-in-result", false},
                                         TStallCase{"stall-in-login", true}),
                         [](const testing::TestParamInfo<TStallCase>& Info) {
                             std::string Name = Info.param.Scenario;
                             std::replace(Name.begin(), Name.end(), '-', '_');
                             return Name;
                         });

// Pauses Server for a while: it goes on by itself, so that no wait on it can outlast the test.
class TPausedFor {
public:
    TPausedFor(TestServer& Server, std::chrono::milliseconds While) : FServer(Server)
    {
        FServer.Pause();
        FResumer = std::thread([this, While] {
            std::this_thread::sleep_for(While);
            FServer.Resume();
        });
    }
    ~TPausedFor() { FResumer.join(); }
    TPausedFor(const TPausedFor&) = delete;
    TPausedFor& operator=(const TPausedFor&) = delete;

private:
    TestServer& FServer;
    std::thread FResumer;
};

// The receive time-outs, in milliseconds, of this process's sockets connected to Port on the
// loopback address: what a library that waits by the socket's time-out waits at most.
std::vector<long> ReceiveTimeOuts(unsigned Port)
{
    std::vector<long> Limits;
    for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int Fd = std::stoi(Entry.path().filename().string());
        sockaddr_in Peer{};
        socklen_t Size = sizeof Peer;
        if (getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &Size) != 0 || Peer.sin_family != AF_INET ||
            ntohs(Peer.sin_port) != Port)
            continue;
        timeval Limit{};
        Size = sizeof Limit;
        if (getsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Limit, &Size) == 0)
            Limits.push_back(Limit.tv_sec * 1000 + Limit.tv_usec / 1000);
    }
    return Limits;
}

// The statements that the server answers only once it has opened every table of a database (the
// details) or looked at every database (the keys that reference a table), and what the server's
// own client gets for each: one row per table, and one per column of a key.
struct TLongWait {
    const char* Name;
    TListingRequest Request;
    String Statement;
    std::size_t (*Rows)(const TListingResult& Result);
};

std::vector<TLongWait> LongWaits()
{
    return {{"details", TListingRequest::TableStatus(kShopDb), TableStatusStatement(kShopDb),
             [](const TListingResult& Result) { return std::size_t(Result.Status.Count()); }},
            {"keys both ways", TListingRequest::ForeignKeys(kKindsDb, kParentTable, true),
             ForeignKeysStatement(kKindsDb, kParentTable, true), [](const TListingResult& Result) {
                 std::size_t Columns = 0;
                 for (const TForeignKey& Key : Result.Keys)
                     Columns += Key.Columns.size();
                 return Columns;
             }}};
}

// Each waits for as long as the server works, past the read timeout, in an unencrypted and an
// encrypted session alike, opened by the component's blocking Connect; it is sent once, never
// again on a new session; past the timeout the session's socket has no receive time-out, by
// which an encrypted session's library would end the wait; the next listing on the session
// waits at most the timeout again.
TEST(ServerAtWork, TheLongStatementsWaitPastTheReadTimeoutOnceAndTheNextListingDoesNot)
{
    using namespace std::chrono_literals;
    TestServer Server({.Tls = TServerTls::OwnCertificate});
    for (const TMySQLEncryption Mode : {meOff, meVerifyServer}) {
        for (const TLongWait& Case : LongWaits()) {
            SCOPED_TRACE(std::string(Mode == meOff ? "unencrypted " : "encrypted ") + Case.Name);
            const std::size_t Rows = Server.ClientColumn(Case.Statement).size();
            ASSERT_GT(Rows, 0u);
            const std::unique_ptr<TMySQLConnection> C = NewConnection(Server.Port());
            TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
            Direct.ReadTimeOut = 1;
            Direct.Encryption = Mode;
            Direct.SslCA = Server.CaFile();
            ASSERT_TRUE(C->Connect()) << C->ConnectError();
            // Runs Request to its end; Meanwhile runs once 1.5 s after it started, if it has not ended.
            const auto Run = [&C](TListingRequest Request, std::function<void()> Meanwhile = {}) {
                std::optional<TListingResult> Got;
                C->Requests().Start(std::move(Request), C->LoginSettings(),
                                    [&Got](TListingResult& Result) { Got = std::move(Result); });
                const auto Started = std::chrono::steady_clock::now();
                while (!Got && std::chrono::steady_clock::now() < Started + 60s) {
                    pollfd Finished{C->Requests().FinishedDescriptor(), POLLIN, 0};
                    poll(&Finished, 1, 100);
                    C->Requests().DeliverFinished();
                    if (Meanwhile && !Got && std::chrono::steady_clock::now() >= Started + 1500ms)
                        std::exchange(Meanwhile, nullptr)();
                }
                return Got;
            };

            const unsigned long long SelectsBefore = Server.GlobalStatus("Com_select");
            std::optional<TListingResult> Long;
            std::optional<std::vector<long>> Waiting;
            {
                const TPausedFor Paused(Server, 2500ms);
                Long = Run(Case.Request, [&] { Waiting = ReceiveTimeOuts(Server.Port()); });
            }
            ASSERT_TRUE(Long);
            EXPECT_EQ(Long->Outcome, TRequestOutcome::Listed) << Long->Failure.Reason;
            EXPECT_EQ(Case.Rows(*Long), Rows);
            EXPECT_FALSE(Long->Retried);
            EXPECT_FALSE(Long->LoggedIn);
            EXPECT_EQ(Server.GlobalStatus("Com_select") - SelectsBefore, 1u);
            EXPECT_TRUE(C->Connected());
            EXPECT_TRUE(Waiting) << "it ended within the timeout";
            if (Waiting) {
                EXPECT_FALSE(Waiting->empty());
                EXPECT_EQ(std::count(Waiting->begin(), Waiting->end(), 0L), std::ssize(*Waiting));
            }

            // The server goes on after the timeout: a listing that still waited would get its names.
            std::optional<TListingResult> Tables;
            {
                const TPausedFor Paused(Server, 2500ms);
                Tables = Run(TListingRequest::Tables(kShopDb));
            }
            ASSERT_TRUE(Tables);
            EXPECT_EQ(Tables->Outcome, TRequestOutcome::Failed);
            EXPECT_FALSE(Tables->Failure.Reason.empty());
            EXPECT_FALSE(C->Connected());
        }
    }
}

} // namespace
