// A tunnel to a server behind an SSH host: the system's ssh, started with a
// local forward to the server's host and port as the SSH host sees them,
// from a Unix socket in a folder that only this user can enter (or, where a
// session cannot go through a Unix socket, from a free loopback port). The
// person's own ssh configuration, agent, known hosts and jump hosts apply;
// the program adds only what the forward needs, turns connection sharing
// off so that no ssh outlives the tunnel, and never weakens host-key
// checking.
#pragma once

#include "connection/PrivateSocket.h"
#include "platform/Classes.h"

#include <cstdint>
#include <sys/types.h>
#include <vector>

// An SSH host setting, "[user@]host[:port]" or a Host alias of the person's
// ssh configuration, as ssh is given it: the destination, and the port
// (0: whatever ssh's configuration says). A non-empty Reason says why the
// setting cannot be used.
struct TSshDestination {
    String Destination;
    std::uint32_t Port = 0;
    String Reason;
};
TSshDestination ParseSshHost(const String& SshHost);

// The ssh program that a tunnel would run: the first "ssh" on PATH that can
// be executed; empty when there is none.
String FindSshProgram();
// Why no tunnel can be started, in the program's words, or empty when ssh
// is there.
String NoSshReason();

// What a tunnel is asked for.
struct TTunnelRequest {
    String SshHost;       // as ParseSshHost takes it
    String KeyFile;       // given to ssh with -i; empty: none
    String TargetHost;    // the server, as the SSH host reaches it
    std::uint32_t TargetPort = 0;
    String AskPass;       // SSH_ASKPASS for ssh; empty: batch mode, never a question
    std::uint32_t TimeOut = 0; // seconds until the forward must listen; 0: no limit
    // A forward from a port on 127.0.0.1, which any user of this machine can
    // reach, in place of the private Unix socket.
    bool OverTcp = false;
};

// ssh's arguments after the program's name, for a forward from LocalEnd:
// "127.0.0.1:PORT" or a Unix socket's path.
std::vector<String> SshArguments(const TTunnelRequest& Request, const TSshDestination& Destination,
                                 const String& LocalEnd);

// One ssh process. Open and Close run on the thread that owns the session;
// a Cancel of the request running there (Interruption.h) ends Open's wait.
class TSshTunnel {
public:
    TSshTunnel() = default;
    ~TSshTunnel();
    TSshTunnel(const TSshTunnel&) = delete;
    TSshTunnel& operator=(const TSshTunnel&) = delete;

    // Starts ssh and waits until its forward takes connections, ssh ends,
    // the time runs out or the request is cancelled. True when ssh's forward
    // listens at LocalSocket(), or on 127.0.0.1 at LocalPort() over TCP;
    // else Reason says why, with ssh's own words where it said any, and no
    // ssh process or socket folder is left.
    bool Open(const TTunnelRequest& Request, String& Reason);
    // Ends ssh, with whatever it started, and reaps it, at once where it
    // does not end within a moment of being asked to; removes the socket
    // and its folder.
    void Close();
    // Whether ssh still runs; one that has ended is reaped.
    bool Running();
    // What ssh has written to its standard error since it was last asked,
    // without waiting.
    String News();

    // The forward's end: a port on 127.0.0.1 (0 for none), or a Unix
    // socket's path (empty for none).
    unsigned LocalPort() const { return FPort; }
    const String& LocalSocket() const { return FSocket.Path(); }
    pid_t ProcessId() const { return FPid; }

private:
    bool Start(const TTunnelRequest& Request, const TSshDestination& Destination, String& Reason);
    // Chooses the forward's end, a private socket or a free port; false,
    // with the reason, when there is none.
    bool ChooseEnd(bool OverTcp, String& Reason);
    bool AwaitForward(std::uint32_t TimeOut, String& Reason);
    bool Listens() const;
    void Reap();

    pid_t FPid = -1;
    int FDone = -1;   // readable once ssh has ended (a process descriptor)
    int FWords = -1;  // ssh's standard error
    unsigned FPort = 0;
    TPrivateSocket FSocket{"catalogue-ssh", "forward"};
};
