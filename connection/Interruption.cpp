/*
 * Lets one thread cancel a request whose thread is blocked on a socket. TRunningRequest makes an
 * interruption current for its thread, and WaitForSocket finds it there, has it watch the socket
 * and polls. Cancel sets a flag and shuts the socket down through a duplicate descriptor, which
 * wakes the poll. The state shared between the threads is guarded by FLock, and only a Cancel
 * between Begin and End takes effect.
 */
#include "connection/Interruption.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local TInterruption* Current = nullptr;

} // namespace

TInterruption::~TInterruption()
{
    Release();
}

void TInterruption::Begin()
{
    std::lock_guard Lock(FLock);
    FRunning = true;
    FCancelled = false;
    FTimedOut = false;
}

// Stopping the request and fetching the flag under one lock means a Cancel either comes before and
// is reported here, or comes after and does nothing.
bool TInterruption::End()
{
    std::lock_guard Lock(FLock);
    FRunning = false;
    return std::exchange(FCancelled, false);
}

void TInterruption::Watch(int Socket)
{
    struct stat Identity {};
    if (Socket < 0 || fstat(Socket, &Identity) != 0)
        return;
    std::lock_guard Lock(FLock);
    // Descriptor numbers are reused after a close, so device and inode tell whether this is still
    // the same socket.
    if (FSocket >= 0 && Identity.st_dev == FDevice && Identity.st_ino == FInode)
        return; // the same socket as before
    if (FSocket >= 0)
        close(FSocket);
    // The duplicate stays valid for Cancel even if the owner closes its own descriptor meanwhile.
    // It also keeps the connection open until Release closes it.
    FSocket = fcntl(Socket, F_DUPFD_CLOEXEC, 0);
    FLifted = false;
    FDevice = Identity.st_dev;
    FInode = Identity.st_ino;
    // A Cancel that came before there was a socket to shut down takes effect here.
    if (FSocket >= 0 && FCancelled)
        shutdown(FSocket, SHUT_RDWR);
}

void TInterruption::Release()
{
    std::lock_guard Lock(FLock);
    if (FSocket >= 0)
        close(FSocket);
    FSocket = -1;
}

bool TInterruption::Cancelled() const
{
    std::lock_guard Lock(FLock);
    return FCancelled;
}

bool TInterruption::TimedOut() const
{
    std::lock_guard Lock(FLock);
    return FTimedOut;
}

void TInterruption::SetTimedOut(bool RanOut)
{
    std::lock_guard Lock(FLock);
    FTimedOut = RanOut;
}

void TInterruption::Cancel()
{
    std::lock_guard Lock(FLock);
    if (!FRunning)
        return; // no request, or one past its last wait: the session stays
    FCancelled = true;
    if (FSocket >= 0)
        shutdown(FSocket, SHUT_RDWR);
}

bool TInterruption::Watching() const
{
    std::lock_guard Lock(FLock);
    return FSocket >= 0;
}

TRunningRequest::TRunningRequest(TInterruption& Interruption)
{
    Current = &Interruption;
}

// Sets null, not the earlier value, so these objects must not be nested on one thread.
TRunningRequest::~TRunningRequest()
{
    Current = nullptr;
}

TInterruption* CurrentInterruption()
{
    return Current;
}

void TInterruption::SetUnlimited(bool Unlimited)
{
    std::lock_guard Lock(FLock);
    if (Unlimited == FUnlimited)
        return;
    FUnlimited = Unlimited;
    if (FSocket < 0)
        return;
    if (Unlimited) {
        // The duplicate is the very socket the library reads, so its options are the library's.
        socklen_t Size = sizeof FReceiveLimit;
        const timeval None{};
        // The old limit is saved before it is set to zero, which means none; FLifted records that
        // both calls succeeded and there is a limit to put back.
        FLifted = getsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &FReceiveLimit, &Size) == 0 &&
                  setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &None, sizeof None) == 0;
    } else if (FLifted) {
        setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &FReceiveLimit, sizeof FReceiveLimit);
        FLifted = false;
    }
}

bool TInterruption::Unlimited() const
{
    std::lock_guard Lock(FLock);
    return FUnlimited;
}

int MsUntil(std::chrono::steady_clock::time_point Deadline)
{
    // Rounds up so that 0.3 ms left waits 1 ms instead of returning early; a deadline already past
    // gives 0.
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(Left.count(), 0, INT_MAX));
}

// Returns poll's result, or 0 when cancelled. As a timeout gives 0 too, callers tell the two apart
// by Cancelled().
int WaitForSocket(int Socket, bool ForRead, int TimeoutMs)
{
    TInterruption* Request = Current;
    if (Request) {
        Request->Watch(Socket);
        if (Request->Cancelled())
            return 0;
        if (Request->Unlimited())
            TimeoutMs = -1;
    }
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    pollfd Ready{Socket, static_cast<short>(ForRead ? POLLIN : POLLOUT), 0};
    for (;;) {
        // The time left is worked out anew after each signal: of 5000 ms, interrupted after 2000,
        // the next poll gets 3000.
        const int Result = poll(&Ready, 1, TimeoutMs < 0 ? -1 : MsUntil(Deadline));
        if (Result < 0 && errno == EINTR)
            continue;
        if (Request && Request->Cancelled())
            return 0; // the shutdown made the socket ready; the request is over
        if (Request && Result == 0)
            Request->SetTimedOut(true);
        return Result;
    }
}

extern "C" int ClientLibraryWait(int Socket, char IsRead, int TimeoutMs)
{
    return WaitForSocket(Socket, IsRead != 0, TimeoutMs);
}
