// This process's memory as the kernel counts it.
#pragma once

struct TProcessMemory {
    long ResidentKB = 0;     // VmRSS
    long PeakResidentKB = 0; // VmHWM
};

// Reads /proc/self/status. With ReleaseFree, hands the heap's free pages
// back to the system first, so that the resident size counts what is in use.
TProcessMemory ReadProcessMemory(bool ReleaseFree = false);
