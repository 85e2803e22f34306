// Servers behind an SSH host, against a real sshd of the test's own with the
// shared test server behind it, the system's ssh and the real client
// library: logins and listings through the tunnel, ssh's own words for its
// refusals, Cancel while ssh waits, and no ssh process left behind.
#include "Listener.h"
#include "SshServer.h"
#include "TestServer.h"
#include "connection/RequestRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <poll.h>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// Waits until Condition holds; false if it does not within a minute.
template <class TCondition>
bool Eventually(TCondition Condition)
{
    for (int Look = 0; Look < 6000; ++Look) {
        if (Condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Condition();
}

bool Gone(pid_t Pid)
{
    return kill(Pid, 0) != 0 && errno == ESRCH;
}

class ThroughSsh : public testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TSshServer; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }

    // A connection to the shared server as the SSH host reaches it.
    std::unique_ptr<TMySQLConnection> NewConnection(const TSshClientSetup& Setup, const std::string& KeyFile)
    {
        auto C = std::make_unique<TMySQLConnection>(nullptr);
        C->LibraryPath = TestServer::ClientLibraryDir();
        TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
        Direct.LibraryName = TestServer::ClientLibraryName();
        Direct.Host = TestServer::Host();
        Direct.Port = TestServer::Shared().Port();
        Direct.SshHost = Setup.SshHost();
        Direct.SshKeyFile = KeyFile;
        return C;
    }

    static Lines Databases(TMySQLConnection& C)
    {
        TStringList List;
        C.ListDatabases(&List);
        return List.Items();
    }

    static pid_t TunnelOf(TMySQLConnection& C)
    {
        pid_t Pid = -1;
        C.Requests().Call([&](TSession& Session) { Pid = Session.TunnelProcess(); });
        return Pid;
    }

    static void AwaitIdle(TRequestRunner& Runner)
    {
        while (Runner.Busy()) {
            pollfd Ready{Runner.FinishedDescriptor(), POLLIN, 0};
            ASSERT_EQ(poll(&Ready, 1, -1), 1);
            Runner.DeliverFinished();
        }
    }

    static TSshServer* Server;
};

TSshServer* ThroughSsh::Server = nullptr;

TEST_F(ThroughSsh, ListsWhatTheServersClientListsAndItsEndLeavesNoSsh)
{
    const TSshClientSetup Setup(*Server);
    auto C = NewConnection(Setup, Server->KeyFile());
    ASSERT_TRUE(C->Connect()) << C->ConnectError() << "\n" << Server->Log();
    EXPECT_EQ(Databases(*C), TestServer::Shared().ClientColumn("SHOW DATABASES;"));
    // The settings still name the server as the person gave it.
    EXPECT_EQ(C->ServerOption()->DirectConnection()->Host, TestServer::Host());
    const pid_t Tunnel = TunnelOf(*C);
    EXPECT_EQ(SshChildren(), std::vector<pid_t>{Tunnel});

    C.reset();
    EXPECT_TRUE(SshChildren().empty());
    EXPECT_TRUE(Gone(Tunnel)); // ended and reaped
}

TEST_F(ThroughSsh, APassphraseComesFromTheAskPassProgram)
{
    const TSshClientSetup Setup(*Server);
    auto C = NewConnection(Setup, Server->LockedKeyFile());
    C->SshAskPass = AskPassScript(Setup.Directory(), TSshServer::kPassphrase);
    ASSERT_TRUE(C->Connect()) << C->ConnectError();
    EXPECT_FALSE(Databases(*C).empty());
}

struct RefusalCase {
    const char* Name;
    bool KnowsHostKey;
    int KeyChoice; // 0 the right key, 1 one the server does not know, 2 the locked one
    const char* SshSays;

