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

namespace {

// The report's lines that are (Details) or are not "NAME: VALUE" lines.
std::vector<std::string> ReportLines(const std::string& Report, bool Details)
{
    std::vector<std::string> Lines;
    std::ifstream In(Report);
    for (std::string Line; std::getline(In, Line);)
        if ((Line.find(": ") != std::string::npos) == Details)
            Lines.push_back(Line);
    return Lines;
}

} // namespace

std::vector<std::string> THostileServer::Arrived() const
{
    return ReportLines(FReport, false);
}

std::vector<std::string> THostileServer::Noted() const
{
    return ReportLines(FReport, true);
}
