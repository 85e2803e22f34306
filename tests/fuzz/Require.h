// The fuzzers' checks: a property that does not hold stops the run at once,
// so that libFuzzer keeps the input as a finding.
#pragma once

#include <cstdio>

[[noreturn]] inline void Fail(const char* What)
{
    std::fprintf(stderr, "property violated: %s\n", What);
    __builtin_trap();
}

inline void Require(bool Holds, const char* What)
{
    if (!Holds)
        Fail(What);
}
