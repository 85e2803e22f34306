#include "bench/CatalogueServer.h"

#include "bench/Spawn.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

std::string DataDirectory(const std::string& Size)
{
    if (const char* Dir = std::getenv("CATALOGUE_BENCH_DATA"); Dir && *Dir)
        return Dir;
    // A large catalogue is the full one with a database more: one directory.
    return Size == "smoke" ? BENCH_DATA_DIR "-smoke" : BENCH_DATA_DIR;
}

} // namespace

TCatalogueServer::TCatalogueServer(const std::string& Size) : FDirectory(DataDirectory(Size))
{
    std::istringstream Answer(RunCommand({"bash", BENCH_SERVER_SCRIPT, "up", FDirectory, Size}));
    std::string State;
    Answer >> FPort >> State;
    if (FPort == 0)
        throw std::runtime_error("the catalogue server did not start");
    FStarted = State == "started";
}

TCatalogueServer::~TCatalogueServer()
{
    if (FStarted) {
        try {
            RunCommand({"bash", BENCH_SERVER_SCRIPT, "down", FDirectory});
        } catch (const std::exception&) {
            // Nothing more to do at exit; the next run starts it afresh.
        }
    }
}
