#include "connection/RequestRunner.h"

#include "mysql/mysql.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <new>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// The words of a request that ended in an exception.
String ExceptionWords(const std::exception* Error)
{
    if (dynamic_cast<const std::bad_alloc*>(Error))
        return String("There was not enough memory for the request (") + Error->what() + ").";
    return String("The request failed: ") + (Error ? Error->what() : "an unknown error") + ".";
}

} // namespace

// What the owner and the request thread share. The thread holds it too, so
// that a thread left to end by itself never outlives what it uses.
struct TRequestRunner::TShared {
    struct TJob {
        std::uint64_t Id = 0; // 0: a blocking call
        TListingRequest Request;
        TLoginSettings Settings;
        const std::function<void(TSession&)>* Call = nullptr;
        bool EndSession = false; // with Id 0: closes the session, and no one waits
    };
    struct TFinished {
        std::uint64_t Id;
        TListingResult Result;
    };

    TShared() : FinishedEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (FinishedEvent < 0)
            throw std::runtime_error("no event descriptor for finished requests");
    }
    ~TShared() { close(FinishedEvent); }
    TShared(const TShared&) = delete;
    TShared& operator=(const TShared&) = delete;

    void Work();
    void RunCall(const TJob& Job);
    TListingResult Run(const TJob& Job);
    void Serve(const TJob& Job, TListingResult& Result);
    bool TimedOut(const TJob& Job, TClock::time_point Sent) const;
    void SkipLogins(const TFailure& Failure);
    void Signal() const;

    // The thread's alone, but for what TSession lets other threads read.
    TSession Session;
    std::atomic<TRequestPhase> Phase = TRequestPhase::Idle;
    std::atomic<bool> Ended = false; // by EndSession
    const int FinishedEvent;

    // Under Lock.
    std::mutex Lock;
    std::condition_variable Wake;     // the thread waits for work
    std::condition_variable CallDone; // the owner waits for a blocking call
    std::deque<TJob> Queue;
    std::deque<TFinished> Finished;
    std::uint64_t Running = 0; // the running request's Id; 0 for none
    std::uint64_t CallsDone = 0;
    std::exception_ptr CallError;
    bool Stopping = false;
    bool Detached = false;
    bool HeldHandle = false; // when the thread ended
};

TRequestRunner::TRequestRunner() : FShared(std::make_shared<TShared>())
{
    FThread = std::thread([Shared = FShared] { Shared->Work(); });
}

TRequestRunner::~TRequestRunner()
{
    Stop();
}

TRequestPhase TRequestRunner::Phase() const
{
    return FShared->Phase;
}

int TRequestRunner::FinishedDescriptor() const
{
    return FShared->FinishedEvent;
}

const TSession& TRequestRunner::Session() const
{
    return FShared->Session;
}

void TRequestRunner::Start(TListingRequest Request, TLoginSettings Settings, TDone Done)
{
    const std::uint64_t Id = FNextId++;
    FDone.emplace(Id, std::move(Done));
    {
        std::lock_guard Lock(FShared->Lock);
        FShared->Queue.push_back({Id, std::move(Request), std::move(Settings)});
    }
    FShared->Wake.notify_one();
}

void TRequestRunner::Call(const std::function<void(TSession& Session)>& Work)
{
    std::unique_lock Lock(FShared->Lock);
    // The owner waits here, so no other call of its is queued meanwhile.
    const std::uint64_t Ticket = FShared->CallsDone + 1;
    FShared->Queue.push_back({0, {}, {}, &Work});
    FShared->Wake.notify_one();
    FShared->CallDone.wait(Lock, [&] { return FShared->CallsDone >= Ticket; });
    if (std::exception_ptr Error = std::exchange(FShared->CallError, nullptr))
        std::rethrow_exception(Error);
}

void TRequestRunner::EndSession()
{
    Cancel();
    {
        std::lock_guard Lock(FShared->Lock);
        TShared::TJob End;
        End.EndSession = true;
        FShared->Queue.push_back(std::move(End));
    }
    FShared->Wake.notify_one();
}

bool TRequestRunner::SessionEnded() const
{
    return FShared->Ended;
}

