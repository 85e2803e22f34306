// What the probes share: their clock, and their figures printed one a line
// ("key value", a whole number) for the benchmark to read.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using TClock = std::chrono::steady_clock;

inline double MsSince(TClock::time_point Begin)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - Begin).count();
}

inline void PrintFigure(const std::string& Key, double Value)
{
    std::printf("%s %.0f\n", Key.c_str(), Value);
}

inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}
