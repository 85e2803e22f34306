// The relay for a login that must be encrypted: whatever the server sends,
// or fails to send, its look at the greeting ends with a defined outcome,
// sends nothing, and can be cancelled while it waits; once it runs, only an
// SSL request and what follows it reach the server, from this process
// alone, until the relay is closed or the client goes.
#include "Listener.h"
#include "connection/EncryptionRelay.h"
#include "connection/Interruption.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Encryption "Required" for Host and Port.
struct TRequired {
    explicit TRequired(unsigned Port, std::uint32_t TimeOut = 5, const String& Host = "127.0.0.1")
    {
        Direct.Encryption = meRequired;
        Direct.Host = Host;
        Direct.Port = Port;
        Direct.TimeOut = TimeOut;
    }
    TMySQLDirectConnect Direct;
};

// The relay's look for encryption "Required" on Host and Port; the relay
// is closed at once.
String Check(unsigned Port, std::uint32_t TimeOut = 5, const String& Host = "127.0.0.1")
{
    TEncryptionRelay Relay;
    return Relay.Open(TRequired(Port, TimeOut, Host).Direct, TEndpoint{.Host = Host, .Port = Port, .Socket = {}});
}

// A client of the relay's socket, as the client library connects; -1 when
// it cannot connect.
int ConnectTo(const String& Path)
{
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Path.c_str(), sizeof Address.sun_path - 1);
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0)
        return Fd;
    close(Fd);
    return -1;
}

// Whether Fd's peer ends the connection within Ms milliseconds; what came
// before the end is dropped.
bool EndsWithin(int Fd, int Ms)
{
    char Buffer[4096];
    pollfd Ready{Fd, POLLIN, 0};
    while (poll(&Ready, 1, Ms) == 1)
        if (recv(Fd, Buffer, sizeof Buffer, 0) <= 0)
            return true;
    return false;
}

const char* const kNotSent = "; the login was not sent.";

testing::AssertionResult Says(const String& Reason, const std::string& Words)
{
    if (Reason.find(Words) != String::npos && Reason.ends_with(kNotSent))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the reason is \"" << Reason << "\"";
}

struct GreetingCase {
    const char* Name;
    std::string Sent;   // what the server sends at once
    bool Closes;        // and then closes; else it holds the connection open
    std::uint32_t TimeOut;
    const char* Words;  // what the reason says; null: none, the login goes on

