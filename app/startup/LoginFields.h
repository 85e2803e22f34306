// A login's settings, each described once: where the dialog's details, the
// client settings and the connection component hold it, and how the
// servers file, the option files and the command line name it. Merging and
// applying client settings, the servers file, the option files, the command
// line and the copies to and from the component all walk kLoginFields.
#pragma once

#include "app/startup/ClientSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Reads a value from text; false with the reason in Why, in words that
// follow the setting's name ("--port=x: ...").
template <class T>
using TParseValue = bool (*)(std::string_view Text, T& Value, std::string& Why);

// Where a setting of type T is held; null where a shape does not hold it.
template <class T>
struct TLoginSlots {
    using TValue = T;

    T TLoginDetails::* Details = nullptr;        // the login dialog's field
    std::optional<T> TClientSettings::* Client = nullptr; // the command line's and option files'
    T TMySQLDirectConnect::* Direct = nullptr;   // the connection component's
    // How the option files and the command line read it; null: as given.
    TParseValue<T> Parse = nullptr;
    // What the servers file must hold, in words after "is not"; empty for
    // a value that is any bytes or is named.
    std::string_view Valid = {};
};

// Bytes, a number (a port, seconds), or the encryption mode.
using TLoginValueSlots =
    std::variant<TLoginSlots<String>, TLoginSlots<std::uint32_t>, TLoginSlots<TMySQLEncryption>>;

// The command line's option for a setting; Long empty for none.
struct TLoginFlag {
    std::string_view Long = {};
    std::string_view Short = {}; // empty for none
    std::string_view Value = {}; // the value's name in the help
    std::string_view Help = {};
};

// What a setting is beyond where it is held and how it is named.
enum class TLoginRole : std::uint8_t {
    Plain,
    // A password: never written to the servers file, never shown back from
    // the component's settings, and never taken from the command line,
    // which other users can read: its option is known there only to be
    // refused, in any form and before any other is read, and --help names
    // it in words alone. A key alone in an option file asks for it, as the
    // dialog does.
    Secret,
    // One of the settings that say which server a login reaches: a kept
    // password goes only where each of them is as it was kept.
    NamesServer,
};

struct TLoginField {
    std::string_view Name;        // as notes and test failures name it
    TLoginValueSlots Slots;
    std::string_view ServersKey;  // the servers file's key; empty: not kept there
    std::string_view OptionKey;   // the option files' key; empty: not read from them
    TLoginFlag Flag;
    TLoginRole Role = TLoginRole::Plain;

    constexpr bool Secret() const { return Role == TLoginRole::Secret; }
    constexpr bool NamesServer() const { return Role == TLoginRole::NamesServer; }
};

