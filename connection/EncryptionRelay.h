// The program's own stand on the wire for a login that must be encrypted
// where the client library would log in unencrypted: MariaDB Connector/C,
// asked to encrypt without checking the certificate (MYSQL_OPT_SSL_ENFORCE),
// goes on unencrypted with a server that offers no encryption. For
// encryption "Required" with that library the program connects to the
// server itself and reads its greeting before any login is sent; the
// library then connects to a private Unix socket of the relay, which passes
// the greeting on and the library's first packet only if it is the request
// to encrypt, and after that copies bytes both ways for the life of the
// session. The check and the login are one connection, so a server cannot
// offer encryption to the check and not to the login.
#pragma once

#include "connection/PrivateSocket.h"
#include "connection/Settings.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TEncryptionRelay {
public:
    TEncryptionRelay() = default;
    ~TEncryptionRelay() { Close(); }
    TEncryptionRelay(const TEncryptionRelay&) = delete;
    TEncryptionRelay& operator=(const TEncryptionRelay&) = delete;

    // On the session's thread: connects to Upstream (its Unix socket where
    // one is named, else its host and port over TCP), reads the server's
    // first packet and, when it is a greeting that offers encryption
    // (protocol 10 with CLIENT_SSL), starts relaying on SocketPath(): empty
    // then. Else why the login is not sent, in the program's words, and
    // nothing runs. Each of a host's addresses is tried in turn, as the
    // client library does, each within Direct.TimeOut seconds (0: no
    // limit), and the greeting is read within as long again; each wait goes
    // through WaitForSocket, so cancelling the request ends it. Direct is
    // the person's settings: its mode, host and port are what the words name.
    String Open(const TMySQLDirectConnect& Direct, const TEndpoint& Upstream);
    // The same over Addresses (numeric, tried in this order, on Direct's
    // port) in place of those that a host name resolves to.
    String Open(const TMySQLDirectConnect& Direct, const std::vector<String>& Addresses);
    // The socket the client library connects to, as "localhost"; empty
    // while the relay does not run.
    const String& SocketPath() const { return FSocket.Path(); }
    // Ends the relay, if it runs: both connections are closed, the relay's
    // thread joined and its folder removed. Any thread but the relay's.
    void Close();
    // Why the relay closed both connections before the login reached the
    // server, in the program's words; empty where it did not. Complete once
    // Close has returned.
    String Refusal() const;

private:
    String Start(const TMySQLDirectConnect& Direct, int Upstream, std::string Greeting);
    // The relay's thread: it owns the sockets below until it ends.
    void Run();
    int AcceptOwn();
    bool PassFirstPacket(int Client);
    void Copy(int Client);
    void Refuse(String Reason);
    // Waits until Fd is ready for Events; false once Close asks the relay
    // to end, or on an error.
    bool WaitFor(int Fd, short Events) const;
    bool SendAll(int Fd, std::string_view Data) const;
    bool ReadExact(int Fd, std::size_t Size, std::string& Data) const;

    TPrivateSocket FSocket{"catalogue-relay", "relay"};
    String FServer; // its host and port, as the words name them
    String FMode;   // the encryption mode, quoted
    std::string FGreeting;
    int FListening = -1;
    int FUpstream = -1;
    int FWake = -1; // an eventfd that Close writes to
    std::thread FThread;
    mutable std::mutex FLock;
    String FRefusal;
};
