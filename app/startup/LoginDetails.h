// What a login is made of as the person sees it: the login dialog's fields,
// which the command line, the option files and the remembered servers fill.
#pragma once

#include "connection/Settings.h"
#include "platform/Classes.h"

#include <cstdint>
#include <functional>
#include <iosfwd>

// What the login dialog shows and gives back.
struct TLoginDetails {
    String Host;
    std::uint32_t Port = 0;
    String User;
    String Password;                // shown as given (an option file's, say); written on OK
    bool LastAttemptFailed = false; // shown as one line above the fields
    TMySQLEncryption Encryption = meOff;
    // Initialised here so that the details can be given by their first
    // fields alone.
    String SslCA{};                 // empty: the system's trusted authorities
    String SslCert{};
    String SslKey{};
    String FailureReason{};         // shown under that line; bytes, any
    // Where the server is reached other than by host and port.
    String Socket{};                // the local socket's file; empty: the library's own
    String SshHost{};               // [user@]host[:port] or a Host alias of ~/.ssh/config; empty: no tunnel
    String SshKeyFile{};            // empty: what ssh itself would use (agent, config)

    friend bool operator==(const TLoginDetails&, const TLoginDetails&) = default;
};

// Every field by name, as a test's failure shows it (GoogleTest finds it
// beside the type); a password only by its length.
void PrintTo(const TLoginDetails& Details, std::ostream* Out);

// Returns false on Cancel, leaving Details as they came.
using TLoginPrompt = std::function<bool(TLoginDetails& Details)>;

