#include "connection/MySQLConnection.h"

#include "connection/LoginOptions.h"
#include "mysql/mysql.h"
#include "platform/Loader.h"

namespace {

constexpr std::string_view kVersionNames[] = {"mySQLver323", "mySQLver40", "mySQLver41", "mySQLver50"};
constexpr std::string_view kConnectionTypeNames[] = {"myDirectConnection", "myEmbeddedServer"};
constexpr std::string_view kEncryptionNames[] = {"meOff", "mePreferred", "meRequired", "meVerifyServer"};
constexpr std::string_view kEncryptionModeNames[] = {"Off", "Preferred", "Required", "Verify server"};

constexpr unsigned kClosePauseMs = 500;
constexpr char kPathDelimiter = '/';

clientlib::MYSQL* Handle(void* H)
{
    return static_cast<clientlib::MYSQL*>(H);
}

// Why a load found no library at File.
String NotLoadedReason(const String& File)
{
    if (!ClientLibFileFound)
        return "The client library " + Quoted(File) + " was not found.";
    return "The client library " + Quoted(File) + " could not be loaded.";
}

String MissingEntryReason(const String& File, const char* Entry)
{
    if (!ClientLibHandle) // the embedded mode, with no library loaded before
        return "No client library is loaded: the embedded-server mode loads none.";
    return "The client library " + Quoted(File) + " has no " + Entry + ", which logging in needs.";
}

String OptionRefusedReason(std::string_view Option)
{
    return "The client library refused the setting " + String(Option) + ".";
}

// The client library's own words for the last failed call on H,
// "<errno>: <message>", without Password wherever the message repeats it;
// empty when the library gives none.
String LibraryReason(clientlib::MYSQL* H, const String& Password)
{
    using namespace clientlib;
    const unsigned Number = mysql_errno ? mysql_errno(H) : 0;
    const char* Message = mysql_error ? mysql_error(H) : nullptr;
    if (Number == 0 && (!Message || !*Message))
        return {};
    String Text = Message ? Message : "";
    for (std::size_t At; !Password.empty() && (At = Text.find(Password)) != String::npos;)
        Text.replace(At, Password.size(), "***");
    return std::to_string(Number) + ": " + Text;
}

int SetOption(clientlib::MYSQL* H, const TLoginOption& Call)
{
    using namespace clientlib;
    const auto Number = static_cast<mysql_option>(Call.Option->Number);
    switch (Call.Option->Kind) {
    case TClientOptionKind::UInt:
        return mysql_options(H, Number, &Call.Value);
    case TClientOptionKind::Bool: {
        const my_bool On = Call.Value != 0;
        return mysql_options(H, Number, &On);
    }
    case TClientOptionKind::Text:
        return mysql_options(H, Number, Call.Text.c_str());
    }
    return 1;
}

// True when the session on H is encrypted.
bool Encrypted(clientlib::MYSQL* H)
{
    const char* Cipher = clientlib::mysql_get_ssl_cipher ? clientlib::mysql_get_ssl_cipher(H) : nullptr;
    return Cipher && *Cipher;
}

// The number of columns of a stored result, as the library reports it.
// Where it cannot say, only the first column is taken to exist: a result
// set has at least one.
unsigned ResultWidth(void* H, clientlib::MYSQL_RES* Result)
{
    using namespace clientlib;
    if (mysql_num_fields)
        return mysql_num_fields(Result);
    if (mysql_field_count)
        return mysql_field_count(Handle(H));
    return 1;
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

    FConnectError.clear();
    const TMySQLDirectConnect& Direct = *ServerOption()->DirectConnection();
    const String File = LibraryFile(Direct.LibraryName);
    if (ConnectionType == myDirectConnection) {
        HMODULE Module = nullptr;
        if (LoadClientLibrary(File, Module) == clsNotFound)
            return Refuse(NotLoadedReason(File));
    }
    // The embedded mode loads nothing and logs in through whatever client
    // library is bound already.
    FConnected = LogIn(Direct, File);
    return FConnected;
}

bool TMySQLConnection::Refuse(String Reason)
{
    FConnectError = std::move(Reason);
    return false;
}

bool TMySQLConnection::RefuseWithLibraryReason(const String& Password, const String& Otherwise)
{
    String Reason = LibraryReason(Handle(FClientHandle), Password);
    return Refuse(Reason.empty() ? Otherwise : std::move(Reason));
}

bool TMySQLConnection::LogIn(const TMySQLDirectConnect& Direct, const String& File)
{
    using namespace clientlib;
    if (!mysql_init)
        return Refuse(MissingEntryReason(File, "mysql_init"));
    // A mode the library cannot honour is refused before anything is sent.
    const TEncryptionPlan Plan = PlanEncryption(Direct, ClientLibFamily, mysql_get_ssl_cipher != nullptr);
    if (!Plan.Reason.empty())
        return Refuse(Plan.Reason);
    // A handle left by a failed attempt is closed before a new one is taken.
    if (FClientHandle && mysql_close)
        mysql_close(Handle(FClientHandle));
    FClientHandle = mysql_init(nullptr);
    if (!FClientHandle)
        return Refuse("The client library gave no client handle.");
    if (!mysql_options)
        return Refuse(MissingEntryReason(File, "mysql_options"));

    std::uint32_t TimeOut = Direct.TimeOut;
    if (mysql_options(Handle(FClientHandle), MYSQL_OPT_CONNECT_TIMEOUT, &TimeOut) != 0)
        return RefuseWithLibraryReason(Direct.UserPassword, OptionRefusedReason("MYSQL_OPT_CONNECT_TIMEOUT"));
    for (const TLoginOption& Call : Plan.Calls)
        if (SetOption(Handle(FClientHandle), Call) != 0)
            return RefuseWithLibraryReason(Direct.UserPassword, OptionRefusedReason(Call.Option->Name));
    if (!mysql_real_connect)
        return Refuse(MissingEntryReason(File, "mysql_real_connect"));
    // Empty settings go as empty texts, never as null.
    if (!mysql_real_connect(Handle(FClientHandle), Direct.Host.c_str(), Direct.UserName.c_str(),
                            Direct.UserPassword.c_str(), nullptr, Direct.Port, nullptr, 0))
        return RefuseWithLibraryReason(Direct.UserPassword, "The client library gave no reason.");
    if (Plan.Must && !Encrypted(Handle(FClientHandle)))
        return CloseUnencrypted(Direct.Encryption);
    return true;
}

// A client library may log in unencrypted where the mode forbids it; the
// session is closed before any statement is sent on it.
bool TMySQLConnection::CloseUnencrypted(TMySQLEncryption Mode)
{
    if (clientlib::mysql_close)
        clientlib::mysql_close(Handle(FClientHandle));
    FClientHandle = nullptr;
    return Refuse("The server did not encrypt the connection, which encryption " + Quoted(EncryptionModeName(Mode)) +
                  " asks for; it was closed before anything was sent.");
}

void TMySQLConnection::List(const String& Statement, unsigned Column, TStrings* List)
{
    using namespace clientlib;
    if (!List || !FClientHandle || !mysql_query || !mysql_store_result)
        return;
    if (mysql_query(Handle(FClientHandle), Statement.c_str()) != 0)
        return;
    // A stored result is complete or null: a server that stops or garbles
    // its answer gives no result, so the list gets every name or none.
    MYSQL_RES* Result = mysql_store_result(Handle(FClientHandle));
    if (!Result)
        return;
    // Whatever a server sends, a row is never read past its last column.
    if (mysql_fetch_row && Column < ResultWidth(FClientHandle, Result)) {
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

std::string_view EncryptionModeName(TMySQLEncryption Mode)
{
    return Mode < std::size(kEncryptionModeNames) ? kEncryptionModeNames[Mode] : std::string_view();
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
