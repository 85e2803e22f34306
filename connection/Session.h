// A session with a server: the client handle, the socket that its waits can
// be ended on, and the words of its last failures. Only the thread that
// owns the session (its requests' thread, RequestRunner.h) calls these,
// except where a call says otherwise, so only that thread ever calls the
// client library on the handle.
#pragma once

#include "connection/EncryptionRelay.h"
#include "connection/Interruption.h"
#include "connection/Listing.h"
#include "connection/Settings.h"
#include "connection/SshTunnel.h"
#include "mysql/ClientTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct TEncryptionPlan;
struct TQuery;

// Frees a result however its reading ends, an exception included.
struct TResultFree {
    void operator()(clientlib::MYSQL_RES* Result) const;
};
using TOwnedResult = std::unique_ptr<clientlib::MYSQL_RES, TResultFree>;

class TSession {
public:
    TSession() = default;
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Loads the client library, obtains a client handle, sets the connect
    // timeout and logs in with Settings. True on a successful login; while
    // connected it does nothing more. A handle left by a failed attempt is
    // closed before a new one is taken. With an SSH host the session's
    // tunnel is started first, and the login goes through it.
    bool Open(const TLoginSettings& Settings);
    // Closes the client handle, if one is held, and ends the tunnel; no
    // longer connected.
    void Close();
    // The tunnel's ssh process; -1 for none.
    pid_t TunnelProcess() const { return FTunnel.ProcessId(); }
    // The tunnel's end: a port on 127.0.0.1 (0 for none), or a Unix
    // socket's path (empty for none).
    unsigned TunnelPort() const { return FTunnel.LocalPort(); }
    const String& TunnelSocket() const { return FTunnel.LocalSocket(); }
    bool HoldsHandle() const { return FClientHandle != nullptr; }
    // The server's version as it told it at login; empty without a session.
    String ServerVersion() const;
    // Lists what Request asks for into Result's names and details, and its
    // failure into Result.Failure; after a failure the rest of Result is as
    // it was. A failure that ends the session (the connection is gone, or no
    // longer in step) closes it. Each kind's query is in Queries.cpp.
    void List(const TListingRequest& Request, TListingResult& Result);
    void ForgetListError();

    // On any thread.
    bool Connected() const { return FConnected; }
    String ConnectError() const;
    TFailure ListError() const;
    TInterruption& Interruption() { return FInterruption; }
    const TInterruption& Interruption() const { return FInterruption; }

private:
    // Logs in with the person's settings Direct (which decide the
    // encryption and what the login may send) through the library at
    // File, connecting to To: the server named in the settings, or the end
    // of the session's tunnel.
    bool LogIn(const TMySQLDirectConnect& Direct, const TEndpoint& To, const String& File);
    // The login itself, through the relay where one runs.
    bool LogInAt(const TMySQLDirectConnect& Direct, const TEndpoint& To, const TEncryptionPlan& Plan,
                 const String& File);
    // Starts the tunnel to Direct's server and points To at its end.
    bool OpenTunnel(const TLoginSettings& Settings, TEndpoint& To);
    // Closes the handle, and ends the relay that it logged in through.
    void CloseHandle();
    // Each keeps the reason in FConnectError and returns false.
    bool Refuse(String Reason);
    bool RefuseWithLibraryReason(const String& Password, const String& Otherwise);
    bool CloseUnencrypted(TMySQLEncryption Mode);
    bool RefuseFailedLogin(const TMySQLDirectConnect& Direct, bool Relayed);
    // Reads what a listing keeps beside each name from a row of Width fields
    // or more, each null for SQL NULL.
    struct TRowReader {
        unsigned Width;
        std::function<void(const char* const* Row)> Read;
    };
    void List(const String& Statement, unsigned Column, TStrings* List, const TRowReader* Details = nullptr);
    // Reads the columns named Wanted (each found by name, "A|B" for either)
    // of every row of Statement's result: Read gets each row's fields in the
    // order of Wanted, null for SQL NULL. A result without one of them fails
    // with the reason, and nothing is read.
    using TFieldsReader = std::function<void(const std::optional<std::string_view>* Fields)>;
    void Select(const String& Statement, std::span<const char* const> Wanted, const TFieldsReader& Read);
    // Reads the rows of Query's statement for Request into Into, the way
    // its reading says (List, Select or Stream); the number of rows read.
    std::size_t ReadRows(const TQuery& Query, const TListingRequest& Request, TListingResult& Into);
    // Reads Query's columns of each row as it arrives (mysql_use_result).
    std::size_t Stream(const TQuery& Query, const TListingRequest& Request,
                       const std::function<String(const String&)>& Quote, TListingResult& Into);
    // Sends Statement and stores its whole result; null, with the failure
    // kept, when either fails.
    TOwnedResult StoredResult(const String& Statement);
    // Each keeps the failure in FListError.
    void Fail(TFailure Failure);
    void FailWithLibraryReason(const String& Otherwise);

    clientlib::MYSQL* FClientHandle = nullptr;
    std::atomic<bool> FConnected = false;
    TInterruption FInterruption;
    TSshTunnel FTunnel;
    TEncryptionRelay FRelay;
    // Guards the words below, which other threads read.
    mutable std::mutex FLock;
    String FConnectError;
    TFailure FListError;
};
