/*
 * Turns the cut and delay settings into command-line options for a proxy script, runs it as a
 * background process and reads back the byte counts it reports through a file.
 */
#include "FaultProxy.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

std::vector<std::string> ProxyArguments(unsigned TargetPort, const std::string& Report,
                                        const std::optional<TCut>& Cut, const std::optional<TDelay>& Delay)
{
    // -B: no bytecode cache is written beside the script.
    std::vector<std::string> Argv{CATALOGUE_PYTHON, "-B", CATALOGUE_FAULT_PROXY_SCRIPT, std::to_string(TargetPort), Report};
    if (Cut) {
        // An Offset of 100 towards the server becomes "--cut to-server:100".
        const char* Direction = Cut->Direction == TDirection::ToServer ? "to-server:" : "to-client:";
        Argv.insert(Argv.end(), {"--cut", Direction + std::to_string(Cut->Offset)});
        if (Cut->Once)
            Argv.push_back("--cut-once");
    }
    if (Delay)
        Argv.insert(Argv.end(),
                    {"--delay", std::to_string(Delay->PieceBytes) + ":" + std::to_string(Delay->PauseMs)});
    return Argv;
}

} // namespace

// Members are initialised in the order of their declaration: the report path has to exist before
// it is passed to the process, whose first line of output then gives the port.
TFaultProxy::TFaultProxy(unsigned TargetPort, std::optional<TCut> Cut, std::optional<TDelay> Delay)
    : FReport(NewReportFile("catalogue-proxy")), FProcess(ProxyArguments(TargetPort, FReport, Cut, Delay)),
      FPort(ParsePort(FProcess.FirstLine()))
{
}

TFaultProxy::~TFaultProxy()
{
    std::remove(FReport.c_str());
}

TPassed TFaultProxy::Passed() const
{
    TPassed Last;
    std::ifstream In(FReport);
    TPassed Line;
    // Last changes once both numbers of a line are read; an empty report gives zeros.
    while (In >> Line.ToServer >> Line.ToClient)
        Last = Line;
    return Last;
}
