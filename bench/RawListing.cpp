#include "bench/RawListing.h"

#include "mysql/mysql.h"

#include <stdexcept>

namespace {

clientlib::MYSQL* Handle(void* H)
{
    return static_cast<clientlib::MYSQL*>(H);
}

// Where the touched bytes go, so that the loop is not optimised away.
volatile unsigned char Sink = 0;

} // namespace

TRawClient::TRawClient(const String& LibraryFile, unsigned Port)
{
    using namespace clientlib;
    HMODULE Module = nullptr;
    LoadClientLibrary(LibraryFile, Module);
    if (!mysql_init || !mysql_real_connect || !mysql_query || !mysql_store_result || !mysql_fetch_row ||
        !mysql_free_result || !mysql_close)
        throw std::runtime_error("cannot load the client library " + LibraryFile);
    FHandle = mysql_init(nullptr);
    if (FHandle && !mysql_real_connect(Handle(FHandle), "127.0.0.1", "root", "", nullptr, Port, nullptr, 0)) {
        mysql_close(Handle(FHandle)); // the destructor does not run after a throw
        FHandle = nullptr;
    }
    if (!FHandle)
        throw std::runtime_error("cannot log in to the catalogue server");
}

TRawClient::~TRawClient()
{
    if (FHandle && clientlib::mysql_close)
        clientlib::mysql_close(Handle(FHandle));
}

int TRawClient::List(const String& Statement, int Column)
{
    using namespace clientlib;
    if (mysql_query(Handle(FHandle), Statement.c_str()) != 0)
        throw std::runtime_error("refused: " + Statement);
    MYSQL_RES* Result = mysql_store_result(Handle(FHandle));
    if (!Result)
        throw std::runtime_error("no result: " + Statement);
    int Rows = 0;
    unsigned char Touched = 0;
    while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
        if (const char* Name = Row[Column])
            Touched ^= static_cast<unsigned char>(Name[0]);
        ++Rows;
    }
    Sink = Touched;
    mysql_free_result(Result);
    return Rows;
}
