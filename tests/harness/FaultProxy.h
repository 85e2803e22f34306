// A TCP proxy of ours (fault-proxy.py) between a client and a server on this machine, that cuts
// each connection after a given number of bytes in one direction, or lets bytes through in
// small delayed pieces. Same shape as TestServer: the constructor starts it, the destructor stops
// it, and it stops by itself if this process dies.
#pragma once

#include "Subprocess.h"

#include <cstddef>
#include <optional>
#include <string>

enum class TDirection { ToServer, ToClient };

// Once Offset bytes of a connection have passed in Direction, the next one does not: both sides
// are closed instead. Once: only the first connection is cut, as by a fault that happened once.
struct TCut {
    TDirection Direction;
    std::size_t Offset;
    bool Once = false;
};

// Bytes go on in pieces of at most PieceBytes, each after a pause of PauseMs, both ways.
struct TDelay {
    unsigned PieceBytes;
    unsigned PauseMs;
};

// Bytes that have passed each way, over all connections.
struct TPassed {
    std::size_t ToServer = 0;
    std::size_t ToClient = 0;
};

class TFaultProxy {
public:
    // Forwards to TargetPort on the loopback address. Throws std::runtime_error if the proxy
    // does not start.
    explicit TFaultProxy(unsigned TargetPort, std::optional<TCut> Cut = {}, std::optional<TDelay> Delay = {});
    ~TFaultProxy();
    TFaultProxy(const TFaultProxy&) = delete;
    TFaultProxy& operator=(const TFaultProxy&) = delete;

    unsigned Port() const { return FPort; }
    static std::string Host() { return "127.0.0.1"; }

    // Counted before they are forwarded: once a client has its answer, the request and the
    // answer are both in.
    TPassed Passed() const;

private:
    std::string FReport;  // the proxy appends "TO_SERVER TO_CLIENT" lines here
    TBackgroundProcess FProcess;
    unsigned FPort;
};