    friend void PrintTo(const RefusalCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SshRefuses : public ThroughSsh, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SshRefuses, WithItsOwnWordsAndLeavesNoSsh)
{
    const TSshClientSetup Setup(*Server, GetParam().KnowsHostKey);
    const std::string Keys[] = {Server->KeyFile(), Server->OtherKeyFile(), Server->LockedKeyFile()};
    auto C = NewConnection(Setup, Keys[GetParam().KeyChoice]);
    EXPECT_FALSE(C->Connect());
    EXPECT_NE(C->ConnectError().find(GetParam().SshSays), std::string::npos) << C->ConnectError();
    EXPECT_NE(C->ConnectError().find("ssh said: "), std::string::npos) << C->ConnectError();
    EXPECT_TRUE(SshChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SshRefuses,
    testing::Values(RefusalCase{"AnUnknownHostKey", false, 0, "Host key verification failed"},
                    RefusalCase{"AKeyTheServerDoesNotKnow", true, 1, "Permission denied"},
                    // Batch mode: no program to ask for the passphrase.
                    RefusalCase{"APassphraseWithNoOneToAsk", true, 2, "Permission denied"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ThroughSsh, NoRouteToTheSshHostIsRefusedWithSshsWords)
{
    const TSshClientSetup Setup(*Server);
    auto C = NewConnection(Setup, Server->KeyFile());
    // A loopback port where nothing listens.
    C->ServerOption()->DirectConnection()->SshHost = "127.0.0.1:1";
    EXPECT_FALSE(C->Connect());
    EXPECT_NE(C->ConnectError().find("Connection refused"), std::string::npos) << C->ConnectError();
}

TEST_F(ThroughSsh, VerifyServerNamingAnotherHostIsRefusedBeforeSshStarts)
{
    const TSshClientSetup Setup(*Server);
    auto C = NewConnection(Setup, Server->KeyFile());
    TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
    Direct.Host = "db.internal";
    Direct.Encryption = meVerifyServer;
    EXPECT_FALSE(C->Connect());
    EXPECT_NE(C->ConnectError().find("through an SSH host is refused"), std::string::npos) << C->ConnectError();
    EXPECT_TRUE(SshChildren().empty());
}

TEST_F(ThroughSsh, ALostTunnelIsStartedAgainOnceByTheNextRequest)
{
    const TSshClientSetup Setup(*Server);
    auto C = NewConnection(Setup, Server->KeyFile());
    ASSERT_TRUE(C->Connect()) << C->ConnectError();
    const pid_t First = TunnelOf(*C);
    kill(First, SIGKILL);

    std::vector<TListingResult> Results;
    C->Requests().Start(TListingRequest::Databases(), C->LoginSettings(),
                        [&](TListingResult& Result) { Results.push_back(std::move(Result)); });
    AwaitIdle(C->Requests());
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Listed) << Results[0].Failure.Reason;
    EXPECT_TRUE(Results[0].Retried);
    const pid_t Second = TunnelOf(*C);
    EXPECT_NE(Second, First);
    EXPECT_EQ(SshChildren(), std::vector<pid_t>{Second}); // the first one reaped
}

// An "SSH host" that takes the connection and never says a word: ssh waits
// for its greeting for ever, until Cancel.
TEST_F(ThroughSsh, CancelEndsTheWaitForSshAndSshItself)
{
    const TSshClientSetup Setup(*Server);
    TListener Silent;
    auto C = NewConnection(Setup, Server->KeyFile());
    C->ServerOption()->DirectConnection()->SshHost = "127.0.0.1:" + std::to_string(Silent.Port());
    C->ServerOption()->DirectConnection()->TimeOut = 0; // no limit but Cancel
    std::vector<TListingResult> Results;
    TRequestRunner& Runner = C->Requests();
    Runner.Start(TListingRequest::Databases(), C->LoginSettings(),
                 [&](TListingResult& Result) { Results.push_back(std::move(Result)); });
    ASSERT_TRUE(Eventually([&] { return Silent.Accepted() > 0 && !SshChildren().empty(); }));
    EXPECT_EQ(Runner.Phase(), TRequestPhase::LoggingIn);
    const std::vector<pid_t> Waiting = SshChildren();

    Runner.Cancel();
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Cancelled);
    EXPECT_TRUE(Eventually([] { return SshChildren().empty(); }));
    EXPECT_TRUE(Eventually([&] { return Runner.Phase() == TRequestPhase::Idle; }));
    EXPECT_TRUE(Gone(Waiting.front()));
}

} // namespace
