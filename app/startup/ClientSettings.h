// The login settings that the command line and the server client's option
// files both give, in the client's own spelling, and how their values read.
#pragma once

#include "app/startup/LoginDetails.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// Each setting is empty when it was not given; each can be left out where
// the settings are given by name.
struct TClientSettings {
    std::optional<String> Host{};
    std::optional<std::uint32_t> Port{};
    std::optional<String> User{};
    std::optional<String> Password{}; // only ever from an option file
    std::optional<String> Socket{};
    std::optional<TMySQLEncryption> Encryption{};
    std::optional<String> SslCA{};
    std::optional<String> SslCert{};
    std::optional<String> SslKey{};
    std::optional<String> SshHost{};
    std::optional<std::uint32_t> ConnectTimeout{}; // seconds

    // Every setting that Later gives replaces this one's.
    void Merge(const TClientSettings& Later);
    // Writes the settings given into Details; the connect timeout is no
    // field of the dialog and is left to the caller.
    void ApplyTo(TLoginDetails& Details) const;

    friend bool operator==(const TClientSettings&, const TClientSettings&) = default;
};

// The settings given, by name, as a test's failure shows them; a password
// only by its length.
void PrintTo(const TClientSettings& Settings, std::ostream* Out);

// The value parsers. Each returns false with the reason in Why, in words
// that follow the option's name ("--port=x: ...").
// A port: a number from 1 to 65535.
bool ParsePortNumber(std::string_view Text, std::uint32_t& Port, std::string& Why);
// A count of seconds from 0 to 4294967295.
bool ParseSeconds(std::string_view Text, std::uint32_t& Seconds, std::string& Why);
// DISABLED, PREFERRED, REQUIRED or VERIFY_IDENTITY in any case, as the
// program's Off, Preferred, Required and Verify server. VERIFY_CA is refused
// by name: the program checks a server's certificate and its host together.
bool ParseSslMode(std::string_view Text, TMySQLEncryption& Mode, std::string& Why);
// A mode as ParseSslMode reads it: "DISABLED", "PREFERRED", "REQUIRED" or
// "VERIFY_IDENTITY".
std::string_view SslModeName(TMySQLEncryption Mode);
// An SSH host, [USER@]HOST[:PORT] or a Host alias of ~/.ssh/config, its
// HOST[:PORT] read as an address's is. It is handed to ssh as an argument:
// it must not read as an option of ssh's, nor hold a blank. Defined with
// the address's parser.
bool ParseSshHost(std::string_view Text, String& SshHost, std::string& Why);
