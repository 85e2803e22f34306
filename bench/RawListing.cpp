/*
 * Logs in to a MySQL server through client library functions bound at run time and walks query
 * results with little work of its own per row. The constructor loads the library, checks the slots
 * it needs and leaves a live session in FHandle, which the destructor closes. List and Values go
 * through StoredResult, which has the whole result in memory before the first row is read, while
 * Stream takes rows as the server sends them. List and Stream share WalkRows, which also frees the
 * result. A streamed result must be read to its end before the session can take another statement.
 */
#include "bench/RawListing.h"

#include "mysql/mysql.h"

#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

clientlib::MYSQL* Handle(void* H)
{
    return static_cast<clientlib::MYSQL*>(H);
}

// Where the touched bytes go, so that the loop is not optimised away.
volatile unsigned char Sink = 0;

// Sets the bound family's option Name; false when it has none or refuses it.
bool SetOption(void* H, std::string_view Name, const void* Value)
{
    // A name without an entry gives a null Option, and the && then keeps mysql_options from being
    // called.
    const TClientOption* Option = FindClientOption(ClientLibFamily, Name);
    return Option && clientlib::mysql_options(Handle(H), static_cast<clientlib::mysql_option>(Option->Number), Value) == 0;
}

// Asks for an encrypted connection to a server whose certificate chains to
// CaFile and names the host.
bool VerifyServer(void* H, const String& CaFile)
{
    const char Yes = 1; // a my_bool
    // Both options must hold: the CA file says whom to trust, the second makes the check
    // mandatory. A refusal of either makes the constructor give up before it connects.
    return SetOption(H, "MYSQL_OPT_SSL_CA", CaFile.c_str()) && SetOption(H, "MYSQL_OPT_SSL_VERIFY_SERVER_CERT", &Yes);
}

// What the server said of Statement's failure on H.
std::runtime_error Refused(void* H, const String& Statement)
{
    using namespace clientlib;
    // The constructor does not require mysql_error and mysql_errno, so without them the message is
    // the statement alone.
    String Said = Statement;
    if (mysql_error && mysql_errno)
        Said += ": " + String(mysql_error(Handle(H))) + " (" + std::to_string(mysql_errno(Handle(H))) + ")";
    return std::runtime_error("refused: " + Said);
}

// The cipher name is null on a plain connection. A library without the function counts as not
// encrypted, so a login with a CaFile fails there.
bool Encrypted(void* H)
{
    return clientlib::mysql_get_ssl_cipher && clientlib::mysql_get_ssl_cipher(Handle(H));
}

// Touches field Column of every row of Result, then frees it; First runs
// when the first row is there.
int WalkRows(void* Stored, int Column, const std::function<void()>& First = {})
{
    using namespace clientlib;
    auto* Result = static_cast<MYSQL_RES*>(Stored);
    int Rows = 0;
    unsigned char Touched = 0;
    while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
        if (Rows == 0 && First)
            First();
        // An SQL NULL arrives as a null pointer: it is not touched, but its row still counts.
        if (const char* Name = Row[Column])
            Touched ^= static_cast<unsigned char>(Name[0]);
        ++Rows;
    }
    // One volatile store after the loop keeps every read alive without a store per row.
    Sink = Touched;
    mysql_free_result(Result);
    return Rows;
}

} // namespace

TRawClient::TRawClient(const String& LibraryFile, unsigned Port, const String& CaFile, const String& Socket)
{
    using namespace clientlib;
    HMODULE Module = nullptr;
    LoadClientLibrary(LibraryFile, Module);
    // These slots are called unchecked later on. The optional ones, such as mysql_use_result and
    // mysql_errno, are tested where they are used.
    if (!mysql_init || !mysql_options || !mysql_real_connect || !mysql_query || !mysql_store_result ||
        !mysql_fetch_row || !mysql_free_result || !mysql_close)
        throw std::runtime_error("cannot load the client library " + LibraryFile);
    FHandle = mysql_init(nullptr);
    // Options take effect only when set between mysql_init and mysql_real_connect.
    if (FHandle && !CaFile.empty() && !VerifyServer(FHandle, CaFile)) {
        mysql_close(Handle(FHandle));
        throw std::runtime_error("the client library cannot verify a server");
    }
    const char* Host = Socket.empty() ? "127.0.0.1" : "localhost";
    const char* Path = Socket.empty() ? nullptr : Socket.c_str();
    if (FHandle && (!mysql_real_connect(Handle(FHandle), Host, "root", "", nullptr, Port, Path, 0) ||
                    (!CaFile.empty() && !Encrypted(FHandle)))) {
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

void* TRawClient::StoredResult(const String& Statement)
{
    using namespace clientlib;
    if (mysql_query(Handle(FHandle), Statement.c_str()) != 0)
        throw Refused(FHandle, Statement);
    // Null also comes back for a statement that yields no result set, so Kill runs its own
    // mysql_query.
    MYSQL_RES* Result = mysql_store_result(Handle(FHandle));
    if (!Result)
        throw std::runtime_error("no result: " + Statement);
    return Result;
}

int TRawClient::List(const String& Statement, int Column)
{
    return WalkRows(StoredResult(Statement), Column);
}

int TRawClient::Stream(const String& Statement, int Column, double& FirstRowMs)
{
    using namespace clientlib;
    // Started before the statement is sent, so FirstRowMs includes the server's time to its first
    // row.
    const auto Begin = std::chrono::steady_clock::now();
    if (!mysql_use_result)
        throw std::runtime_error("the client library has no mysql_use_result");
    if (mysql_query(Handle(FHandle), Statement.c_str()) != 0)
        throw Refused(FHandle, Statement);
    MYSQL_RES* Result = mysql_use_result(Handle(FHandle));
    if (!Result)
        throw std::runtime_error("no result: " + Statement);
    // Stays -1 when the result has no rows, since the callback then never runs.
    FirstRowMs = -1;
    return WalkRows(Result, Column, [&] {
        FirstRowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Begin).count();
    });
}

std::vector<String> TRawClient::Values(const String& Statement, int Column)
{
    using namespace clientlib;
    auto* Result = static_cast<MYSQL_RES*>(StoredResult(Statement));
    std::vector<String> Values;
    // NULL becomes an empty string, because a String cannot be built from a null pointer.
    while (MYSQL_ROW Row = mysql_fetch_row(Result))
        Values.emplace_back(Row[Column] ? Row[Column] : "");
    mysql_free_result(Result);
    return Values;
}

bool TRawClient::Kill(const String& Id)
{
    constexpr unsigned kNoSuchThread = 1094; // ER_NO_SUCH_THREAD
    const String Statement = "KILL " + Id;
    if (clientlib::mysql_query(Handle(FHandle), Statement.c_str()) == 0)
        return true;
    if (clientlib::mysql_errno && clientlib::mysql_errno(Handle(FHandle)) == kNoSuchThread)
        return false;
    throw Refused(FHandle, Statement);
}
