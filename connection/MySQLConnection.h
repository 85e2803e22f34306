// The connection component: settings, login and the four catalogue listings.
#pragma once

#include "connection/NameDetails.h"
#include "mysql/ClientTypes.h"
#include "platform/Classes.h"
#include "platform/Properties.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    TMySQLEncryption Encryption = meOff;
    String SslCA;   // CA certificate file; empty: the system's trusted authorities
    String SslCert; // client certificate file
    String SslKey;  // client key file

    // Copies everything but TimeOut from a TMySQLDirectConnect.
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

class TMySQLConnection : public TComponent {
public:
    explicit TMySQLConnection(TComponent* AOwner);
    // Closes the client handle, if one is held, and pauses 500 ms.
    ~TMySQLConnection() override;

    TmyConnectionType ConnectionType = myDirectConnection;
    String LibraryPath = "c:\\mysql\\bin";
    TMySQLversion MySQLversion = mySQLver323;

    TMySQLServerOption* ServerOption() const { return FServerOption.get(); }
    void SetServerOption(const TPersistent* Value) { FServerOption->Assign(Value); }
    bool Connected() const { return FConnected; }
    // Why the last Connect failed, in the client library's words
    // ("<errno>: <message>") or the program's own; empty after a successful
    // Connect and before any.
    const String& ConnectError() const { return FConnectError; }

    // Loads the client library, obtains a client handle, sets the connect
    // timeout and logs in. True on a successful login; once connected it
    // does nothing more and stays connected.
    bool Connect();

    // Each listing sends one statement and appends one name per row of the
    // result to List, in the server's order. It appends all of them or none:
    // a failure, or a result without the listing's column, leaves List as it
    // was. List is never cleared.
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

    std::string_view ClassName() const override { return "TMySQLConnection"; }
    TPropTable Published() const override;

private:
    String LibraryFile(const String& LibraryName) const;
    bool LogIn(const TMySQLDirectConnect& Direct, const String& File);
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

    clientlib::MYSQL* FClientHandle = nullptr;
    std::unique_ptr<TMySQLServerOption> FServerOption = std::make_unique<TMySQLServerOption>();
    bool FConnected = false;
    String FConnectError;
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
