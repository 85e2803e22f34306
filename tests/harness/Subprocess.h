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

// A program left running in the background: started by the constructor, which waits for the
// first line it writes to standard output; ended (SIGTERM, then reaped) by the destructor.
// Standard input is empty; standard error is shared with ours.
class TBackgroundProcess {
public:
    explicit TBackgroundProcess(const std::vector<std::string>& Argv);  // throws std::runtime_error
    ~TBackgroundProcess();
    TBackgroundProcess(const TBackgroundProcess&) = delete;
    TBackgroundProcess& operator=(const TBackgroundProcess&) = delete;

    const std::string& FirstLine() const { return FFirstLine; }

private:
    int FPid = -1;
    std::string FFirstLine;
};

// The port that a server printed as its first line. Throws std::runtime_error if there is none.
unsigned ParsePort(const std::string& Output);

// A new empty file in the temporary directory, its name starting with Stem, in which a tool of
// ours reports what it saw; its owner removes it. Throws std::runtime_error if none is made.
std::string NewReportFile(const std::string& Stem);
