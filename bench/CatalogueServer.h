// The benchmarks' catalogue server: a MariaDB server whose data directory is
// kept between runs (catalogue-server.sh seeds it once, which takes a while
// at full size). The directory is CATALOGUE_BENCH_DATA when that is set,
// else bench-data (or bench-data-smoke) in the build tree.
#pragma once

#include <string>

class TCatalogueServer {
public:
    // Size is "full", "large" or "smoke". Seeds the catalogue if needed and starts
    // its server unless it runs already. Throws std::runtime_error.
    explicit TCatalogueServer(const std::string& Size);
    // Stops the server if this object started it.
    ~TCatalogueServer();
    TCatalogueServer(const TCatalogueServer&) = delete;
    TCatalogueServer& operator=(const TCatalogueServer&) = delete;

    unsigned Port() const { return FPort; }
    // The authority that signed the server's certificate (for 127.0.0.1).
    std::string CaFile() const { return FDirectory + "/tls/ca.pem"; }

private:
    std::string FDirectory;
    unsigned FPort = 0;
    bool FStarted = false;
};
