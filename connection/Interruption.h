// Lets the owner of a session whose requests run on another thread abandon
// the running request while it waits on the network. The session's socket
// is shut down, which ends any wait on it at once, whoever waits: the
// client library, or the program's own code.
#pragma once

#include <chrono>
#include <mutex>
#include <sys/time.h>
#include <sys/types.h>

class TInterruption {
public:
    TInterruption() = default;
    ~TInterruption();
    TInterruption(const TInterruption&) = delete;
    TInterruption& operator=(const TInterruption&) = delete;

    // On the session's thread: a request begins, not cancelled; from now on
    // Cancel reaches it.
    void Begin();
    // On the session's thread: the request has passed its last wait. True
    // when it was cancelled before; a Cancel from now on does nothing.
    bool End();
    // On the session's thread: Socket is the one the session waits on now,
    // kept until Release (the session's end). A duplicate of it is kept, so
    // that Cancel reaches that very socket even after its owner has closed
    // its own descriptor, and never another socket that took the same number.
    void Watch(int Socket);
    // On the session's thread: the session is done with what it watched.
    void Release();
    // Whether the running request was cancelled.
    bool Cancelled() const;
    // Whether a wait through WaitForSocket ran out of time since the last
    // SetTimedOut(false): the state belongs to the waits of one step (a
    // statement), not to the whole request.
    bool TimedOut() const;
    void SetTimedOut(bool RanOut);
    // On the session's thread: whether the waits of the statement to come
    // take as long as the server does (true), or at most the read time-out
    // the session was opened with (false, the default). While true, waits
    // through WaitForSocket have no limit, and the watched socket's receive
    // time-out, by which an encrypted session's library waits, is lifted.
    void SetUnlimited(bool Unlimited);
    bool Unlimited() const;

    // On any thread: abandons the running request, if any. A wait on the
    // watched socket ends now, and every later wait of the request ends at
    // once. Whether a socket is watched: a Cancel can end a wait now.
    void Cancel();
    bool Watching() const;

private:
    mutable std::mutex FLock;
    bool FRunning = false;
    bool FCancelled = false;
    bool FTimedOut = false;
    bool FUnlimited = false;
    bool FLifted = false;    // the watched socket's receive time-out is lifted
    timeval FReceiveLimit{}; // what it was
    int FSocket = -1; // the duplicate, -1 for none
    dev_t FDevice = 0;
    ino_t FInode = 0;
};

// Makes Interruption the one of the request that runs on this thread for
// the life of this object.
class TRunningRequest {
public:
    explicit TRunningRequest(TInterruption& Interruption);
    ~TRunningRequest();
    TRunningRequest(const TRunningRequest&) = delete;
    TRunningRequest& operator=(const TRunningRequest&) = delete;
};

// For its life, the statements of a session wait as long as the server
// works on them, when Unlimited (TInterruption::SetUnlimited).
class TUnlimitedWaits {
public:
    TUnlimitedWaits(TInterruption& Interruption, bool Unlimited) : FInterruption(Interruption)
    {
        FInterruption.SetUnlimited(Unlimited);
    }
    ~TUnlimitedWaits() { FInterruption.SetUnlimited(false); }
    TUnlimitedWaits(const TUnlimitedWaits&) = delete;
    TUnlimitedWaits& operator=(const TUnlimitedWaits&) = delete;

private:
    TInterruption& FInterruption;
};

// The interruption of the request that runs on the calling thread; null
// when none does (a blocking call).
TInterruption* CurrentInterruption();

// Milliseconds from now until Deadline, for poll: never less than 0, at
// most INT_MAX.
int MsUntil(std::chrono::steady_clock::time_point Deadline);

// Waits until Socket can be read (or written), for at most TimeoutMs
// (negative: no limit), and watches it for the request running on this
// thread. Returns more than 0 once it is ready, 0 when the time ran out or
// the request is cancelled, less than 0 on an error.
int WaitForSocket(int Socket, bool ForRead, int TimeoutMs);

// What MariaDB Connector/C calls whenever it would wait on its socket
// (MARIADB_OPT_IO_WAIT): WaitForSocket, with the library's types.
extern "C" int ClientLibraryWait(int Socket, char IsRead, int TimeoutMs);
