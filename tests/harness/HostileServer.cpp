/*
 * Runs the server script for one scenario and reads what it noted from a report file that both
 * sides know by its path.
 */
#include "HostileServer.h"

#include <cstdio>
#include <fstream>

// -B: no bytecode cache is written beside the script.
THostileServer::THostileServer(const std::string& Scenario)
    : FReport(NewReportFile("catalogue-hostile")),
      FProcess({CATALOGUE_PYTHON, "-B", CATALOGUE_HOSTILE_SERVER_SCRIPT, Scenario, "--report", FReport}),
      FPort(ParsePort(FProcess.FirstLine()))
{
}

THostileServer::~THostileServer()
{
    std::remove(FReport.c_str());
}

// Reads the file from its start on each call, so earlier lines are returned again.
std::vector<std::string> THostileServer::Arrived() const
{
    std::vector<std::string> Lines;
    std::ifstream In(FReport);
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}
