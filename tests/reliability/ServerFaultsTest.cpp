// Servers that misbehave, with the real client library: a host that accepts
// and never answers, a server restarted under an open connection, and one
// that stops while the window browses.
#include "RealClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listener on a free loopback port that accepts connections and never
// sends a byte; it holds them open until it is destroyed.
class TSilentListener {
public:
    TSilentListener() : FSocket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Address;
        auto* Raw = reinterpret_cast<sockaddr*>(&Address);
        if (FSocket < 0 || bind(FSocket, Raw, Size) != 0 || listen(FSocket, 4) != 0 ||
            getsockname(FSocket, Raw, &Size) != 0)
            throw std::runtime_error("cannot listen on the loopback address");
        FPort = ntohs(Address.sin_port);
        FThread = std::thread([this] { AcceptUntilStopped(); });
    }
    ~TSilentListener()
    {
        FStop = true;
        FThread.join();
        for (int Client : FClients)
            close(Client);
        close(FSocket);
    }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;

    unsigned Port() const { return FPort; }
    int Accepted() const { return FAccepted; }

private:
    void AcceptUntilStopped()
    {
        while (!FStop) {
            pollfd Ready{FSocket, POLLIN, 0};
            if (poll(&Ready, 1, 50) == 1 && (Ready.revents & POLLIN)) {
                const int Client = accept(FSocket, nullptr, nullptr);
                if (Client >= 0) {
                    FClients.push_back(Client);
                    ++FAccepted;
                }
            }
        }
    }

    int FSocket;
    unsigned FPort = 0;
    std::thread FThread;
    std::atomic<bool> FStop = false;
    std::atomic<int> FAccepted = 0;
    std::vector<int> FClients; // touched by the thread only, until it is joined
};

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

TEST(ServerFaults, AHostThatNeverAnswersFailsWithinTheTimeout)
{
    TSilentListener Host;
    auto C = NewConnection(Host.Port());
    C->ServerOption()->DirectConnection()->TimeOut = 1;

    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(C->Connect());
    EXPECT_LT(SecondsSince(Start), 1.0 + 1.0);
    EXPECT_FALSE(C->Connected());
    EXPECT_EQ(Host.Accepted(), 1); // it did get through to the host
}

// The client library reconnects only when asked to (MYSQL_OPT_RECONNECT,
// off by default), and the program never asks: a connection cut by a
// restart stays cut, so every listing after it fails quietly.
TEST(ServerFaults, AServerRestartedUnderTheConnectionListsNothingMore)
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
    for (int Round = 0; Round < 2; ++Round) {
        C->ListDatabases(&List);
        C->ListTables("mysql", &List);
        C->ListColumns("mysql", "user", &List);
        C->ListIndexes("mysql", "user", &List);
    }
    EXPECT_EQ(List.Items(), Lines{"kept"});
    EXPECT_TRUE(C->Connected());
}

TEST(ServerFaults, AServerThatStopsKeepsTheDatabasesAndEmptiesTheTables)
{
    TestServer Private(false);
    auto W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Private.Port();
    W->Button1->Click();
    const Lines Databases = ItemsOf(*W->ListBox1);
    ASSERT_TRUE(Select(*W->ListBox1, "mysql"));
    W->Button2->Click();
    ASSERT_TRUE(Select(*W->ListBox2, "user"));
    W->Button3->Click();
    const Lines Columns = ItemsOf(*W->ListBox3);
    ASSERT_FALSE(Columns.empty());

    Private.Stop();
    W->Button1->Click(); // "list database" keeps what ListBox1 holds
    EXPECT_EQ(ItemsOf(*W->ListBox1), Databases);
    W->Button2->Click(); // "list tables" clears ListBox2, which ends empty
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());
    W->Button3->Click(); // no table is selected any more: nothing changes
    EXPECT_EQ(ItemsOf(*W->ListBox3), Columns);
    EXPECT_TRUE(W->MySQLConnection1->Connected());
}

} // namespace