void TRequestRunner::Cancel()
{
    {
        std::lock_guard Lock(FShared->Lock);
        FShared->Queue.clear();
        if (FShared->Running)
            FShared->Session.Interruption().Cancel();
    }
    // Done may start new requests; they are not among these.
    std::map<std::uint64_t, TDone> Abandoned = std::exchange(FDone, {});
    for (auto& [Id, Done] : Abandoned) {
        TListingResult Cancelled;
        Done(Cancelled);
    }
}

void TRequestRunner::DeliverFinished()
{
    std::uint64_t Count = 0;
    while (read(FShared->FinishedEvent, &Count, sizeof Count) > 0) {
    }
    std::deque<TShared::TFinished> Finished;
    {
        std::lock_guard Lock(FShared->Lock);
        Finished.swap(FShared->Finished);
    }
    for (TShared::TFinished& Request : Finished) {
        const auto Found = FDone.find(Request.Id);
        if (Found == FDone.end())
            continue; // cancelled: its Done has run already
        TDone Done = std::move(Found->second);
        FDone.erase(Found);
        Done(Request.Result);
    }
}

bool TRequestRunner::Stop()
{
    if (!FThread.joinable())
        return false;
    bool WasRunning = false;
    bool LeftAlone = false;
    {
        std::lock_guard Lock(FShared->Lock);
        WasRunning = FShared->Running != 0;
        FShared->Stopping = true;
        FShared->Queue.clear();
        TInterruption& Interruption = FShared->Session.Interruption();
        if (WasRunning)
            Interruption.Cancel();
        // With no socket to shut down, nothing ends the thread's wait now.
        LeftAlone = FShared->Detached = WasRunning && !Interruption.Watching();
        if (LeftAlone)
            KeepClientLibraryLoaded();
    }
    FShared->Wake.notify_one();
    FDone.clear();
    if (LeftAlone) {
        FThread.detach();
        return true;
    }
    FThread.join();
    return WasRunning || FShared->HeldHandle;
}

void TRequestRunner::TShared::Work()
{
    for (;;) {
        TJob Job;
        {
            std::unique_lock Hold(Lock);
            Wake.wait(Hold, [this] { return Stopping || !Queue.empty(); });
            if (Stopping)
                break;
            Job = std::move(Queue.front());
            Queue.pop_front();
            // Under the lock, so that a Cancel from now on reaches this request.
            Running = Job.Id;
            if (Job.Id)
                Session.Interruption().Begin();
        }
        if (Job.EndSession) {
            Session.Close();
            Ended = true;
            continue;
        }
        if (!Job.Id) {
            RunCall(Job);
            continue;
        }
        TListingResult Result = Run(Job);
        {
            std::lock_guard Hold(Lock);
            Running = 0;
            const bool LoginFailed = Result.Outcome == TRequestOutcome::LoginFailed;
            Finished.push_back({Job.Id, std::move(Result)});
            if (LoginFailed)
                SkipLogins(Finished.back().Result.Failure);
        }
        Signal();
    }
    const bool Held = Session.HoldsHandle();
    Session.Close();
    ReleaseClientLibOnThisThread();
    std::lock_guard Hold(Lock);
    HeldHandle = Held;
    if (Detached)
        LetClientLibraryGo();
}

void TRequestRunner::TShared::RunCall(const TJob& Job)
{
    std::exception_ptr Error;
    UseClientLibOnThisThread();
    try {
        (*Job.Call)(Session);
    } catch (...) {
        Error = std::current_exception();
    }
    UseClientLibOnThisThread();
    {
        std::lock_guard Hold(Lock);
        ++CallsDone;
        CallError = Error;
    }
    CallDone.notify_all();
}

// The listings queued behind a failed login end with its failure, and the
// person is asked once.
void TRequestRunner::TShared::SkipLogins(const TFailure& Failure)
{
    std::deque<TJob> Kept;
    for (TJob& Job : Queue) {
        if (!Job.Id) {
            Kept.push_back(std::move(Job));
            continue;
        }
        TListingResult Skipped;
        Skipped.Outcome = TRequestOutcome::LoginFailed;
        Skipped.Failure = Failure;
        Skipped.SessionEnded = true;
        Skipped.LoginSkipped = true;
        Finished.push_back({Job.Id, std::move(Skipped)});
    }
    Queue.swap(Kept);
}