// Every setting of a login, in the order --help lists their options. The
// option files' ssl and ssl-verify-server-cert flags are read into the
// encryption mode by the option file reader, which weighs them against
// ssl-mode; the dialog's LastAttemptFailed and FailureReason are the
// dialog's state, not settings, and are in no other shape.
inline constexpr TLoginField kLoginFields[] = {
    {"host", TLoginSlots<String>{&TLoginDetails::Host, &TClientSettings::Host, &TMySQLDirectConnect::Host},
     "Host", "host",
     {"host", "h", "HOST", "the server's host name or address; localhost, or an empty HOST, is the local socket"},
     TLoginRole::NamesServer},
    {"port",
     TLoginSlots<std::uint32_t>{&TLoginDetails::Port, &TClientSettings::Port, &TMySQLDirectConnect::Port,
                                ParsePortNumber, "a number from 1 to 65535"},
     "Port", "port", {"port", "P", "PORT", "the server's TCP port, 1 to 65535"}, TLoginRole::NamesServer},
    {"user", TLoginSlots<String>{&TLoginDetails::User, &TClientSettings::User, &TMySQLDirectConnect::UserName},
     "User", "user", {"user", "u", "USER", "the account to log in as"}, TLoginRole::NamesServer},
    {"password",
     TLoginSlots<String>{&TLoginDetails::Password, &TClientSettings::Password, &TMySQLDirectConnect::UserPassword},
     "", "password", {"password", "p", "PASSWORD", ""}, TLoginRole::Secret},
    {"socket", TLoginSlots<String>{&TLoginDetails::Socket, &TClientSettings::Socket, &TMySQLDirectConnect::Socket},
     "Socket", "socket",
     {"socket", "S", "FILE", "the server's local socket file (with no host given, the host is localhost)"},
     TLoginRole::NamesServer},
    {"encryption",
     TLoginSlots<TMySQLEncryption>{&TLoginDetails::Encryption, &TClientSettings::Encryption,
                                   &TMySQLDirectConnect::Encryption, ParseSslMode},
     "Encryption", "ssl-mode",
     {"ssl-mode", "", "MODE",
      "DISABLED, PREFERRED, REQUIRED or VERIFY_IDENTITY: the encryption Off, Preferred, Required or Verify server"}},
    {"ssl-ca", TLoginSlots<String>{&TLoginDetails::SslCA, &TClientSettings::SslCA, &TMySQLDirectConnect::SslCA},
     "CaFile", "ssl-ca", {"ssl-ca", "", "FILE", "the certificate authority to trust (none: the system's)"}},
    {"ssl-cert",
     TLoginSlots<String>{&TLoginDetails::SslCert, &TClientSettings::SslCert, &TMySQLDirectConnect::SslCert},
     "CertFile", "ssl-cert", {"ssl-cert", "", "FILE", "the client certificate"}},
    {"ssl-key", TLoginSlots<String>{&TLoginDetails::SslKey, &TClientSettings::SslKey, &TMySQLDirectConnect::SslKey},
     "KeyFile", "ssl-key", {"ssl-key", "", "FILE", "the client key"}},
    // No field of the dialog: FirstLogin hands it on beside the details.
    {"connect-timeout",
     TLoginSlots<std::uint32_t>{nullptr, &TClientSettings::ConnectTimeout, &TMySQLDirectConnect::TimeOut,
                                ParseSeconds},
     "", "connect-timeout", {"connect-timeout", "", "SECONDS", "how long a login waits for the server"}},
    {"ssh",
     TLoginSlots<String>{&TLoginDetails::SshHost, &TClientSettings::SshHost, &TMySQLDirectConnect::SshHost,
                         ParseSshHost},
     "SshHost", "", {"ssh", "", "[USER@]HOST[:PORT]", "reach the server through this SSH host, or a Host of ~/.ssh/config"},
     TLoginRole::NamesServer},
    {"ssh-key", TLoginSlots<String>{&TLoginDetails::SshKeyFile, nullptr, &TMySQLDirectConnect::SshKeyFile},
     "SshKeyFile", "", {}},
};

// Calls Visit(Field, Slots) for each field, Slots its TLoginSlots<T>.
template <class TVisit>
void ForEachLoginField(TVisit&& Visit)
{
    for (const TLoginField& Field : kLoginFields)
        std::visit([&](const auto& Slots) { Visit(Field, Slots); }, Field.Slots);
}

// The details as the component's settings hold them, but the password,
// which the dialog is given only where it was typed or kept.
void DetailsFromDirect(const TMySQLDirectConnect& Direct, TLoginDetails& Details);
// Every field of the details into the component's settings, the password too.
void DetailsToDirect(const TLoginDetails& Details, TMySQLDirectConnect& Direct);

// The command line's options that give every field of Details that has
// one, the password's aside: "--host=…", "--port=…", each value as the
// option reads it. Another run of the program given them opens the login
// dialog on the same server, reached the same way.
std::vector<std::string> CommandLineOf(const TLoginDetails& Details);

// A setting that the command line or the option files read has a client
// setting to be read into, and one the servers file keeps a field of the
// dialog's details.
consteval bool EveryFieldIsHeldWhereItIsRead()
{
    for (const TLoginField& Field : kLoginFields) {
        const bool Held = std::visit(
            [&](const auto& Slots) {
                return ((Field.Flag.Long.empty() && Field.OptionKey.empty()) || Slots.Client) &&
                       (Field.ServersKey.empty() || Slots.Details);
            },
            Field.Slots);
        if (!Held)
            return false;
    }
    return true;
}
static_assert(EveryFieldIsHeldWhereItIsRead());
