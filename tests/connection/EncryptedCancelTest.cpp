// Cancel on an encrypted session's second request against a real server
// and the real client library: the library reads TLS records without the
// program's wait function, so only the session's socket, known since the
// login, can end that read.
#include "TestServer.h"
#include "connection/RequestRunner.h"
#include "mysql/mysql.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether a thread of this process other than the caller is blocked in a
// read or a poll: the request thread waiting for the server.
bool AThreadWaitsOnTheNetwork()
{
#if defined(__x86_64__)
    const std::string Self = std::to_string(syscall(SYS_gettid));
    for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (Task.path().filename() == Self)
            continue;
        std::ifstream In(Task.path() / "syscall");
        std::string Number;
        In >> Number;
        if (Number == "0" || Number == "7" || Number == "45" || Number == "47" || Number == "271")
            return true;
    }
    return false;
#else
    return true; // the phase alone tells, elsewhere
#endif
}

class EncryptedSession : public testing::Test {
protected:
    void TearDown() override
    {
        Connection.reset();
        FreeClientLibrary();
    }

    void Start()
    {
        Connection->Requests().Start(TListingRequest::Databases(), Connection->LoginSettings(),
                                     [this](TListingResult& Result) { Results.push_back(std::move(Result)); });
    }

    void AwaitIdle()
    {
        TRequestRunner& Runner = Connection->Requests();
        while (Runner.Busy()) {
            pollfd Ready{Runner.FinishedDescriptor(), POLLIN, 0};
            ASSERT_EQ(poll(&Ready, 1, -1), 1);
            Runner.DeliverFinished();
        }
    }

    std::unique_ptr<TMySQLConnection> Connection;
    std::vector<TListingResult> Results;
};

TEST_F(EncryptedSession, CancelEndsTheSecondRequestsReadAndTheNextRequestLogsInAgain)
{
    TestServer Server(TServerSetup{.Seed = false, .Tls = TServerTls::OwnCertificate});
    Connection = std::make_unique<TMySQLConnection>(nullptr);
    Connection->LibraryPath = TestServer::ClientLibraryDir();
    TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
    Direct.LibraryName = TestServer::ClientLibraryName();
    Direct.Host = TestServer::Host();
    Direct.Port = Server.Port();
    Direct.Encryption = meRequired; // encrypted, or no login at all
    Start();
    ASSERT_NO_FATAL_FAILURE(AwaitIdle());
    ASSERT_EQ(Results.at(0).Outcome, TRequestOutcome::Listed) << Results[0].Failure.Reason;

    // The second request waits for a server that has stopped answering; no
    // read timeout would end it.
    Server.Pause();
    Start();
    TRequestRunner& Runner = Connection->Requests();
    while (Runner.Phase() != TRequestPhase::Listing || !AThreadWaitsOnTheNetwork())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Runner.Cancel();
    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results[1].Outcome, TRequestOutcome::Cancelled);
    // The request thread lets go while the server is still stopped.
    while (Runner.Phase() != TRequestPhase::Idle)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(Connection->Connected());

    Server.Resume();
    Start();
    ASSERT_NO_FATAL_FAILURE(AwaitIdle());
    ASSERT_EQ(Results.size(), 3u);
    EXPECT_EQ(Results[2].Outcome, TRequestOutcome::Listed) << Results[2].Failure.Reason;
    EXPECT_TRUE(Results[2].LoggedIn);
}

} // namespace
