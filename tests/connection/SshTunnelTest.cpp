// Servers behind an SSH host, against a real sshd of the test's own with the
// shared test server behind it, the system's ssh and the real client
// library: logins and listings through the tunnel, ssh's own words for its
// refusals, Cancel while ssh waits, and no ssh process left behind; the
// forward private to this user, and, where it is a port on 127.0.0.1, never
// one that another process took first.
#include "Listener.h"
#include "SshServer.h"
#include "TestServer.h"
#include "connection/RequestRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <ostream>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

namespace fs = std::filesystem;

// The arguments that process Pid was started with.
std::vector<std::string> CommandLine(pid_t Pid)
{
    std::ifstream File("/proc/" + std::to_string(Pid) + "/cmdline");
    std::vector<std::string> Arguments;
    for (std::string Argument; std::getline(File, Argument, '\0');)
        Arguments.push_back(Argument);
    return Arguments;
}

// Every process on the machine whose command line names Text, whoever its
// parent is now: an ssh that detached itself from this process too.
std::vector<pid_t> ProcessesNaming(const std::string& Text)
{
    std::vector<pid_t> Found;
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator("/proc", Error)) {
        const std::string Name = Entry.path().filename().string();
        if (Name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t Pid = std::stoi(Name);
        for (const std::string& Argument : CommandLine(Pid))
            if (Pid != getpid() && Argument.find(Text) != std::string::npos) {
                Found.push_back(Pid);
                break;
            }
    }
    return Found;
}

