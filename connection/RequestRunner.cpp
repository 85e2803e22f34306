#include "connection/RequestRunner.h"

#include "mysql/mysql.h"

#include <cstdio>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

TRequestRunner::TRequestRunner(TMySQLConnection& Connection)
    : FConnection(Connection), FFinishedEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FFinishedEvent < 0)
        throw std::runtime_error("no event descriptor for finished requests");
    FThread = std::thread([this] { Work(); });
}

TRequestRunner::~TRequestRunner()
{
    Stop();
    close(FFinishedEvent);
}

void TRequestRunner::Start(TListingRequest Request, TLoginSettings Settings, TDone Done)
{
    const std::uint64_t Id = FNextId++;
    FDone.emplace(Id, std::move(Done));
    {
        std::lock_guard Lock(FLock);
        FQueue.push_back({Id, std::move(Request), std::move(Settings)});
    }
    FWake.notify_one();
}

void TRequestRunner::Cancel()
{
    {
        std::lock_guard Lock(FLock);
        FQueue.clear();
        if (FRunning)
            FInterruption.Cancel();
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
    while (read(FFinishedEvent, &Count, sizeof Count) > 0) {
    }
    std::deque<TFinished> Finished;
    {
        std::lock_guard Lock(FLock);
        Finished.swap(FFinished);
    }
    for (TFinished& Request : Finished) {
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
    {
        std::lock_guard Lock(FLock);
        WasRunning = FRunning != 0;
        FStopping = true;
        FQueue.clear();
        if (FRunning)
            FInterruption.Cancel();
    }
    FWake.notify_one();
    FThread.join();
    FDone.clear();
    return WasRunning;
}

void TRequestRunner::Work()
{
    for (;;) {
        TJob Job;
        {
            std::unique_lock Lock(FLock);
            FWake.wait(Lock, [this] { return FStopping || !FQueue.empty(); });
            if (FStopping)
                break;
            Job = std::move(FQueue.front());
            FQueue.pop_front();
            // Under the lock, so that a Cancel from now on reaches this request.
            FRunning = Job.Id;
            FInterruption.Begin();
        }
        TListingResult Result = Run(Job);
        {
            std::lock_guard Lock(FLock);
            FRunning = 0;
            FFinished.push_back({Job.Id, std::move(Result)});
        }
        const std::uint64_t One = 1;
        if (write(FFinishedEvent, &One, sizeof One) < 0)
            std::perror("catalogue-browser: a finished request");
    }
    ReleaseClientLibOnThisThread();
}

TListingResult TRequestRunner::Run(const TJob& Job)
{
    const auto Start = std::chrono::steady_clock::now();
    TListingResult Result;
    TRunningRequest Running(FInterruption);
    // This thread uses the library: it tells the library so before its first
    // call, and before its first call on a session that another thread
    // opened (the library may be loaded only by the login below).
    UseClientLibOnThisThread();
    {
        std::lock_guard Session(FConnection.FSessionLock);
        // A session that turns out to be gone is replaced, once a request.
        bool MayRetry = true;
        for (;;) {
            if (!FConnection.FConnected) {
                FPhase = TRequestPhase::LoggingIn;
                const bool LoggedIn = FConnection.ConnectLocked(Job.Settings);
                UseClientLibOnThisThread();
                if (!LoggedIn) {
                    Result.Outcome = TRequestOutcome::LoginFailed;
                    Result.Failure = {0, FConnection.FConnectError};
                    break;
                }
                Result.LoggedIn = true;
            }
            FPhase = TRequestPhase::Listing;
            const auto Sent = std::chrono::steady_clock::now();
            FConnection.ListLocked(Job.Request, Result);
            if (Result.Failure.Reason.empty()) {
                Result.Outcome = TRequestOutcome::Listed;
                break;
            }
            Result.Outcome = TRequestOutcome::Failed;
            const bool Lost = !FConnection.FConnected;
            if (!Lost || !MayRetry || FInterruption.Cancelled() || TimedOut(Job, Sent))
                break;
            MayRetry = false;
            Result.Retried = true;
        }
        // An abandoned request may have left its session anywhere in an
        // exchange: it is closed.
        if (FInterruption.Cancelled()) {
            FConnection.CloseSession();
            const bool LoggedIn = Result.LoggedIn;
            Result = {};
            Result.LoggedIn = LoggedIn;
        }
        Result.SessionEnded = !FConnection.FConnected;
    }
    FInterruption.Release();
    FPhase = TRequestPhase::Idle;
    Result.Elapsed = std::chrono::steady_clock::now() - Start;
    return Result;
}

// A wait that ran out ends the request: waiting as long once more would
// only double the time before the user hears of it.
bool TRequestRunner::TimedOut(const TJob& Job, std::chrono::steady_clock::time_point Sent) const
{
    if (FInterruption.TimedOut())
        return true;
    // Where the library waits without the program's wait function (an
    // encrypted session), the time the statement took tells.
    const std::uint32_t Limit = Job.Settings.Direct ? Job.Settings.Direct->ReadTimeOut : 0;
    return Limit > 0 && std::chrono::steady_clock::now() - Sent >= std::chrono::seconds(Limit);
}
