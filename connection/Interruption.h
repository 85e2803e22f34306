// Lets the owner of a request that runs on another thread abandon it while
// it waits on the network. The socket that the request waits on is shut
// down, which ends any wait on it at once, whoever waits: the client
// library, or the program's own code.
#pragma once

#include <mutex>
#include <sys/types.h>

class TInterruption {
public:
    TInterruption() = default;
    ~TInterruption();
    TInterruption(const TInterruption&) = delete;
    TInterruption& operator=(const TInterruption&) = delete;

    // On the request's thread: a new request begins, not cancelled.
    void Begin();
    // On the request's thread: Socket is the one the request waits on now.
    // A duplicate of it is kept, so that Cancel reaches that very socket
    // even after its owner has closed its own descriptor, and never another
    // socket that took the same number.
    void Watch(int Socket);
    // On the request's thread: the request is done with what it watched.
    void Release();
    // Whether the request was cancelled; whether one of its waits ran out.
    bool Cancelled() const;
    bool TimedOut() const;
    void SetTimedOut();

    // On any thread: abandons the request. A wait on its socket ends now,
    // and every later wait of the request ends at once.
    void Cancel();

private:
    mutable std::mutex FLock;
    bool FCancelled = false;
    bool FTimedOut = false;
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

// The interruption of the request that runs on the calling thread; null
// when none does (a blocking call).
TInterruption* CurrentInterruption();

// Waits until Socket can be read (or written), for at most TimeoutMs
// (negative: no limit), and watches it for the request running on this
// thread. Returns more than 0 once it is ready, 0 when the time ran out or
// the request is cancelled, less than 0 on an error.
int WaitForSocket(int Socket, bool ForRead, int TimeoutMs);

// What MariaDB Connector/C calls whenever it would wait on its socket
// (MARIADB_OPT_IO_WAIT): WaitForSocket, with the library's types.
extern "C" int ClientLibraryWait(int Socket, char IsRead, int TimeoutMs);
