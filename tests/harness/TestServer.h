// A throwaway MariaDB server for tests, run by scripts/sandbox-server.sh in a fresh temporary
// directory on a free loopback port; root logs in with an empty password.
//
// If the test process dies without stopping it, the server stops by itself within a second or
// two and its directory is removed, so no server outlives the test run.
#pragma once

#include <string>
#include <vector>

// Encryption of a private server (certificates made by scripts/sandbox-server.sh at start).
enum class TServerTls {
    None,
    OwnCertificate,        // a certificate for 127.0.0.1 and localhost, from the authority CaFile()
    OtherHostCertificate,  // one for another host name, from the same authority
};

struct TServerSetup {
    bool Seed = true;    // load the standard catalogue (Catalogue.h)
    std::string Socket{};  // the local socket's path; empty: in the server's directory
    TServerTls Tls = TServerTls::None;
    bool RequireSecureTransport = false;  // refuse unencrypted TCP logins
    bool Ed25519 = false;  // load the ed25519 authentication plugin (scripts/server-plugins.sh)
};

class TestServer {
public:
    // The server seeded with the standard catalogue (Catalogue.h) that tests share: under ctest,
    // the one the test run started (the fixture shared_server, tests/harness/shared-server.sh),
    // which other test processes use at the same time; otherwise one of this process's own,
    // started on first use and stopped at process exit. Tests write to it only what no other
    // test reads (their own accounts), and read no global counter or log of it.
    static TestServer& Shared();

    // A private server, for tests that stop or restart it: started here, stopped and removed by
    // the destructor. Seed loads the standard catalogue. A Socket path puts the server's local
    // socket there instead of in its directory. Throws std::runtime_error on failure.
    explicit TestServer(bool Seed = true, std::string Socket = {});
    explicit TestServer(TServerSetup Setup);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void Stop();   // stop now, even while clients are connected
    void Start();  // start again on the same port with the same data
    void RestartWith(TServerTls Tls);  // stop, then start presenting another certificate
    // Freezes the server's process (SIGSTOP), as a server that stops answering without closing
    // its connections; Resume lets it go on (SIGCONT). Stop resumes a paused server first.
    void Pause();
    void Resume();

    unsigned Port() const { return FPort; }
    static std::string Host() { return "127.0.0.1"; }
    const std::string& Directory() const { return FDirectory; }  // data, error.log, ...

    // The files made for a server with encryption: the authority that signed the server's and
    // the client's certificates, a second authority that signed neither, and a client
    // certificate and key for an account created REQUIRE X509.
    std::string CaFile() const { return TlsFile("ca.pem"); }
    std::string OtherCaFile() const { return TlsFile("other-ca.pem"); }
    std::string ClientCertFile() const { return TlsFile("client.pem"); }
    std::string ClientKeyFile() const { return TlsFile("client-key.pem"); }

    // A counter of the server's global status (e.g. Ssl_finished_accepts, Com_show_databases).
    // Reading it is a login of its own. Throws std::runtime_error if there is no such counter.
    unsigned long long GlobalStatus(const std::string& Name) const;

    // Runs one statement with the server's own command-line client (utf8mb4, the client
    // library's default character set too) and returns field Column (0-based) of every row, as
    // the exact bytes of the value. A NULL field reads "NULL", a missing field "".
    // Throws std::runtime_error if the client fails.
    std::vector<std::string> ClientColumn(const std::string& Statement, int Column = 0) const;

    // The same as ClientColumn for another account: Login holds the client's options that say
    // who logs in and how (e.g. --user=..., --password=..., --ssl-ca=...); the client connects
    // over TCP to this server unless Login names a --socket. Empty if the client fails.
    std::vector<std::string> ClientColumnAs(const std::vector<std::string>& Login, const std::string& Statement,
                                            int Column = 0) const;

    // Runs SQL (several statements allowed) as root. Throws std::runtime_error on failure.
    void Execute(const std::string& Sql) const;

    // The real client library found when the build was configured: the directory and file name
    // of the actual file behind libmariadb.so.3.
    static std::string ClientLibraryDir();
    static std::string ClientLibraryName();

private:
    struct TRunning {};
    TestServer(TRunning, std::string Directory);  // a server started elsewhere, never stopped here

    std::string Script(const std::vector<std::string>& Args) const;
    std::string TlsFile(const std::string& Name) const { return FDirectory + "/tls/" + Name; }
    void Seed(const std::string& SqlFile) const;
    void Remove() noexcept;

    std::string FDirectory;
    TServerSetup FSetup;
    std::string FPluginDir;  // empty: the server's default
    unsigned FPort = 0;
    int FOwner = 0;  // the process that started the server; only it stops the server (0: none)
    bool FPaused = false;
};
