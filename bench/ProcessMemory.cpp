/*
 * Scans the kernel's status text line by line for two sizes in kB; a size whose line is absent
 * stays 0, and stol ignores the padding and unit.
 */
#include "bench/ProcessMemory.h"

#include <fstream>
#include <malloc.h>
#include <string>

TProcessMemory ReadProcessMemory(bool ReleaseFree)
{
    if (ReleaseFree)
        malloc_trim(0);
    TProcessMemory Memory;
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.starts_with("VmRSS:"))
            Memory.ResidentKB = std::stol(Line.substr(6));
        else if (Line.starts_with("VmHWM:"))
            Memory.PeakResidentKB = std::stol(Line.substr(6));
    }
    return Memory;
}
