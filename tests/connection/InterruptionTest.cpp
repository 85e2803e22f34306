// Cancel over real sockets, in each order that a session's thread and its
// owner can meet: the socket that a request waits on is shut down exactly
// when a request runs that has not passed its last wait, and never a socket
// that merely took the same number.
#include "connection/Interruption.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>
#include <utility>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected pair of sockets: the session's end and the server's.
struct TPair {
    TPair()
    {
        int Ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Ends) == 0) {
            Session = Ends[0];
            Server = Ends[1];
        }
    }
    ~TPair() { Close(); }
    TPair(const TPair&) = delete;
    TPair& operator=(const TPair&) = delete;
    void Close()
    {
        for (int* End : {&Session, &Server})
            if (*End >= 0)
                close(std::exchange(*End, -1));
    }

    int Session = -1;
    int Server = -1;
};

// Whether End was shut down: a read sees the end at once rather than
// nothing to read yet.
bool ShutDown(int End)
{
    char Byte;
    return recv(End, &Byte, 1, MSG_DONTWAIT) == 0;
}

struct TOrderCase {
    const char* Name;
    // What happens to Interruption and the session's socket; may close the
    // pair and open another in Now, at the same number.
    std::function<void(TInterruption& Interruption, TPair& First, TPair& Now)> Steps;
    bool FirstShut; // the socket that was watched
    bool NowShut;   // the socket at that number at the end

    friend void PrintTo(const TOrderCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class CancelOrders : public testing::TestWithParam<TOrderCase> {};

TEST_P(CancelOrders, ShutTheWatchedSocketOnlyWhileARequestRuns)
{
    TInterruption Interruption;
    TPair First;
    ASSERT_GE(First.Session, 0);
    TPair Now;
    GetParam().Steps(Interruption, First, Now);
    if (First.Server >= 0) {
        EXPECT_EQ(ShutDown(First.Server), GetParam().FirstShut);
    }
    if (Now.Session >= 0) {
        EXPECT_EQ(ShutDown(Now.Session), GetParam().NowShut);
    }
}

// Closes First's session end and opens a pair in Now whose session end
// takes the same number.
void Reuse(TPair& First, TPair& Now)
{
    const int Number = First.Session;
    Now.Close();
    close(std::exchange(First.Session, -1));
    TPair Next;
    ASSERT_EQ(Next.Session, Number) << "the number was not reused";
    std::swap(Now.Session, Next.Session);
    std::swap(Now.Server, Next.Server);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, CancelOrders,
    testing::Values(
        TOrderCase{"WatchThenCancel",
                   [](TInterruption& I, TPair& F, TPair&) {
                       I.Begin();
                       I.Watch(F.Session);
                       I.Cancel();
                       EXPECT_TRUE(I.Cancelled());
                   },
                   true, false},
        TOrderCase{"CancelThenWatch",
                   [](TInterruption& I, TPair& F, TPair&) {
                       I.Begin();
                       I.Cancel();
                       I.Watch(F.Session);
                   },
                   true, false},
        // The library closed its descriptor and another socket took the
        // number: Cancel still reaches the watched socket, never the new one.
        TOrderCase{"ClosedAndReusedNumber",
                   [](TInterruption& I, TPair& F, TPair& N) {
                       I.Begin();
                       I.Watch(F.Session);
                       Reuse(F, N);
                       I.Cancel();
                   },
                   true, false},
        // A new session's socket at the old number is watched anew (the
        // old one goes with its last descriptor).
        TOrderCase{"ReusedNumberWatchedAgain",
                   [](TInterruption& I, TPair& F, TPair& N) {
                       I.Begin();
                       I.Watch(F.Session);
                       Reuse(F, N);
                       I.Watch(N.Session);
                       I.Cancel();
                   },
                   true, true},
        TOrderCase{"ReleasedThenCancelled",
                   [](TInterruption& I, TPair& F, TPair&) {
                       I.Begin();
                       I.Watch(F.Session);
                       I.Release();
                       I.Cancel();
                   },
                   false, false},
        // Past its last wait the request keeps its session.
        TOrderCase{"EndedThenCancelled",
                   [](TInterruption& I, TPair& F, TPair&) {
                       I.Begin();
                       I.Watch(F.Session);
                       EXPECT_FALSE(I.End());
                       I.Cancel();
                       EXPECT_FALSE(I.Cancelled());
                   },
                   false, false},
        TOrderCase{"NoRequestRunning",
                   [](TInterruption& I, TPair& F, TPair&) {
                       I.Watch(F.Session);
                       I.Cancel();
                   },
                   false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A wait on the watched socket ends as soon as another thread cancels, and
// the request's later waits end at once.
TEST(Interruption, ACancelEndsAWaitOnAnyThreadAndEveryLaterOne)
{
    TInterruption Interruption;
    TPair Pair;
    Interruption.Begin();
    std::thread Waiter([&] {
        const TRunningRequest Running(Interruption);
        EXPECT_EQ(WaitForSocket(Pair.Session, true, -1), 0);
        EXPECT_EQ(WaitForSocket(Pair.Session, true, -1), 0);
        EXPECT_FALSE(Interruption.TimedOut());
    });
    while (!Interruption.Watching())
        std::this_thread::yield();
    Interruption.Cancel();
    Waiter.join();
    EXPECT_TRUE(Interruption.End());
    EXPECT_FALSE(Interruption.Cancelled()); // the next request starts afresh
}

// The state "timed out" belongs to the waits since it was last cleared: a
// wait that ran out, then one that was answered, still counts until then.
TEST(Interruption, AWaitThatRanOutIsRememberedUntilCleared)
{
    TInterruption Interruption;
    TPair Pair;
    Interruption.Begin();
    const TRunningRequest Running(Interruption);
    EXPECT_EQ(WaitForSocket(Pair.Session, true, 0), 0);
    EXPECT_TRUE(Interruption.TimedOut());
    Interruption.SetTimedOut(false);
    EXPECT_GT(WaitForSocket(Pair.Session, false, 0), 0); // writable at once
    EXPECT_FALSE(Interruption.TimedOut());
}

} // namespace
