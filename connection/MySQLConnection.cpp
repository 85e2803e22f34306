#include "connection/MySQLConnection.h"

#include "mysql/mysql.h"
#include "platform/Loader.h"

namespace {

constexpr std::string_view kVersionNames[] = {"mySQLver323", "mySQLver40", "mySQLver41", "mySQLver50"};
constexpr std::string_view kConnectionTypeNames[] = {"myDirectConnection", "myEmbeddedServer"};
constexpr std::string_view kEncryptionNames[] = {"meOff", "mePreferred", "meRequired", "meVerifyServer"};

constexpr unsigned kClosePauseMs = 500;
constexpr char kPathDelimiter = '/';

clientlib::MYSQL* Handle(void* H)
{
    return static_cast<clientlib::MYSQL*>(H);
}

} // namespace

// --- settings ---------------------------------------------------------------

void TMySQLDirectConnect::Assign(const TPersistent* Source)
{
    const auto* From = dynamic_cast<const TMySQLDirectConnect*>(Source);
    if (!From)
        return TPersistent::Assign(Source);
    LibraryName = From->LibraryName;
    UserName = From->UserName;
    UserPassword = From->UserPassword;
    Host = From->Host;
    Port = From->Port;
    Encryption = From->Encryption;
    SslCA = From->SslCA;
    SslCert = From->SslCert;
    SslKey = From->SslKey;
}

TPropTable TMySQLDirectConnect::Published() const
{
    using Self = TMySQLDirectConnect;
    static const TPropInfo Table[] = {
        props::Text<&Self::LibraryName>("LibraryName"),
        props::Text<&Self::UserName>("UserName"),
        props::Text<&Self::UserPassword>("UserPassword", TStoredRule::Never),
        props::Text<&Self::Host>("Host"),
        props::UInt32<&Self::Port>("Port"),
        props::UInt32<&Self::TimeOut>("TimeOut"),
        props::Enum<&Self::Encryption>("Encryption", kEncryptionNames, TStoredRule::WhenNotDefault, meOff),
        props::Text<&Self::SslCA>("SslCA"),
        props::Text<&Self::SslCert>("SslCert"),
        props::Text<&Self::SslKey>("SslKey"),
    };
    return Table;
}

void TMyEmbeddedServer::Assign(const TPersistent* Source)
{
    const auto* From = dynamic_cast<const TMyEmbeddedServer*>(Source);
    if (!From)
        return TPersistent::Assign(Source);
    LibraryName = From->LibraryName;
    DataPath = From->DataPath;
    LanguagePath = From->LanguagePath;
    Usebdb = From->Usebdb;
    UseInnodb = From->UseInnodb;
}

TPropTable TMyEmbeddedServer::Published() const
{
    using Self = TMyEmbeddedServer;
    static const TPropInfo Table[] = {
        props::Text<&Self::LibraryName>("LibraryName"),
        props::Text<&Self::DataPath>("DataPath"),
        props::Text<&Self::LanguagePath>("LanguagePath"),
        props::Boolean<&Self::Usebdb>("Usebdb"),
        props::Boolean<&Self::UseInnodb>("UseInnodb"),
    };
    return Table;
}

void TMySQLServerOption::Assign(const TPersistent* Source)
{
    const auto* From = dynamic_cast<const TMySQLServerOption*>(Source);
    if (!From)
        return TPersistent::Assign(Source);
    SetDirectConnection(From->DirectConnection());
    SetEmbeddedServer(From->EmbeddedServer());
}

TPropTable TMySQLServerOption::Published() const
{
    static const TPropInfo Table[] = {
        {.Name = "DirectConnection",
         .Kind = TPropKind::Object,
         .Object = [](TPersistent& O) -> TPersistent* {
             return static_cast<TMySQLServerOption&>(O).DirectConnection();
         }},
        {.Name = "EmbeddedServer",
         .Kind = TPropKind::Object,
         .Object = [](TPersistent& O) -> TPersistent* {
             return static_cast<TMySQLServerOption&>(O).EmbeddedServer();
         }},
    };
    return Table;
}

// --- the component ----------------------------------------------------------

TMySQLConnection::TMySQLConnection(TComponent* AOwner) : TComponent(AOwner) {}

TMySQLConnection::~TMySQLConnection()
{
    if (FClientHandle) {
        if (clientlib::mysql_close)
            clientlib::mysql_close(Handle(FClientHandle));
        Sleep(kClosePauseMs);
    }
}