    friend void PrintTo(const GreetingCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class Greetings : public testing::TestWithParam<GreetingCase> {};

TEST_P(Greetings, EndInADefinedOutcomeAndSendNothing)
{
    const GreetingCase& Case = GetParam();
    std::string Received;
    int Connections = 0;
    String Reason;
    {
        const TListener Server([&](int Client) {
            ++Connections;
            Send(Client, Case.Sent);
            if (Case.Closes)
                shutdown(Client, SHUT_WR);
            Received += Receive(Client, std::numeric_limits<std::size_t>::max());
        });
        Reason = Check(Server.Port(), Case.TimeOut);
    }
    if (Case.Words) {
        EXPECT_TRUE(Says(Reason, Case.Words));
    } else {
        EXPECT_EQ(Reason, "");
    }
    EXPECT_EQ(Connections, 1);
    EXPECT_EQ(Received, "");
}

std::string Protocol9()
{
    return Packet(0, Bytes({9}) + "3.23.58" + Bytes({0}) + "12345678" + Bytes({0}));
}

const char* const kUnreadable = "sent no greeting that the program can read";
const char* const kCut = "ended the connection before its greeting was complete";

INSTANTIATE_TEST_SUITE_P(
    Sent, Greetings,
    testing::Values(
        GreetingCase{"OffersEncryption", Greeting(kOffersEncryption), false, 5, nullptr},
        GreetingCase{"OffersNone", Greeting(kOffersNoEncryption), false, 5,
                     "offers no encryption, which encryption \u201CRequired\u201D asks for"},
        GreetingCase{"Protocol9", Protocol9(), false, 5, "offers no encryption"},
        GreetingCase{"AnError", Packet(0, Bytes({0xff, 0x10, 0x04}) + "Too many connections"), true, 5,
                     "refused the connection: 1040: Too many connections"},
        GreetingCase{"AnErrorWithoutItsCode", Packet(0, Bytes({0xff, 0x10})), true, 5, kUnreadable},
        GreetingCase{"Garbage", Packet(0, "HTTP/1.1 400 Bad Request\r\n\r\n"), true, 5, kUnreadable},
        GreetingCase{"NoEndToTheVersion", Packet(0, Bytes({10}) + std::string(200, 'v')), true, 5, kUnreadable},
        GreetingCase{"TooShortForTheFlags", Packet(0, Bytes({10}) + "5.5.5" + Bytes({0}) + "1234"), true, 5,
                     kUnreadable},
        GreetingCase{"AnEmptyPacket", Packet(0, ""), true, 5, kUnreadable},
        GreetingCase{"CutInTheHeader", Bytes({0x4a, 0}), true, 5, kCut},
        GreetingCase{"CutInThePayload", Greeting().substr(0, 30), true, 5, kCut},
        GreetingCase{"ClosedAtOnce", "", true, 5, kCut},
        // The relay passes a greeting on whole: one longer than any greeting is not read.
        GreetingCase{"LongerThanAnyGreeting", Length(0xffffff, 3, false) + Bytes({0}) + Greeting().substr(4) +
                                                  std::string(4096, 'x'),
                     false, 5, kUnreadable},
        GreetingCase{"Silence", "", false, 1, "sent no greeting within 1 second"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EncryptionRelay, SaysWhyWhereNoServerIsReachedOrThePortIsNone)
{
    unsigned Closed = 0;
    {
        const TListener Gone;
        Closed = Gone.Port();
    }
    EXPECT_TRUE(Says(Check(Closed), "could not be reached (Connection refused)"));
    EXPECT_TRUE(Says(Check(3306, 5, "no-such-host.invalid"),
                     "The host name \u201Cno-such-host.invalid\u201D could not be resolved"));

    // With port 0 the client library would choose the port itself.
    for (const unsigned Port : {0u, 65536u})
        EXPECT_TRUE(Says(Check(Port), "needs a port from 1 to 65535")) << Port;
}

// A listener on Address and Port whose accept queue is full: a new
// connection's handshake never completes, as at an address that drops
// packets.
class TFullListener {
public:
    TFullListener(const char* Address, unsigned Port)
    {
        sockaddr_in At{};
        At.sin_family = AF_INET;
        At.sin_port = htons(static_cast<std::uint16_t>(Port));
        inet_pton(AF_INET, Address, &At.sin_addr);
        const auto* Any = reinterpret_cast<const sockaddr*>(&At);
        FListening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        FQueued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        FReady = bind(FListening, Any, sizeof At) == 0 && listen(FListening, 0) == 0 &&
                 connect(FQueued, Any, sizeof At) == 0;
    }
    ~TFullListener()
    {
        close(FQueued);
        close(FListening);
    }
    TFullListener(const TFullListener&) = delete;
    TFullListener& operator=(const TFullListener&) = delete;
    bool Ready() const { return FReady; }

private:
    int FListening = -1;
    int FQueued = -1; // the one connection that fills the queue
    bool FReady = false;
};

// As the library does, each address is tried in turn with a connect
// timeout of its own, and the login goes over the connection whose
// greeting was read.
TEST(EncryptionRelay, GoesOnToTheNextAddressWhenOneDoesNotAnswer)
{
    int Connections = 0;
    const TListener Server([&](int Client) {
        ++Connections;
        Send(Client, Greeting(kOffersEncryption));
    });
    const TFullListener Silent("127.0.0.2", Server.Port());
    ASSERT_TRUE(Silent.Ready());
    const TRequired Settings(Server.Port(), 1, "two-addresses.test");
    const TMySQLDirectConnect& Direct = Settings.Direct;
    TEncryptionRelay Relay;
    EXPECT_EQ(Relay.Open(Direct, std::vector<String>{"127.0.0.2", "127.0.0.1"}), "");
    const int Client = ConnectTo(Relay.SocketPath());
    EXPECT_EQ(Receive(Client, Greeting().size()), Greeting(kOffersEncryption));
    close(Client);
    Relay.Close();
    EXPECT_EQ(Connections, 1);

    // With no address that answers, the reason says so.
    EXPECT_TRUE(Says(Relay.Open(Direct, std::vector<String>{"127.0.0.2"}), "did not answer within 1 second"));
    EXPECT_EQ(Relay.SocketPath(), "");
}

TEST(EncryptionRelay, EndsAtOnceWhenItsRequestIsCancelled)
{
    const TListener Silent;
    TInterruption Interruption;
    Interruption.Begin();
    std::thread Canceller([&Interruption] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Interruption.Cancel();
    });
    const auto Start = std::chrono::steady_clock::now();
    String Reason;
    {
        const TRunningRequest Running(Interruption);
        Reason = Check(Silent.Port(), 30);
    }
    Canceller.join();
    EXPECT_EQ(Reason, "The login was cancelled before it was sent.");
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10)); // far from the 30 s timeout
}

// The first packet of a client that logs in; its password's bytes are
// "s3cret".
std::string LoginPacket()
{
    return Packet(1, Length(0x000aa285, 4, false) + Length(1 << 24, 4, false) + Bytes({45}) + std::string(23, '\0') +
                         "root" + Bytes({0, 6}) + "s3cret");
}

std::string SslRequest(std::uint32_t Flags = 0x000aaa85)
{
    return Packet(1, Length(Flags, 4, false) + Length(1 << 24, 4, false) + Bytes({45}) + std::string(23, '\0'));
}

const std::string kClientHello = Bytes({0x16, 3, 1, 0, 5}) + "hello";
const std::string kServerHello = Bytes({0x16, 3, 3, 0, 5}) + "there";

struct RelayCase {
    const char* Name;
    std::string ClientSends; // after the greeting
    std::string Passed;      // what reaches the server of it
    const char* Refused;     // in the relay's refusal; null: it passes everything on

