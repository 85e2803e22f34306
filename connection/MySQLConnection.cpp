#include "connection/MySQLConnection.h"

#include "mysql/mysql.h"
#include "platform/Loader.h"

namespace {

constexpr unsigned kClosePauseMs = 500;

} // namespace

TMySQLConnection::TMySQLConnection(TComponent* AOwner) : TComponent(AOwner) {}

TMySQLConnection::~TMySQLConnection()
{
    if (FClientHandle) {
        if (clientlib::mysql_close)
            clientlib::mysql_close(FClientHandle);
        Sleep(kClosePauseMs);
    }
}
