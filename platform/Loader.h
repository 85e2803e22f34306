// The operating system's services that the program uses: the dynamic
// loader, a file-existence test and a pause of the calling thread.
#pragma once

#include <string>

using HMODULE = void*;

// Loads the library file at Path; null when the loader refuses it. A path
// without '/' is passed as "./Path" so that the loader opens the file in the
// working directory, the same file that FileExists tests.
HMODULE LoadLibrary(const std::string& Path);
// The address of the export named Name exactly; null when there is none.
void* GetProcAddress(HMODULE Module, const char* Name);
void FreeLibrary(HMODULE Module);

// True when Path names an existing regular file (links followed); a
// directory does not count. Nothing but Path itself is looked at.
bool FileExists(const std::string& Path);

// Pauses the calling thread for Milliseconds.
void Sleep(unsigned Milliseconds);
