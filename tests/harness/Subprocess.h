// Runs a program and collects what it writes to standard output.
#pragma once

#include <string>
#include <vector>

struct TProcessResult {
    int Status = -1;  // exit status, -1 if the program could not run or was killed by a signal
    std::string Output;
};

// Argv[0] is looked up on PATH. Standard input is empty; standard error is shared with ours.
// ExtraEnvironment entries ("NAME=value") are added to our environment.
TProcessResult RunProcess(const std::vector<std::string>& Argv,
                          const std::vector<std::string>& ExtraEnvironment = {});
