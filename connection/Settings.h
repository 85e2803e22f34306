// The connection component's settings: its option groups, and a copy of
// what a login needs.
#pragma once

#include "platform/Classes.h"
#include "platform/Properties.h"

#include <cstdint>
#include <memory>
#include <string_view>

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
    // Where the server is reached other than by host and port, all empty
    // by default: the local socket's file (used with host "localhost");
    // an SSH host ([user@]host[:port] or a Host alias of the person's ssh
    // configuration) through which Host and Port are reached; the key file
    // that ssh is given for it (empty: what ssh itself would use).
    String Socket;
    String SshHost;
    String SshKeyFile;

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

// What a login needs, copied from a component's settings at one moment, so
// that a login on another thread never reads settings that their owner may
// be changing meanwhile.
struct TLoginSettings {
    TmyConnectionType ConnectionType = myDirectConnection;
    String LibraryPath;
    std::shared_ptr<const TMySQLDirectConnect> Direct;
    // The program that asks for an SSH key's passphrase (ssh's SSH_ASKPASS);
    // empty: ssh runs in batch mode and never asks.
    String SshAskPass{};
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
// Where a connection goes: Host and Port over TCP, or the Unix socket at
// Socket where one is named (Host then the local socket host).
struct TEndpoint {
    String Host;
    std::uint32_t Port = 0;
    String Socket; // empty: TCP, or the client library's own local socket
};

// Whether a login with Direct goes over this machine's local socket to the
// server, crossing no network: the local socket host and no SSH host.
bool ReachesLocalSocket(const TMySQLDirectConnect& Direct);

// How a person sees an encryption mode: "Off", "Preferred", "Required",
// "Verify server".
std::string_view EncryptionModeName(TMySQLEncryption Mode);
