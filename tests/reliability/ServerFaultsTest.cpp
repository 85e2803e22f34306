// Servers that misbehave, with the real client library: a host that accepts
// and never answers, one that breaks off the encrypted handshake, a server
// restarted under an open connection, and one that stops while the window
// browses.
#include "Listener.h"
#include "RealClient.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <sys/socket.h>

namespace {

// The client's SSL request packet and the first TLS record header after it.
constexpr std::size_t kSslRequestAndHello = 4 + 32 + 5;

void CloseDuringTheHandshake(int Client)
{
    Send(Client, Greeting());
    Receive(Client, kSslRequestAndHello);
    shutdown(Client, SHUT_RDWR);
}

// A TLS 1.2 handshake message of Type.
std::string Handshake(int Type, const std::string& Body)
{
    return Bytes({Type}) + Length(Body.size(), 3, true) + Body;
}

// Answers the client's hello with a server hello and a certificate that is
// no DER at all.
void PresentAGarbageCertificate(int Client)
{
    Send(Client, Greeting());
    Receive(Client, kSslRequestAndHello);
    // TLS 1.2, no session, ECDHE-RSA-AES128-GCM-SHA256, no compression, and
    // the empty renegotiation_info extension that clients insist on.
    const std::string Hello =
        Bytes({3, 3}) + std::string(32, '\x42') + Bytes({0, 0xc0, 0x2f, 0}) + Bytes({0, 5, 0xff, 0x01, 0, 1, 0});
    const std::string Garbage(300, '\xa5');
    const std::string Certificates = Length(Garbage.size() + 3, 3, true) + Length(Garbage.size(), 3, true) + Garbage;
    const std::string Messages = Handshake(2, Hello) + Handshake(11, Certificates) + Handshake(14, "");
    Send(Client, Bytes({22, 3, 3}) + Length(Messages.size(), 2, true) + Messages);
    Receive(Client, 1); // the client's alert
    shutdown(Client, SHUT_RDWR);
}

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

TEST(ServerFaults, AHostThatNeverAnswersFailsWithinTheTimeout)
{
    TListener Host;
    auto C = NewConnection(Host.Port());
    C->ServerOption()->DirectConnection()->TimeOut = 1;

    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(C->Connect());
    EXPECT_LT(SecondsSince(Start), 1.0 + 1.0);
    EXPECT_FALSE(C->Connected());
    EXPECT_EQ(Host.Accepted(), 1); // it did get through to the host
}

TEST(ServerFaults, AnEncryptedHandshakeThatBreaksOffRefusesTheLoginWithAReason)
{
    const std::pair<const char*, TListener::TAnswer> Faults[] = {
        {"closed during the handshake", CloseDuringTheHandshake},
        {"a certificate that is garbage", PresentAGarbageCertificate},
    };
    for (const auto& [Name, Answer] : Faults)
        for (const TMySQLEncryption Mode : {mePreferred, meRequired, meVerifyServer}) {
            SCOPED_TRACE(std::string(Name) + ", mode " + std::to_string(Mode));
            TListener Server(Answer);
            auto C = NewConnection(Server.Port());
            TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
            Direct.TimeOut = 2;
            Direct.Encryption = Mode;
            EXPECT_FALSE(C->Connect());
            EXPECT_FALSE(C->Connected());
            // The library's error for a failed encryption, in its words.
            EXPECT_TRUE(C->ConnectError().starts_with("2026: ")) << C->ConnectError();
            // One connection in every mode: Required's look at the greeting is the login's.
            EXPECT_EQ(Server.Accepted(), 1);
        }
}

// The client library reconnects only when asked to (MYSQL_OPT_RECONNECT,
// off by default), and the component never asks: a connection cut by a
// restart fails the next listing, which says why and ends the session; the
// listings after it send nothing until Connect logs in again.
TEST(ServerFaults, AServerRestartedUnderTheConnectionEndsTheSessionUntilItLogsInAgain)
{
    TestServer Private(false);
    auto C = NewConnection(Private.Port());
    ASSERT_TRUE(C->Connect());
    TStringList Before;
    C->ListDatabases(&Before);
    ASSERT_GT(Before.Count(), 0);

    Private.Stop();
    Private.Start();
    ASSERT_EQ(Private.ClientColumn("SHOW DATABASES;"), Before.Items()); // the server is back

    TStringList List;
    List.Add("kept");
    C->ListDatabases(&List);
    EXPECT_FALSE(C->Connected());
    const TFailure Lost = C->ListError();
    EXPECT_GE(Lost.Number, 2000u) << Lost.Reason; // the client library's: the connection is gone
    EXPECT_EQ(Lost.Reason.rfind(std::to_string(Lost.Number) + ": ", 0), 0u) << Lost.Reason;
    C->ListTables("mysql", &List);
    C->ListColumns("mysql", "user", &List);
    C->ListIndexes("mysql", "user", &List);
    EXPECT_EQ(List.Items(), Lines{"kept"});
    EXPECT_EQ(C->ListError().Reason, "Not connected.");

    ASSERT_TRUE(C->Connect());
    C->ListDatabases(&List);
    EXPECT_EQ(List.Count(), 1 + Before.Count());
}

// With the server gone for good, each press tries to log in again once, asks
// for the login with the reason, and changes nothing while the dialog is
// cancelled; "list tables" empties its list, as a failed listing does.
TEST(ServerFaults, AServerThatStopsKeepsTheDatabasesAndEmptiesTheTables)
{
    TestServer Private(false);
    auto W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Private.Port();
    W->Button1->Click();
    AwaitRequests(*W);
    const Lines Databases = ItemsOf(*W->ListBox1);
    ASSERT_TRUE(Select(*W->ListBox1, "mysql"));
    W->Button2->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox2, "user"));
    W->Button3->Click();
    AwaitRequests(*W);
    const Lines Columns = ItemsOf(*W->ListBox3);
    ASSERT_FALSE(Columns.empty());

    Private.Stop();
    std::vector<String> Reasons;
    W->LoginPrompt = [&Reasons](TLoginDetails& Details) {
        Reasons.push_back(Details.FailureReason);
        return false;
    };
    W->Button1->Click(); // "list database" keeps what ListBox1 holds
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), Databases);
    W->Button2->Click(); // "list tables" ends with ListBox2 empty
    AwaitRequests(*W);
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());
    W->Button3->Click(); // no table is selected any more: nothing changes
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox3), Columns);
    EXPECT_FALSE(W->MySQLConnection1->Connected());
    // "list database" asked once its new login failed, "list tables" before it tried again.
    ASSERT_EQ(Reasons.size(), 2u);
    for (const String& Reason : Reasons)
        EXPECT_EQ(Reason.rfind("2002: ", 0), 0u) << Reason; // nothing listens on the port
}

} // namespace
