// A small MySQL-protocol server of ours that answers with crafted results (hostile-server.py),
// for what a real server never sends. Same shape as TestServer: the constructor starts it, the
// destructor stops it, and it stops by itself if this process dies.
#pragma once

#include "Subprocess.h"

#include <array>
#include <string>
#include <vector>

// What every statement gets unless the scenario answers it otherwise.
inline constexpr std::array<const char*, 2> kHostileDatabases = {"alpha", "beta"};
inline constexpr std::array<const char*, 2> kHostileTables = {"t1", "t2"};
inline constexpr std::array<const char*, 2> kHostileColumns = {"c1", "c2"};
inline constexpr std::array<const char*, 2> kHostileIndexes = {"PRIMARY", "by_c2"};

class THostileServer {
public:
    // Scenario: one of the names that hostile-server.py lists. Throws std::runtime_error if the
    // server does not start.
    explicit THostileServer(const std::string& Scenario);
    ~THostileServer();
    THostileServer(const THostileServer&) = delete;
    THostileServer& operator=(const THostileServer&) = delete;

    unsigned Port() const { return FPort; }
    static std::string Host() { return "127.0.0.1"; }

    // What clients have sent so far, over all connections, in order: "ssl-request" for an SSL
    // request, "login" for a login (HandshakeResponse), "statement" for each COM_QUERY. Each is
    // noted before it is answered: a client that has the answer finds it here.
    std::vector<std::string> Arrived() const;
    // What the server noted of those packets, over all connections, in order: the lines
    // "NAME: VALUE" of hostile-server.py, such as "login-capabilities: 0x00beaa05".
    std::vector<std::string> Noted() const;

private:
    std::string FReport;  // the server appends one line per packet noted here
    TBackgroundProcess FProcess;
    unsigned FPort;
};
