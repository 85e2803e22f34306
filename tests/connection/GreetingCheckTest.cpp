// The look at a server's greeting before a login that must be encrypted:
// whatever the server sends, or fails to send, the check ends with a
// defined outcome, sends nothing, and can be cancelled while it waits.
#include "Listener.h"
#include "connection/GreetingCheck.h"
#include "connection/Interruption.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <ostream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The check for encryption "Required" on Host and Port.
String Check(unsigned Port, std::uint32_t TimeOut = 5, const String& Host = "127.0.0.1")
{
    TMySQLDirectConnect Direct;
    Direct.Encryption = meRequired;
    Direct.Host = Host;
    Direct.Port = Port;
    Direct.TimeOut = TimeOut;
    return GreetingRefusal(Direct);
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
        // Only the start of a packet longer than any greeting is read.
        GreetingCase{"LongerThanAnyGreeting", Length(0xffffff, 3, false) + Bytes({0}) + Greeting().substr(4) +
                                                  std::string(4096, 'x'),
                     false, 5, nullptr},
        GreetingCase{"Silence", "", false, 1, "sent no greeting within 1 second"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(GreetingCheck, SaysWhyWhereNoServerIsReachedOrThePortIsNone)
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
// timeout of its own, and the login is to go where the greeting was read.
TEST(GreetingCheck, GoesOnToTheNextAddressWhenOneDoesNotAnswer)
{
    int Connections = 0;
    const TListener Server([&](int Client) {
        ++Connections;
        Send(Client, Greeting(kOffersEncryption));
    });
    const TFullListener Silent("127.0.0.2", Server.Port());
    ASSERT_TRUE(Silent.Ready());
    TMySQLDirectConnect Direct;
    Direct.Encryption = meRequired;
    Direct.Host = "two-addresses.test";
    Direct.Port = Server.Port();
    Direct.TimeOut = 1;
    String Reached;
    EXPECT_EQ(GreetingRefusal(Direct, {"127.0.0.2", "127.0.0.1"}, &Reached), "");
    EXPECT_EQ(Reached, "127.0.0.1");
    EXPECT_EQ(Connections, 1);

    // With no address that answers, the reason says so.
    Reached.clear();
    EXPECT_TRUE(Says(GreetingRefusal(Direct, {"127.0.0.2"}, &Reached), "did not answer within 1 second"));
    EXPECT_EQ(Reached, "");
}

TEST(GreetingCheck, EndsAtOnceWhenItsRequestIsCancelled)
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

} // namespace
