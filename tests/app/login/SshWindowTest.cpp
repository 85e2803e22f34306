// The window with a server behind an SSH host, as a person uses it: a real
// sshd of the test's own, the shared test server behind it, the system's ssh.
// And a login through the shared server's local socket file.
#include "FaultProxy.h"
#include "SshServer.h"
#include "TestServer.h"
#include "connection/RequestRunner.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

// Runs the event loop until Condition holds; false if it does not within a minute.
template <class TCondition>
bool EventuallyInWindow(TCondition Condition)
{
    const QDeadlineTimer Deadline(std::chrono::minutes(1));
    while (!Condition() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Condition();
}

TEST(SshWindow, ATunnelKilledDuringAListingIsReplacedAndTheWindowsEndLeavesNoSsh)
{
    const TestServer& Server = TestServer::Shared();
    const Lines Expected = Server.ClientColumn("SHOW DATABASES;");
    const TSshServer Ssh;
    const TSshClientSetup Setup(Ssh);
    // Between the SSH host and the server, bytes go slowly, so that a
    // listing is under way long enough to lose its tunnel.
    const TFaultProxy Slow(Server.Port(), {}, TDelay{.PieceBytes = 64, .PauseMs = 10});
    int Asked = 0;
    auto W = NewWindow();
    W->LoginPrompt = [&](TLoginDetails& Details) {
        ++Asked;
        Details.Host = TestServer::Host();
        Details.Port = Slow.Port();
        Details.User = "root";
        Details.SshHost = Setup.SshHost();
        Details.SshKeyFile = Ssh.KeyFile();
        return true;
    };
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_EQ(ItemsOf(*W->ListBox1), Expected) << W->MySQLConnection1->ConnectError();
    const std::vector<pid_t> First = SshChildren();
    ASSERT_EQ(First.size(), 1u);

    W->ListBox1->Clear(); // a press adds to the list
    W->Button1->Click();
    ASSERT_TRUE(EventuallyInWindow([&] {
        return W->MySQLConnection1->Requests().Phase() == TRequestPhase::Listing;
    }));
    kill(First.front(), SIGKILL);
    AwaitRequests(*W);
    // The lost session is opened again through a new tunnel, without asking;
    // the next press lists through it.
    W->ListBox1->Clear();
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), Expected);
    EXPECT_EQ(Asked, 1);
    const std::vector<pid_t> Second = SshChildren();
    ASSERT_EQ(Second.size(), 1u);
    EXPECT_NE(Second.front(), First.front());

    W.reset();
    EXPECT_TRUE(SshChildren().empty());
}

TEST(SshWindow, TheNextLoginDialogShowsSshsOwnWords)
{
    const TSshServer Ssh;
    const TSshClientSetup Setup(Ssh, /*KnowsHostKey=*/false);
    auto W = LoggingInAs({.Host = TestServer::Host(), .Port = TestServer::Shared().Port(), .User = "root",
                          .Password = "", .LastAttemptFailed = false, .SshHost = Setup.SshHost(),
                          .SshKeyFile = Ssh.KeyFile()});
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
    TLoginDetails Shown;
    W->LoginPrompt = [&](TLoginDetails& Details) {
        Shown = Details;
        return false;
    };
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(Shown.LastAttemptFailed);
    EXPECT_NE(Shown.FailureReason.find("Host key verification failed"), std::string::npos) << Shown.FailureReason;
    // The SSH settings come back to the dialog as they were given.
    EXPECT_EQ(Shown.SshHost, Setup.SshHost());
    EXPECT_EQ(Shown.SshKeyFile, Ssh.KeyFile());
    EXPECT_TRUE(SshChildren().empty());
}

// -S: the socket file of the shared server, which is not the client
// library's default; port 1 has no server, so only the socket can answer.
TEST(SocketWindow, ALoginThroughTheSocketFileListsTheDatabases)
{
    const TestServer& Server = TestServer::Shared();
    std::string Socket;
    std::getline(std::ifstream(Server.Directory() + "/socket"), Socket);
    ASSERT_FALSE(Socket.empty());
    auto W = LoggingInAs({.Host = "localhost", .Port = 1, .User = "root", .Password = "", .LastAttemptFailed = false,
                          .Socket = Socket});
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), Server.ClientColumnAs({"--socket=" + Socket, "--user=root"}, "SHOW DATABASES;"))
        << W->MySQLConnection1->ConnectError();
    EXPECT_FALSE(ItemsOf(*W->ListBox1).empty());
}

} // namespace