void TRequestRunner::TShared::Signal() const
{
    const std::uint64_t One = 1;
    if (write(FinishedEvent, &One, sizeof One) < 0)
        std::perror("catalogue-browser: a finished request");
}

TListingResult TRequestRunner::TShared::Run(const TJob& Job)
{
    const auto Start = TClock::now();
    TListingResult Result;
    TInterruption& Interruption = Session.Interruption();
    {
        const TRunningRequest Running(Interruption);
        // This thread uses the library: it tells the library so before its
        // first call (the library may be loaded only by the login).
        UseClientLibOnThisThread();
        // A request that ends in an exception fails with its words; a login
        // it made still counts.
        const auto Fail = [&Result](const std::exception* Error) {
            const bool LoggedIn = Result.LoggedIn;
            String Version = std::move(Result.ServerVersion);
            Result = {};
            Result.Outcome = TRequestOutcome::Failed;
            Result.Failure = {0, ExceptionWords(Error)};
            Result.LoggedIn = LoggedIn;
            Result.ServerVersion = std::move(Version);
        };
        try {
            Serve(Job, Result);
        } catch (const std::exception& Error) {
            Fail(&Error);
        } catch (...) {
            Fail(nullptr);
        }
    }
    // Past its last wait: from now on a Cancel leaves the session alone. An
    // abandoned request may have left its session anywhere in an exchange:
    // it is closed.
    if (Interruption.End()) {
        Session.Close();
        const bool LoggedIn = Result.LoggedIn;
        Result = {};
        Result.LoggedIn = LoggedIn;
    }
    if (!Session.Connected())
        Result.ServerVersion.clear();
    Result.SessionEnded = !Session.Connected();
    Phase = TRequestPhase::Idle;
    Result.Elapsed = TClock::now() - Start;
    return Result;
}

// Logs in where there is no session, then lists; a session that turns out
// to be gone is replaced, once a request. Cancel is looked at before the
// login and before the statement is sent.
void TRequestRunner::TShared::Serve(const TJob& Job, TListingResult& Result)
{
    TInterruption& Interruption = Session.Interruption();
    bool MayRetry = true;
    for (;;) {
        if (Interruption.Cancelled())
            return;
        if (!Session.Connected()) {
            Phase = TRequestPhase::LoggingIn;
            const bool LoggedIn = Session.Open(Job.Settings);
            UseClientLibOnThisThread();
            if (!LoggedIn) {
                Result.Outcome = TRequestOutcome::LoginFailed;
                Result.Failure = {0, Session.ConnectError()};
                return;
            }
            Result.LoggedIn = true;
            Result.ServerVersion = Session.ServerVersion();
            if (Interruption.Cancelled())
                return;
        }
        Phase = TRequestPhase::Listing;
        Interruption.SetTimedOut(false); // a login's wait that ran out is not the statement's
        const auto Sent = TClock::now();
        Session.List(Job.Request, Result);
        if (Result.Failure.Reason.empty()) {
            Result.Outcome = TRequestOutcome::Listed;
            return;
        }
        Result.Outcome = TRequestOutcome::Failed;
        const bool Lost = !Session.Connected();
        if (!Lost || !MayRetry || Interruption.Cancelled() || TimedOut(Job, Sent))
            return;
        MayRetry = false;
        Result.Retried = true;
    }
}

// A wait that ran out ends the request: waiting as long once more would
// only double the time before the user hears of it.
bool TRequestRunner::TShared::TimedOut(const TJob& Job, TClock::time_point Sent) const
{
    if (Session.Interruption().TimedOut())
        return true;
    // Where the library waits without the program's wait function (an
    // encrypted session), the time the statement took tells; a statement
    // that waits for the server as long as it works has no such limit.
    const std::uint32_t Limit =
        Job.Settings.Direct && !Job.Request.WaitsForTheServer() ? Job.Settings.Direct->ReadTimeOut : 0;
    return Limit > 0 && TClock::now() - Sent >= std::chrono::seconds(Limit);
}
