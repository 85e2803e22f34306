#include "connection/MySQLConnection.h"

#include "connection/RequestRunner.h"
#include "platform/Loader.h"

namespace {

constexpr unsigned kClosePauseMs = 500;

} // namespace

TMySQLConnection::TMySQLConnection(TComponent* AOwner) : TComponent(AOwner) {}

TMySQLConnection::~TMySQLConnection()
{
    // A running request is abandoned first; its session is closed with the
    // rest, before the pause.
    const bool WasRunning = FRunner && FRunner->Stop();
    std::lock_guard Session(FSessionLock);
    if (FClientHandle || WasRunning) {
        CloseSession();
        Sleep(kClosePauseMs);
    }
}

TRequestRunner& TMySQLConnection::Requests()
{
    if (!FRunner)
        FRunner = std::make_unique<TRequestRunner>(*this);
    return *FRunner;
}
