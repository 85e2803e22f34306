// The settings of the connection component and of its two option groups:
// what Assign copies, and how each is described for stored descriptions.
#include "connection/MySQLConnection.h"

namespace {

// Each settings class describes itself through Published, which returns a static table of named
// entries, and takes over another object's values through Assign. TMySQLDirectConnect ties the two
// together: its Assign walks its own table and copies through the entries' getters and setters.
// TMyEmbeddedServer copies field by field, and TMySQLServerOption passes each group on to that
// group's own Assign.
constexpr std::string_view kVersionNames[] = {"mySQLver323", "mySQLver40", "mySQLver41", "mySQLver50"};
constexpr std::string_view kConnectionTypeNames[] = {"myDirectConnection", "myEmbeddedServer"};
constexpr std::string_view kEncryptionNames[] = {"meOff", "mePreferred", "meRequired", "meVerifyServer"};
// EncryptionModeName indexes this by the enum's value, so the order must follow TMySQLEncryption:
// meRequired is 2 and gives "Required".
constexpr std::string_view kEncryptionModeNames[] = {"Off", "Preferred", "Required", "Verify server"};
// The setting of TMySQLDirectConnect that Assign leaves as it is.
constexpr std::string_view kNotAssigned = "TimeOut";

} // namespace

// Every published setting but the connect timeout, the password too.
void TMySQLDirectConnect::Assign(const TPersistent* Source)
{
    const auto* From = dynamic_cast<const TMySQLDirectConnect*>(Source);
    // The cast gives null for a null Source as well as for an object of another class; both are
    // left to the base class.
    if (!From)
        return TPersistent::Assign(Source);
    // A setting added to Published is copied with no change here. UserPassword is copied too,
    // since its Never rule is not looked at. TimeOut is left out by its published name, so
    // renaming that entry without kNotAssigned would make it copied.
    for (const TPropInfo& Prop : Published())
        if (Prop.Get && Prop.Set && Prop.Name != kNotAssigned)
            Prop.Set(*this, Prop.Get(*From));
}

TPropTable TMySQLDirectConnect::Published() const
{
    using Self = TMySQLDirectConnect;
    // Built once, at the first call, and shared by all objects: the entries refer to members, not
    // to one object's values.
    static const TPropInfo Table[] = {
        props::Text<&Self::LibraryName>("LibraryName"),
        props::Text<&Self::UserName>("UserName"),
        props::Text<&Self::UserPassword>("UserPassword", TStoredRule::Never),
        props::Text<&Self::Host>("Host"),
        props::UInt32<&Self::Port>("Port"),
        props::UInt32<&Self::TimeOut>("TimeOut"),
        props::UInt32<&Self::ReadTimeOut>("ReadTimeOut", TStoredRule::WhenNotDefault, 0),
        props::Enum<&Self::Encryption>("Encryption", kEncryptionNames, TStoredRule::WhenNotDefault, meOff),
        props::Text<&Self::SslCA>("SslCA"),
        props::Text<&Self::SslCert>("SslCert"),
        props::Text<&Self::SslKey>("SslKey"),
        props::Text<&Self::Socket>("Socket"),
        props::Text<&Self::SshHost>("SshHost"),
        props::Text<&Self::SshKeyFile>("SshKeyFile"),
    };
    return Table;
}

void TMyEmbeddedServer::Assign(const TPersistent* Source)
{
    const auto* From = dynamic_cast<const TMyEmbeddedServer*>(Source);
    if (!From)
        return TPersistent::Assign(Source);
    // Nothing here goes through the table, so a new field needs a line of its own both here and in
    // Published.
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
    // The groups' contents are copied, so the two objects never share a group. This object's
    // connect timeout stays as it was, because the copy runs through TMySQLDirectConnect::Assign.
    SetDirectConnection(From->DirectConnection());
    SetEmbeddedServer(From->EmbeddedServer());
}

TPropTable TMySQLServerOption::Published() const
{
    static const TPropInfo Table[] = {
        {.Name = "DirectConnection",
         .Kind = TPropKind::Object,
         .Object = [](TPersistent& O) -> TPersistent* {
             // The cast is unchecked: O must be a TMySQLServerOption. The result is the live
             // group, still owned by O.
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

std::string_view EncryptionModeName(TMySQLEncryption Mode)
{
    // A value of 4 or more gives an empty view instead of a read past the array.
    return Mode < std::size(kEncryptionModeNames) ? kEncryptionModeNames[Mode] : std::string_view();
}

bool ReachesLocalSocket(const TMySQLDirectConnect& Direct)
{
    return Direct.SshHost.empty() && IsLocalSocketHost(Direct.Host);
}
