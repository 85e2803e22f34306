#include "HostileServer.h"

THostileServer::THostileServer(const std::string& Scenario)
    : FProcess({CATALOGUE_PYTHON, CATALOGUE_HOSTILE_SERVER_SCRIPT, Scenario}), FPort(ParsePort(FProcess.FirstLine()))
{
}
