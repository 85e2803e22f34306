#include "connection/Interruption.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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
    FCancelled = false;
    FTimedOut = false;
}

void TInterruption::Watch(int Socket)
{
    struct stat Identity {};
    if (Socket < 0 || fstat(Socket, &Identity) != 0)
        return;
    std::lock_guard Lock(FLock);
    if (FSocket >= 0 && Identity.st_dev == FDevice && Identity.st_ino == FInode)
        return; // the same socket as before
    if (FSocket >= 0)
        close(FSocket);
    FSocket = fcntl(Socket, F_DUPFD_CLOEXEC, 0);
    FDevice = Identity.st_dev;
    FInode = Identity.st_ino;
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

void TInterruption::SetTimedOut()
{
    std::lock_guard Lock(FLock);
    FTimedOut = true;
}

void TInterruption::Cancel()
{
    std::lock_guard Lock(FLock);
    FCancelled = true;
    if (FSocket >= 0)
        shutdown(FSocket, SHUT_RDWR);
}

TRunningRequest::TRunningRequest(TInterruption& Interruption)
{
    Current = &Interruption;
}

TRunningRequest::~TRunningRequest()
{
    Current = nullptr;
}

TInterruption* CurrentInterruption()
{
    return Current;
}

int WaitForSocket(int Socket, bool ForRead, int TimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    TInterruption* Request = Current;
    if (Request) {
        Request->Watch(Socket);
        if (Request->Cancelled())
            return 0;
    }
    const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    pollfd Ready{Socket, static_cast<short>(ForRead ? POLLIN : POLLOUT), 0};
    for (;;) {
        int Left = -1;
        if (TimeoutMs >= 0)
            Left = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count()));
        const int Result = poll(&Ready, 1, Left);
        if (Result < 0 && errno == EINTR)
            continue;
        if (Request && Request->Cancelled())
            return 0; // the shutdown made the socket ready; the request is over
        if (Result == 0 && Request)
            Request->SetTimedOut();
        return Result;
    }
}

extern "C" int ClientLibraryWait(int Socket, char IsRead, int TimeoutMs)
{
    return WaitForSocket(Socket, IsRead != 0, TimeoutMs);
}
