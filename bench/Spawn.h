// Runs other programs from the benchmarks: the catalogue server's script,
// a fresh copy of this process, the window probe, the command-line client.
#pragma once

#include <string>
#include <vector>

// Runs Args (Args[0] searched in PATH) and returns what it wrote to its
// standard output. Throws std::runtime_error when it cannot be run or exits
// with a status other than 0.
std::string RunCommand(const std::vector<std::string>& Args);

// Runs Args with its output thrown away and returns the wall time from the
// start to its exit, in milliseconds. Throws like RunCommand.
double TimeCommand(const std::vector<std::string>& Args);