TPropTable TMySQLConnection::Published() const
{
    using Self = TMySQLConnection;
    static const TPropInfo Table[] = {
        props::Enum<&Self::MySQLversion>("MySQLversion", kVersionNames, TStoredRule::WhenNotDefault, mySQLver323),
        props::Enum<&Self::ConnectionType>("ConnectionType", kConnectionTypeNames),
        props::Text<&Self::LibraryPath>("LibraryPath"),
        {.Name = "ServerOption",
         .Kind = TPropKind::Object,
         .Object = [](TPersistent& O) -> TPersistent* { return static_cast<Self&>(O).ServerOption(); }},
        props::Int32<&TComponent::DesignLeft>("Left", TStoredRule::WhenNotDefault),
        props::Int32<&TComponent::DesignTop>("Top", TStoredRule::WhenNotDefault),
    };
    return Table;
}

String TMySQLConnection::LibraryFile(const String& LibraryName) const
{
    String Path = LibraryPath;
    if (Path.empty() || Path.back() != kPathDelimiter)
        Path += kPathDelimiter;
    return Path + LibraryName;
}

bool TMySQLConnection::Connect()
{
    if (FConnected)
        return true;

    const TMySQLDirectConnect& Direct = *ServerOption()->DirectConnection();
    if (ConnectionType == myDirectConnection) {
        HMODULE Module = nullptr;
        LoadClientLibrary(LibraryFile(Direct.LibraryName), Module);
    }
    // The embedded mode loads nothing and logs in through whatever client
    // library is bound already.
    FConnected = LogIn(Direct);
    return FConnected;
}

bool TMySQLConnection::LogIn(const TMySQLDirectConnect& Direct)
{
    using namespace clientlib;
    if (!mysql_init)
        return false;
    // A handle left by a failed attempt is closed before a new one is taken.
    if (FClientHandle && mysql_close)
        mysql_close(Handle(FClientHandle));
    FClientHandle = mysql_init(nullptr);
    if (!FClientHandle || !mysql_options)
        return false;

    std::uint32_t TimeOut = Direct.TimeOut;
    if (mysql_options(Handle(FClientHandle), MYSQL_OPT_CONNECT_TIMEOUT, &TimeOut) != 0 || !mysql_real_connect)
        return false;
    // Empty settings go as empty texts, never as null.
    return mysql_real_connect(Handle(FClientHandle), Direct.Host.c_str(), Direct.UserName.c_str(),
                              Direct.UserPassword.c_str(), nullptr, Direct.Port, nullptr, 0) != nullptr;
}

void TMySQLConnection::List(const String& Statement, int Column, TStrings* List)
{
    using namespace clientlib;
    if (!List || !FClientHandle || !mysql_query || !mysql_store_result)
        return;
    if (mysql_query(Handle(FClientHandle), Statement.c_str()) != 0)
        return;
    MYSQL_RES* Result = mysql_store_result(Handle(FClientHandle));
    if (!Result)
        return;
    if (mysql_fetch_row) {
        TUpdateGuard Batch(*List);
        while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
            const char* Field = Row[Column];
            List->Add(Field ? String(Field) : String());
        }
    }
    if (mysql_free_result)
        mysql_free_result(Result);
}

void TMySQLConnection::ListDatabases(TStrings* List)
{
    this->List("SHOW DATABASES;", 0, List);
}

void TMySQLConnection::ListTables(const String& Database, TStrings* List)
{
    this->List(ShowTablesStatement(Database), 0, List);
}

void TMySQLConnection::ListColumns(const String& Database, const String& Table, TStrings* List)
{
    this->List(ShowColumnsStatement(Database, Table), 0, List);
}

void TMySQLConnection::ListIndexes(const String& Database, const String& Table, TStrings* List)
{
    this->List(ShowIndexStatement(Database, Table), 2, List);
}

// --- statements -------------------------------------------------------------

String QuotedIdentifier(const String& Name)
{
    String Quoted;
    Quoted.reserve(Name.size() + 2);
    Quoted += '`';
    for (char C : Name) {
        Quoted += C;
        if (C == '`')
            Quoted += '`';
    }
    Quoted += '`';
    return Quoted;
}

String ShowTablesStatement(const String& Database)
{
    return "SHOW TABLES FROM " + QuotedIdentifier(Database) + ";";
}

String ShowColumnsStatement(const String& Database, const String& Table)
{
    return "SHOW COLUMNS FROM " + QuotedIdentifier(Table) + " FROM " + QuotedIdentifier(Database) + ";";
}

String ShowIndexStatement(const String& Database, const String& Table)
{
    return "SHOW INDEX FROM " + QuotedIdentifier(Table) + " FROM " + QuotedIdentifier(Database) + ";";
}
