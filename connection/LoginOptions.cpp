#include "connection/LoginOptions.h"

#include "connection/Interruption.h"
#include "connection/Reasons.h"

#include <algorithm>
#include <iterator>

namespace {

// The settings that choose each mode, per family. MariaDB's Connector/C has
// no setting that refuses an unencrypted session without also checking the
// certificate, so for Required the server's greeting is checked before the
// login, and the session after it.
struct TModeSetting {
    TClientLibFamily Family;
    TMySQLEncryption Mode;
    std::string_view Option;
    unsigned Value;
};

constexpr TModeSetting kModeSettings[] = {
    {clfMariaDB, mePreferred, "MYSQL_OPT_SSL_ENFORCE", 1},
    {clfMariaDB, meRequired, "MYSQL_OPT_SSL_ENFORCE", 1},
    {clfMariaDB, meVerifyServer, "MYSQL_OPT_SSL_ENFORCE", 1},
    {clfMariaDB, meVerifyServer, "MYSQL_OPT_SSL_VERIFY_SERVER_CERT", 1},
    {clfMySQL, meOff, "MYSQL_OPT_SSL_MODE", clientlib::SSL_MODE_DISABLED},
    {clfMySQL, mePreferred, "MYSQL_OPT_SSL_MODE", clientlib::SSL_MODE_PREFERRED},
    {clfMySQL, meRequired, "MYSQL_OPT_SSL_MODE", clientlib::SSL_MODE_REQUIRED},
    {clfMySQL, meVerifyServer, "MYSQL_OPT_SSL_MODE", clientlib::SSL_MODE_VERIFY_IDENTITY},
};

// The files, passed in this order after the mode when they are named.
struct TFileSetting {
    std::string_view Option;
    String TMySQLDirectConnect::*File;
};

constexpr TFileSetting kFileSettings[] = {
    {"MYSQL_OPT_SSL_CA", &TMySQLDirectConnect::SslCA},
    {"MYSQL_OPT_SSL_CERT", &TMySQLDirectConnect::SslCert},
    {"MYSQL_OPT_SSL_KEY", &TMySQLDirectConnect::SslKey},
};

constexpr bool EveryOptionIsKnown()
{
    for (const TModeSetting& Setting : kModeSettings)
        if (!HasClientOption(Setting.Family, Setting.Option))
            return false;
    for (const TFileSetting& Setting : kFileSettings)
        if (!HasClientOption(clfMariaDB, Setting.Option) || !HasClientOption(clfMySQL, Setting.Option))
            return false;
    return true;
}
static_assert(EveryOptionIsKnown(), "an option name that its family's list lacks");

bool NamesAFile(const TMySQLDirectConnect& Direct)
{
    return !Direct.SslCA.empty() || !Direct.SslCert.empty() || !Direct.SslKey.empty();
}

TEncryptionPlan Refused(String Reason)
{
    return {.Calls = {}, .Must = false, .CheckGreeting = false, .Reason = std::move(Reason)};
}

} // namespace

TEncryptionPlan PlanEncryption(const TMySQLDirectConnect& Direct, TClientLibFamily Family, bool CanCheck)
{
    const TMySQLEncryption Mode = Direct.Encryption;
    const bool Must = Mode == meRequired || Mode == meVerifyServer;
    // "localhost" or no host is the local socket (the client library's
    // rule): no network is crossed, and servers count it as secure transport.
    if (ReachesLocalSocket(Direct))
        return {};
    if (Family == clfUnknown) {
        // Preferred accepts an unencrypted session, so such a library still
        // logs in as it does by default.
        if (Mode == meOff || (Mode == mePreferred && !NamesAFile(Direct)))
            return {};
        return Refused("Encryption " + Quoted(EncryptionModeName(Mode)) +
                       (NamesAFile(Direct) ? " with certificate files" : "") +
                       " is refused: this client library is of no kind whose encryption settings the "
                       "program knows (MariaDB Connector/C, MySQL's client library).");
    }
    if (Must && !CanCheck)
        return Refused("Encryption " + Quoted(EncryptionModeName(Mode)) +
                       " is refused: this client library cannot tell whether a session is encrypted.");

    TEncryptionPlan Plan{
        .Calls = {}, .Must = Must, .CheckGreeting = Family == clfMariaDB && Mode == meRequired, .Reason = {}};
    for (const TModeSetting& Setting : kModeSettings)
        if (Setting.Family == Family && Setting.Mode == Mode)
            Plan.Calls.push_back({FindClientOption(Family, Setting.Option), Setting.Value, {}});
    // Off never encrypts, so its files are of no use.
    for (const TFileSetting& Setting : kFileSettings)
        if (Mode != meOff && !(Direct.*Setting.File).empty())
            Plan.Calls.push_back({FindClientOption(Family, Setting.Option), 0, Direct.*Setting.File});
    return Plan;
}

