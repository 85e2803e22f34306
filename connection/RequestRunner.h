// A connection's requests, run one at a time on a thread of their own, so
// that the thread that asks for them (the owner's) never waits on the
// network. The thread owns the session (Session.h): it alone calls the
// client library on the session's handle. The owner hears that a request
// has finished through a descriptor that its event loop watches, and
// collects it on its own thread with DeliverFinished; the request's thread
// never calls the owner.
#pragma once

#include "connection/Listing.h"
#include "connection/MySQLConnection.h"
#include "connection/Session.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>

// What the running request is doing.
enum class TRequestPhase : std::uint8_t { Idle, LoggingIn, Listing };

class TRequestRunner {
public:
    using TDone = std::function<void(TListingResult& Result)>;

    TRequestRunner();
    ~TRequestRunner();
    TRequestRunner(const TRequestRunner&) = delete;
    TRequestRunner& operator=(const TRequestRunner&) = delete;

    // The owner's calls, all on one thread.

    // Queues Request behind those started before it. When the session is
    // not open, the request logs in first with Settings; if that login
    // fails, the listings queued behind it then end at once as LoginFailed
    // with its Failure, without a login of their own (LoginSkipped). If the
    // session turns out to be gone, the request logs in again and sends its
    // statement once more, once; never after a statement that the server
    // refused, nor after a wait that ran out. Done runs on the owner's
    // thread, from DeliverFinished or Cancel.
    void Start(TListingRequest Request, TLoginSettings Settings, TDone Done);
    // Abandons every queued and running request: each one's Done runs at
    // once with Cancelled. The running request's waits on the network end
    // now, and its session is closed, so the next request logs in again;
    // a request that has passed its last wait keeps its session.
    void Cancel();
    // True while some request's Done has not run yet.
    bool Busy() const { return !FDone.empty(); }
    TRequestPhase Phase() const;
    // Readable while finished requests wait for DeliverFinished.
    int FinishedDescriptor() const;
    // Runs Done of every finished request, in the order they finished.
    void DeliverFinished();
    // Abandons every request queued and closes the session on the request
    // thread, without waiting for it; the next request logs in again.
    void EndSession();
    // True once the session that EndSession ended is closed: the thread is
    // idle, and Stop ends it without a wait on anything.
    bool SessionEnded() const;
    // Abandons every request, without running their Done, closes the
    // session on its thread and ends the thread. A thread that cannot be
    // interrupted now (a host name lookup, or a library that waits where no
    // socket of its is known) is left to end by itself: it touches nothing
    // of the owner's, and the client library is not unloaded under it.
    // True when a client handle was held or a request was running.
    bool Stop();

    // Runs Work on the request thread, in turn with the requests, and waits
    // for it: the component's blocking calls. An exception that Work throws
    // is thrown here.
    void Call(const std::function<void(TSession& Session)>& Work);
    // The session, for what other threads may read of it (Session.h).
    const TSession& Session() const;

private:
    struct TShared;

    // The owner's: what to call for each request not yet delivered, by Id.
    std::map<std::uint64_t, TDone> FDone;
    std::uint64_t FNextId = 1;
    // Shared with the request thread, which may outlive this object.
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};
