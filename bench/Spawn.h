// Runs other programs from the benchmarks: the catalogue server's script,
// a fresh copy of this process, the window probe, the command-line client.
#pragma once

#include <string>
#include <vector>

// Runs Args (Args[0] searched in PATH) and returns what it wrote to its
// standard output. Throws std::runtime_error when it cannot be run or exits
// with a status other than 0.
std::string RunCommand(const std::vector<std::string>& Args);

// The wall times from Args' start to the line Line in its standard output
// and to its exit, in milliseconds, and what it wrote. Throws like
// RunCommand, and when Line never came.
struct TTimedRun {
    double LineMs = 0;
    double ExitMs = 0;
    std::string Output;
};
TTimedRun TimeToLine(const std::vector<std::string>& Args, const std::string& Line);