std::vector<TLoginOption> PlanWaiting(const TMySQLDirectConnect& Direct, TClientLibFamily Family)
{
    std::vector<TLoginOption> Calls;
    if (Direct.ReadTimeOut > 0)
        for (std::string_view Name : {"MYSQL_OPT_READ_TIMEOUT", "MYSQL_OPT_WRITE_TIMEOUT"})
            if (const TClientOption* Option = FindClientOption(Family, Name))
                Calls.push_back({Option, Direct.ReadTimeOut, {}});
    // Every session, however it was opened, since a later request may ask
    // it to wait past the read time-out, or end its wait.
    if (const TClientOption* Wait = FindClientOption(Family, "MARIADB_OPT_IO_WAIT"))
        Calls.push_back({Wait, 0, {}, reinterpret_cast<const void*>(&ClientLibraryWait)});
    return Calls;
}

namespace {

// The methods that never send the password; those that send it over
// encryption, or encrypted to the server's public key, which an unencrypted
// session gets unchecked; and those that send it as typed.
constexpr std::string_view kChallengeMethods[] = {"mysql_native_password", "client_ed25519", "auth_gssapi_client"};
constexpr std::string_view kKeyMethods[] = {"caching_sha2_password", "sha256_password"};
constexpr std::string_view kClearTextMethods[] = {"mysql_clear_password", "dialog"};

// MariaDB Connector/C's error for a method outside MARIADB_OPT_RESTRICTED_AUTH.
constexpr unsigned kMethodNotAllowed = 5010;

template <std::size_t N>
bool OneOf(const std::string_view (&Methods)[N], std::string_view Name)
{
    return std::find(std::begin(Methods), std::end(Methods), Name) != std::end(Methods);
}

bool SureToBeEncrypted(const TMySQLDirectConnect& Direct)
{
    return Direct.Encryption == meRequired || Direct.Encryption == meVerifyServer;
}

bool KeyMethodsAllowed(const TMySQLDirectConnect& Direct)
{
    return ReachesLocalSocket(Direct) || SureToBeEncrypted(Direct);
}

bool ClearTextAllowed(const TMySQLDirectConnect& Direct)
{
    return ReachesLocalSocket(Direct) || Direct.Encryption == meVerifyServer;
}

template <std::size_t N>
void Append(String& List, const std::string_view (&Methods)[N])
{
    for (std::string_view Method : Methods) {
        if (!List.empty())
            List += ',';
        List += Method;
    }
}

// The method that the library's message names between single quotes.
std::string_view NamedMethod(std::string_view Message)
{
    const std::size_t Start = Message.find('\'');
    const std::size_t End = Start == std::string_view::npos ? Start : Message.find('\'', Start + 1);
    if (End == std::string_view::npos)
        return {};
    return Message.substr(Start + 1, End - Start - 1);
}

} // namespace

String LoginMethods(const TMySQLDirectConnect& Direct)
{
    String List;
    Append(List, kChallengeMethods);
    if (KeyMethodsAllowed(Direct))
        Append(List, kKeyMethods);
    if (ClearTextAllowed(Direct))
        Append(List, kClearTextMethods);
    return List;
}

std::vector<TLoginOption> PlanLoginLimits(const TMySQLDirectConnect& Direct, TClientLibFamily Family)
{
    std::vector<TLoginOption> Calls;
    // A pointer to 0 turns local files off in both families; a null one
    // would turn them on in MySQL's.
    if (const TClientOption* LocalFiles = FindClientOption(Family, "MYSQL_OPT_LOCAL_INFILE"))
        Calls.push_back({LocalFiles, 0, {}});
    if (const TClientOption* Methods = FindClientOption(Family, "MARIADB_OPT_RESTRICTED_AUTH"))
        Calls.push_back({Methods, 0, LoginMethods(Direct)});
    return Calls;
}

String MethodRefusedReason(const TMySQLDirectConnect& Direct, unsigned Error, std::string_view Message)
{
    if (Error != kMethodNotAllowed)
        return {};
    const std::string_view Named = NamedMethod(Message);
    const String Asked = "The server asked for the login method " + Quoted(Named);
    if (OneOf(kClearTextMethods, Named))
        return Asked + ", which would send the password as typed; the program allows it only over the local "
                       "socket or with encryption \u201CVerify server\u201D. The password was not sent.";
    if (OneOf(kKeyMethods, Named))
        return Asked + ", which could send the password to a key that no one checked; the program allows it only "
                       "over the local socket or with encryption \u201CRequired\u201D or \u201CVerify "
                       "server\u201D. The password was not sent.";
    // Connector/C names the method that a switch asked for wrongly, as
    // bytes left in its buffer: any other name is not told.
    return "The server asked to switch to a login method that the program does not allow here. It allows " +
           LoginMethods(Direct) +
           "; a method that sends the password as typed only over the local socket or with encryption "
           "\u201CVerify server\u201D. The password was not sent.";
}
