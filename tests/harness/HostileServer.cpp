#include "HostileServer.h"

// -B: no bytecode cache is written beside the script.
THostileServer::THostileServer(const std::string& Scenario)
    : FProcess({CATALOGUE_PYTHON, "-B", CATALOGUE_HOSTILE_SERVER_SCRIPT, Scenario}),
      FPort(ParsePort(FProcess.FirstLine()))
{
}