    friend void PrintTo(const RelayCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class FirstPackets : public testing::TestWithParam<RelayCase> {};

// The greeting reaches the client as the server sent it; of the client's
// bytes only an SSL request and the TLS after it reach the server, and the
// server's answer comes back; anything else ends both connections.
TEST_P(FirstPackets, PassOnlyAnSslRequestAndWhatFollowsIt)
{
    const RelayCase& Case = GetParam();
    std::string Received;
    TEncryptionRelay Relay;
    std::string Answer;
    {
        const TListener Server([&](int Client) {
            Send(Client, Greeting(kOffersEncryption));
            // All the server gets, up to the end of a refused connection.
            Received = Receive(Client, Case.Refused ? std::numeric_limits<std::size_t>::max() : Case.Passed.size());
            Send(Client, kServerHello);
        });
        ASSERT_EQ(Relay.Open(TRequired(Server.Port()).Direct, TEndpoint{"127.0.0.1", Server.Port(), {}}), "");
        const int Client = ConnectTo(Relay.SocketPath());
        ASSERT_GE(Client, 0);
        EXPECT_EQ(Receive(Client, Greeting().size()), Greeting(kOffersEncryption));
        Send(Client, Case.ClientSends);
        Answer = Receive(Client, kServerHello.size());
        close(Client);
        Relay.Close();
    }
    EXPECT_EQ(Received, Case.Passed);
    EXPECT_EQ(Answer, Case.Refused ? "" : kServerHello);
    if (Case.Refused) {
        EXPECT_NE(Relay.Refusal().find(Case.Refused), String::npos) << Relay.Refusal();
    } else {
        EXPECT_EQ(Relay.Refusal(), "");
    }
}

const char* const kUnencrypted = "would have sent the login unencrypted to the server at \u201C127.0.0.1\u201D";

INSTANTIATE_TEST_SUITE_P(
    Sent, FirstPackets,
    testing::Values(RelayCase{"SslRequestAndTls", SslRequest() + kClientHello, SslRequest() + kClientHello, nullptr},
                    RelayCase{"ALogin", LoginPacket(), "", kUnencrypted},
                    RelayCase{"AShortPacketWithoutSsl", SslRequest(0x000aa285), "", kUnencrypted},
                    RelayCase{"AnSslRequestThenALogin", SslRequest() + LoginPacket(), SslRequest(),
                              "sent no TLS handshake"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One connection, from this process: another process's is closed at once,
// and once the relay has its client no other can reach it. The socket lives
// in a folder of the person's alone, removed with the relay.
TEST(EncryptionRelay, TakesOneConnectionFromThisProcessInAPrivateFolder)
{
    const TListener Server([](int Client) { Send(Client, Greeting(kOffersEncryption)); });
    TEncryptionRelay Relay;
    ASSERT_EQ(Relay.Open(TRequired(Server.Port()).Direct, TEndpoint{"127.0.0.1", Server.Port(), {}}), "");
    const String Path = Relay.SocketPath();
    const String Folder = Path.substr(0, Path.rfind('/'));
    struct stat Status {};
    ASSERT_EQ(stat(Folder.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0700u);

    // The child only makes system calls: it reports whether its connection
    // ended at once without a byte.
    const pid_t Child = fork();
    if (Child == 0) {
        const int Fd = ConnectTo(Path);
        char Byte = 0;
        pollfd Ready{Fd, POLLIN, 0};
        _exit(Fd >= 0 && poll(&Ready, 1, 5000) == 1 && recv(Fd, &Byte, 1, 0) == 0 ? 0 : 1);
    }
    int Status2 = -1;
    ASSERT_EQ(waitpid(Child, &Status2, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status2) && WEXITSTATUS(Status2) == 0) << "another process was served";

    const int Own = ConnectTo(Path);
    EXPECT_EQ(Receive(Own, Greeting().size()), Greeting(kOffersEncryption));
    EXPECT_EQ(ConnectTo(Path), -1);
    close(Own);
    Relay.Close();
    EXPECT_NE(stat(Folder.c_str(), &Status), 0);
}

// The relay ends with the session (Close) and with its client: a
// cancelled request shuts the client library's socket down. Either way the
// server's connection ends then too.
TEST(EncryptionRelay, EndsWhenClosedAndWhenItsClientGoes)
{
    for (const bool ClientGoes : {false, true}) {
        bool Ended = false;
        TEncryptionRelay Relay;
        {
            const TListener Server([&Ended](int Client) {
                Send(Client, Greeting(kOffersEncryption));
                Ended = EndsWithin(Client, 5000);
            });
            ASSERT_EQ(Relay.Open(TRequired(Server.Port()).Direct, TEndpoint{"127.0.0.1", Server.Port(), {}}), "");
            const int Client = ConnectTo(Relay.SocketPath());
            EXPECT_EQ(Receive(Client, Greeting().size()), Greeting(kOffersEncryption));
            Send(Client, SslRequest());
            if (ClientGoes)
                shutdown(Client, SHUT_RDWR);
            else
                Relay.Close();
            EXPECT_TRUE(EndsWithin(Client, 5000));
            close(Client);
        } // the server's answer has returned
        EXPECT_TRUE(Ended) << (ClientGoes ? "the client went" : "the relay was closed");
    }
}

} // namespace
