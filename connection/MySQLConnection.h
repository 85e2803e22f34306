// The connection component: settings, login and the four catalogue listings.
#pragma once

#include "connection/NameDetails.h"
#include "mysql/ClientTypes.h"
#include "platform/Classes.h"
#include "platform/Properties.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum TMySQLversion : std::uint8_t { mySQLver323, mySQLver40, mySQLver41, mySQLver50 };
enum TmyConnectionType : std::uint8_t { myDirectConnection, myEmbeddedServer };
// How a direct connection is encrypted: never; when the server offers it;
// always; always, with the server's certificate chained to a trusted
// authority and naming the host that was given.
enum TMySQLEncryption : std::uint8_t { meOff, mePreferred, meRequired, meVerifyServer };

// What a direct client/server connection needs.
class TMySQLDirectConnect : public TPersistent {
public:
    String LibraryName = "libmysql.dll";
    String UserName = "root";
    String UserPassword; // supplied at run time; never stored
    String Host = "127.0.0.1";
    std::uint32_t Port = 3306;
    std::uint32_t TimeOut = 30; // connect timeout, seconds
    // How long a request waits for the server to send or take anything
    // before it fails, seconds; 0 leaves it to the client library (which
    // waits for ever).
    std::uint32_t ReadTimeOut = 0;
    TMySQLEncryption Encryption = meOff;
    String SslCA;   // CA certificate file; empty: the system's trusted authorities
    String SslCert; // client certificate file
    String SslKey;  // client key file

    // Copies everything but TimeOut (the connect timeout) from a
    // TMySQLDirectConnect.
    void Assign(const TPersistent* Source) override;
    std::string_view ClassName() const override { return "TMySQLDirectConnect"; }
    TPropTable Published() const override;
};

// Settings of the embedded-server mode; held, copied and stored only.
class TMyEmbeddedServer : public TPersistent {
public:
    String LibraryName = "libmysqld.dll";
    String DataPath;
    String LanguagePath;
    bool Usebdb = false;
    bool UseInnodb = false;

    void Assign(const TPersistent* Source) override;
    std::string_view ClassName() const override { return "TMyEmbeddedServer"; }
    TPropTable Published() const override;
};

// The two option groups. Each is owned and lives as long as this object;
// writing a group copies into it and never replaces it.
class TMySQLServerOption : public TPersistent {
public:
    TMySQLDirectConnect* DirectConnection() const { return FDirectConnection.get(); }
    TMyEmbeddedServer* EmbeddedServer() const { return FEmbeddedServer.get(); }
    void SetDirectConnection(const TPersistent* Value) { FDirectConnection->Assign(Value); }
    void SetEmbeddedServer(const TPersistent* Value) { FEmbeddedServer->Assign(Value); }

    void Assign(const TPersistent* Source) override;
    std::string_view ClassName() const override { return "TMySQLServerOption"; }
    TPropTable Published() const override;

private:
    std::unique_ptr<TMySQLDirectConnect> FDirectConnection = std::make_unique<TMySQLDirectConnect>();
    std::unique_ptr<TMyEmbeddedServer> FEmbeddedServer = std::make_unique<TMyEmbeddedServer>();
};

// Why a listing failed: the client library's error number (0 where it gave
// none) and its "<errno>: <message>", or the program's own words. An empty
// Reason: it did not fail.
struct TFailure {
    unsigned Number = 0;
    String Reason;
};

// What a login needs, copied from a component's settings at one moment, so
// that a login on another thread never reads settings that their owner may
// be changing meanwhile.
struct TLoginSettings {
    TmyConnectionType ConnectionType = myDirectConnection;
    String LibraryPath;
    std::shared_ptr<const TMySQLDirectConnect> Direct;
};

class TRequestRunner;
struct TListingRequest;
struct TListingResult;

// The client handle and what belongs to it (the session) are used by one
// thread at a time: every operation below holds the component's session
// lock while it uses them. The settings are the owner's, read and written
// on its thread only.
class TMySQLConnection : public TComponent {
public:
    explicit TMySQLConnection(TComponent* AOwner);
    // Ends its requests, closes the client handle, if one is held, and
    // pauses 500 ms.
    ~TMySQLConnection() override;

    TmyConnectionType ConnectionType = myDirectConnection;
    String LibraryPath = "c:\\mysql\\bin";
    TMySQLversion MySQLversion = mySQLver323;

