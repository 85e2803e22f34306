#include "connection/LoginOptions.h"

#include "connection/Interruption.h"
#include "connection/Reasons.h"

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

std::vector<TLoginOption> PlanWaiting(const TMySQLDirectConnect& Direct, TClientLibFamily Family, bool Interruptible)
{
    std::vector<TLoginOption> Calls;
    if (Direct.ReadTimeOut > 0)
        for (std::string_view Name : {"MYSQL_OPT_READ_TIMEOUT", "MYSQL_OPT_WRITE_TIMEOUT"})
            if (const TClientOption* Option = FindClientOption(Family, Name))
                Calls.push_back({Option, Direct.ReadTimeOut, {}});
    if (const TClientOption* Wait = FindClientOption(Family, "MARIADB_OPT_IO_WAIT"); Wait && Interruptible)
        Calls.push_back({Wait, 0, {}, reinterpret_cast<const void*>(&ClientLibraryWait)});
    return Calls;
}
