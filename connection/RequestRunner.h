// A connection's requests, run one at a time on a thread of their own, so
// that the thread that asks for them (the owner's) never waits on the
// network. The owner hears that a request has finished through a
// descriptor that its event loop watches, and collects it on its own thread
// with DeliverFinished; the request's thread never calls the owner.
#pragma once

#include "connection/Interruption.h"
#include "connection/MySQLConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <thread>

enum class TListingKind : std::uint8_t { Databases, Tables, Columns, Indexes };

// One of the four listings, with what it names.
struct TListingRequest {
    TListingKind Kind = TListingKind::Databases;
    String Database{};      // Tables, Columns and Indexes
    String Table{};         // Columns and Indexes
    bool Details = false; // Columns and Indexes: what each row tells of its name too

    static TListingRequest Databases() { return {}; }
    static TListingRequest Tables(String Database) { return {TListingKind::Tables, std::move(Database)}; }
    // Columns and indexes come with what each row tells of its name.
    static TListingRequest Columns(String Database, String Table)
    {
        return {TListingKind::Columns, std::move(Database), std::move(Table), true};
    }
    static TListingRequest Indexes(String Database, String Table)
    {
        return {TListingKind::Indexes, std::move(Database), std::move(Table), true};
    }
};

enum class TRequestOutcome : std::uint8_t {
    Listed,      // Names holds every name (perhaps none)
    Failed,      // the listing failed; Failure says why
    LoginFailed, // no session could be opened for it; Failure says why
    Cancelled,   // abandoned; nothing came of it but, perhaps, a login
};

struct TListingResult {
    TRequestOutcome Outcome = TRequestOutcome::Cancelled;
    std::vector<String> Names;
    std::vector<TColumnDetails> Columns; // one per name, when asked for and the result had them
    std::vector<TIndexDetails> Indexes;
    TFailure Failure;
    bool LoggedIn = false; // a session was opened for it
    bool Retried = false;  // sent again on a new session, the first one being gone
    bool SessionEnded = false; // it left no session: the next request logs in again
    std::chrono::duration<double> Elapsed{};
};

// What the running request is doing.
enum class TRequestPhase : std::uint8_t { Idle, LoggingIn, Listing };

class TRequestRunner {
public:
    using TDone = std::function<void(TListingResult& Result)>;

    explicit TRequestRunner(TMySQLConnection& Connection);
    ~TRequestRunner();
    TRequestRunner(const TRequestRunner&) = delete;
    TRequestRunner& operator=(const TRequestRunner&) = delete;

    // The owner's calls, all on one thread.

    // Queues Request behind those started before it. When the component is
    // not connected, the request logs in first with Settings. If the session
    // turns out to be gone, the request logs in again and sends its
    // statement once more, once; never after a statement that the server
    // refused, nor after a wait that ran out. Done runs on the owner's
    // thread, from DeliverFinished or Cancel.
    void Start(TListingRequest Request, TLoginSettings Settings, TDone Done);
    // Abandons every queued and running request: each one's Done runs at
    // once with Cancelled. The running request's waits on the network end
    // now; its session is closed, so the next request logs in again.
    void Cancel();
    // True while some request's Done has not run yet.
    bool Busy() const { return !FDone.empty(); }
    TRequestPhase Phase() const { return FPhase; }
    // Readable while finished requests wait for DeliverFinished.
    int FinishedDescriptor() const { return FFinishedEvent; }
    // Runs Done of every finished request, in the order they finished.
    void DeliverFinished();
    // Abandons every request, without running their Done, and ends the
    // thread. True when a request was running.
    bool Stop();

private:
    struct TJob {
        std::uint64_t Id = 0;
        TListingRequest Request;
        TLoginSettings Settings;
    };
    struct TFinished {
        std::uint64_t Id;
        TListingResult Result;
    };

    void Work();
    TListingResult Run(const TJob& Job);
    bool TimedOut(const TJob& Job, std::chrono::steady_clock::time_point Sent) const;

    TMySQLConnection& FConnection;
    // The owner's: what to call for each request not yet delivered, by Id.
    std::map<std::uint64_t, TDone> FDone;
    std::uint64_t FNextId = 1;

    // Shared with the request thread, under FLock.
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TJob> FQueue;
    std::deque<TFinished> FFinished;
    std::uint64_t FRunning = 0; // the running request's Id; 0 for none
    bool FStopping = false;

    std::atomic<TRequestPhase> FPhase = TRequestPhase::Idle;
    TInterruption FInterruption;
    int FFinishedEvent = -1;
    std::thread FThread;
};