    TMySQLServerOption* ServerOption() const { return FServerOption.get(); }
    void SetServerOption(const TPersistent* Value) { FServerOption->Assign(Value); }
    // True from a successful login until the session ends: a listing that
    // failed because the connection is gone, a cancelled request, or
    // Disconnect.
    bool Connected() const { return FConnected; }
    // Why the last Connect failed, in the client library's words
    // ("<errno>: <message>") or the program's own; empty after a successful
    // Connect and before any.
    String ConnectError() const;

    // Loads the client library, obtains a client handle, sets the connect
    // timeout and logs in. True on a successful login; while connected it
    // does nothing more. Once the session has ended it logs in again.
    bool Connect();
    // The same with Settings in place of the component's own.
    bool Connect(const TLoginSettings& Settings);
    // A copy of what a login needs from the settings as they are now.
    TLoginSettings LoginSettings() const;
    // Closes the client handle, if one is held; no longer connected.
    void Disconnect();

    // Each listing sends one statement and appends one name per row of the
    // result to List, in the server's order. It appends all of them or none:
    // a failure, or a result without the listing's column, leaves List as it
    // was. List is never cleared. A failure that ends the session (the
    // connection is gone, or no longer in step) closes the client handle.
    void ListDatabases(TStrings* List);
    void ListTables(const String& Database, TStrings* List);
    void ListColumns(const String& Database, const String& Table, TStrings* List);
    void ListIndexes(const String& Database, const String& Table, TStrings* List);
    // The same listings, which also append to Details what each row tells
    // of its name, one entry per name appended; Details gets nothing when
    // the result lacks any field that they read.
    void ListColumns(const String& Database, const String& Table, TStrings* List,
                     std::vector<TColumnDetails>* Details);
    void ListIndexes(const String& Database, const String& Table, TStrings* List,
                     std::vector<TIndexDetails>* Details);
    // Why the last listing failed; an empty Reason after one that did not.
    TFailure ListError() const;

    // The component's requests, which run on a thread of its own, so that
    // the caller never waits on the network (RequestRunner.h).
    TRequestRunner& Requests();

    std::string_view ClassName() const override { return "TMySQLConnection"; }
    TPropTable Published() const override;

private:
    friend class TRequestRunner;

    String LibraryFile(const String& LibraryPath, const String& LibraryName) const;
    bool ConnectLocked(const TLoginSettings& Settings);
    bool LogIn(const TMySQLDirectConnect& Direct, const String& File);
    void CloseSession();
    // Each keeps the reason in FConnectError and returns false.
    bool Refuse(String Reason);
    bool RefuseWithLibraryReason(const String& Password, const String& Otherwise);
    bool CloseUnencrypted(TMySQLEncryption Mode);
    // Reads what a listing keeps beside each name from a row of Width fields
    // or more, each null for SQL NULL.
    struct TRowReader {
        unsigned Width;
        std::function<void(const char* const* Row)> Read;
    };
    void List(const String& Statement, unsigned Column, TStrings* List, const TRowReader* Details = nullptr);
    void ColumnsOf(const String& Database, const String& Table, TStrings* List, std::vector<TColumnDetails>* Details);
    void IndexesOf(const String& Database, const String& Table, TStrings* List, std::vector<TIndexDetails>* Details);
    // Each keeps the failure in FListError.
    void Fail(TFailure Failure);
    void FailWithLibraryReason(const String& Otherwise);
    // Lists what Request asks into Result, with the session lock held.
    void ListLocked(const TListingRequest& Request, TListingResult& Result);

    mutable std::mutex FSessionLock;
    clientlib::MYSQL* FClientHandle = nullptr;
    std::unique_ptr<TMySQLServerOption> FServerOption = std::make_unique<TMySQLServerOption>();
    std::atomic<bool> FConnected = false;
    String FConnectError;
    TFailure FListError;
    std::unique_ptr<TRequestRunner> FRunner;
};

// The host name that a client library takes for its local socket; the
// encryption settings are not used there.
inline constexpr std::string_view kLocalSocketHost = "localhost";
// Whether a client library reaches Host over its local socket: the name
// above, or no host at all.
constexpr bool IsLocalSocketHost(std::string_view Host)
{
    return Host.empty() || Host == kLocalSocketHost;
}

// How a person sees an encryption mode: "Off", "Preferred", "Required",
// "Verify server".
std::string_view EncryptionModeName(TMySQLEncryption Mode);

// A name between backquotes with every backquote in it doubled.
String QuotedIdentifier(const String& Name);

// The statements the listings send.
String ShowTablesStatement(const String& Database);
String ShowColumnsStatement(const String& Database, const String& Table);
String ShowIndexStatement(const String& Database, const String& Table);