// A folder of the test's own as the person's runtime folder, where the
// tunnel makes its private folder, for as long as it lives.
class TRuntimeFolder {
public:
    TRuntimeFolder() : FPath((fs::temp_directory_path() / "catalogue-run.XXXXXX").string())
    {
        if (!mkdtemp(FPath.data()))
            FPath.clear();
        const char* Old = std::getenv("XDG_RUNTIME_DIR");
        FHadOld = Old != nullptr;
        FOld = Old ? Old : "";
        setenv("XDG_RUNTIME_DIR", FPath.c_str(), 1);
    }
    ~TRuntimeFolder()
    {
        if (FHadOld)
            setenv("XDG_RUNTIME_DIR", FOld.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code Ignored;
        fs::remove_all(FPath, Ignored);
    }
    TRuntimeFolder(const TRuntimeFolder&) = delete;
    TRuntimeFolder& operator=(const TRuntimeFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // What the tunnels have left in it.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> Names;
        std::error_code Error;
        for (const fs::directory_entry& Entry : fs::directory_iterator(FPath, Error))
            Names.push_back(Entry.path().filename().string());
        return Names;
    }

private:
    std::string FPath;
    std::string FOld;
    bool FHadOld = false;
};

// Whether a process of the user nobody can connect to the Unix socket at
// Path: a child that drops to that user, connects and says so by its exit
// status (0 connected, else the errno of the failure).
int ConnectAsNobody(const std::string& Path)
{
    const passwd* Nobody = getpwnam("nobody");
    if (!Nobody)
        return -1;
    const uid_t Uid = Nobody->pw_uid;
    const gid_t Gid = Nobody->pw_gid;
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    Path.copy(Address.sun_path, sizeof Address.sun_path - 1);
    const pid_t Child = fork();
    if (Child == 0) {
        // Only calls that are safe after a fork from a process with threads.
        if (setgroups(0, nullptr) != 0 || setgid(Gid) != 0 || setuid(Uid) != 0)
            _exit(255);
        const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
        _exit(connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 ? 0 : errno);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

// Another process of this machine that watches the process list: it takes
// the port in each ssh's forward ("-L 127.0.0.1:PORT:...") as soon as that
// ssh appears, before ssh has logged in to bind it, and counts the
// connections that come to it.
class TPortSquatter {
public:
    TPortSquatter() : FThread([this] { Watch(); }) {}
    ~TPortSquatter()
    {
        FStop = true;
        FThread.join();
        for (const int Socket : FSockets)
            close(Socket);
    }
    TPortSquatter(const TPortSquatter&) = delete;
    TPortSquatter& operator=(const TPortSquatter&) = delete;

    int Taken() const { return FTaken; }
    int Accepted() const { return FAccepted; }

private:
    static unsigned ForwardPort(pid_t Pid)
    {
        const std::vector<std::string> Arguments = CommandLine(Pid);
        const std::string Prefix = "127.0.0.1:";
        for (std::size_t I = 0; I + 1 < Arguments.size(); ++I)
            if (Arguments[I] == "-L" && Arguments[I + 1].rfind(Prefix, 0) == 0)
                return static_cast<unsigned>(std::stoul(Arguments[I + 1].substr(Prefix.size())));
        return 0;
    }

    void Take(unsigned Port)
    {
        const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Address.sin_port = htons(static_cast<std::uint16_t>(Port));
        if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || listen(Socket, 8) != 0) {
            close(Socket);
            return;
        }
        FSockets.push_back(Socket);
        ++FTaken;
    }

    void Watch()
    {
        std::set<pid_t> Seen;
        while (!FStop) {
            for (const pid_t Pid : SshChildren())
                if (const unsigned Port = ForwardPort(Pid); Port != 0 && Seen.insert(Pid).second)
                    Take(Port);
            for (const int Socket : FSockets)
                if (const int Client = accept(Socket, nullptr, nullptr); Client >= 0) {
                    ++FAccepted;
                    close(Client);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<int> FSockets; // the thread's only, until it is joined
    std::atomic<bool> FStop = false;
    std::atomic<int> FTaken = 0;
    std::atomic<int> FAccepted = 0;
    std::thread FThread;
};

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

    static std::string SocketOf(TMySQLConnection& C)
    {
        std::string Path;
        C.Requests().Call([&](TSession& Session) { Path = Session.TunnelSocket(); });
        return Path;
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
    const TRuntimeFolder Runtime;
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
    EXPECT_EQ(Runtime.Entries(), Lines{}); // the socket's folder removed
}

// A common setting that makes the first ssh to a host a master, which
// detaches and holds the forward after that ssh and the program have ended.
TEST_F(ThroughSsh, ConnectionSharingInThePersonsConfigurationIsNotUsed)
{
    const TRuntimeFolder Masters;
    const TSshClientSetup Setup(*Server, true,
                                "ControlMaster auto\nControlPersist yes\nControlPath " + Masters.Path() + "/%C\n");
    auto C = NewConnection(Setup, Server->KeyFile());
    // Where ssh became a master its forward is the master's, and the ssh
    // that the tunnel waits for has ended: the tunnel failed.
    const bool Connected = C->Connect();
    EXPECT_TRUE(Connected) << C->ConnectError();
    if (Connected) {
        EXPECT_FALSE(Databases(*C).empty());
    }
    C.reset();

    const std::vector<pid_t> Left = ProcessesNaming(Setup.Directory());
    EXPECT_EQ(Left, std::vector<pid_t>{});
    for (const pid_t Pid : Left)
        kill(Pid, SIGTERM);
}

TEST_F(ThroughSsh, TheForwardIsASocketThatNoOtherUserCanReach)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user takes root";
    const TSshClientSetup Setup(*Server);
    const TRuntimeFolder Runtime;
    auto C = NewConnection(Setup, Server->KeyFile());
    ASSERT_TRUE(C->Connect()) << C->ConnectError();
    const std::string Socket = SocketOf(*C);
    ASSERT_FALSE(Socket.empty()); // not a port on 127.0.0.1
    struct stat Folder {};
    ASSERT_EQ(stat(fs::path(Socket).parent_path().c_str(), &Folder), 0);
    EXPECT_EQ(Folder.st_mode & 07777, 0700u);
    EXPECT_EQ(Folder.st_uid, geteuid());
    EXPECT_EQ(ConnectAsNobody(Socket), EACCES);
    EXPECT_FALSE(Databases(*C).empty());
}

TEST_F(ThroughSsh, ARefusedLoginEndsSshAndRemovesTheSocketsFolder)
{
    const TSshClientSetup Setup(*Server);
    const TRuntimeFolder Runtime;
    auto C = NewConnection(Setup, Server->KeyFile());
    C->ServerOption()->DirectConnection()->UserPassword = "not root's password";
    EXPECT_FALSE(C->Connect());
    EXPECT_NE(C->ConnectError().find("Access denied"), std::string::npos) << C->ConnectError();
    EXPECT_EQ(SshChildren(), std::vector<pid_t>{});
    EXPECT_EQ(Runtime.Entries(), Lines{});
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

// A server that refuses unencrypted logins over TCP, as the tunnel's far
// end is: a session through the tunnel must be encrypted all the way.
class ThroughSshToTls : public ThroughSsh {
protected:
    static void SetUpTestSuite()
    {
        ThroughSsh::SetUpTestSuite();
        Tls = new TestServer(TServerSetup{.Seed = false, .Socket = {}, .Tls = TServerTls::OwnCertificate,
                                          .RequireSecureTransport = true, .Ed25519 = false});
    }
    static void TearDownTestSuite()
    {
        delete Tls;
        Tls = nullptr;
        ThroughSsh::TearDownTestSuite();
    }

    std::unique_ptr<TMySQLConnection> NewTlsConnection(const TSshClientSetup& Setup, TMySQLEncryption Mode)
    {
        auto C = NewConnection(Setup, Server->KeyFile());
        TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
        Direct.Port = Tls->Port();
        Direct.Encryption = Mode;
        Direct.SslCA = Tls->CaFile();
        return C;
    }

    static TestServer* Tls;
};

TestServer* ThroughSshToTls::Tls = nullptr;

// Which end each mode's tunnel has: the private socket, or a port on
// 127.0.0.1 where the session cannot go through a socket.
TEST_F(ThroughSshToTls, EachModeEncryptsThroughTheTunnelsEndItNeeds)
{
    const TSshClientSetup Setup(*Server);
    const struct {
        TMySQLEncryption Mode;
        bool OverTcp;
    } Cases[] = {{mePreferred, false}, {meRequired, false}, {meVerifyServer, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(EncryptionModeName(Case.Mode));
        auto C = NewTlsConnection(Setup, Case.Mode);
        ASSERT_TRUE(C->Connect()) << C->ConnectError();
        EXPECT_FALSE(Databases(*C).empty());
        unsigned Port = 0;
        C->Requests().Call([&](TSession& Session) { Port = Session.TunnelPort(); });
        EXPECT_EQ(Port != 0, Case.OverTcp);
        EXPECT_EQ(SocketOf(*C).empty(), Case.OverTcp);
    }
}

// On the TCP path another process may take the forward's port before ssh
// binds it: the login never goes there, and ends with ssh's words.
TEST_F(ThroughSshToTls, APortTakenBeforeSshNeverGetsTheLogin)
{
    const TSshClientSetup Setup(*Server);
    auto C = NewTlsConnection(Setup, meVerifyServer);
    C->ServerOption()->DirectConnection()->TimeOut = 10;
    bool Connected = false;
    int Taken = 0, Accepted = 0;
    {
        const TPortSquatter Squatter;
        Connected = C->Connect();
        Taken = Squatter.Taken();
        Accepted = Squatter.Accepted();
    }
    ASSERT_GT(Taken, 0) << "no port was taken before ssh bound it";
    EXPECT_EQ(Accepted, 0);
    // Where the squatter was quicker every time, the tries run out.
    if (!Connected) {
        EXPECT_NE(C->ConnectError().find("Address already in use"), std::string::npos) << C->ConnectError();
        EXPECT_EQ(SshChildren(), std::vector<pid_t>{});
    }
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
