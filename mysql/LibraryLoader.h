// The platform services that the binding uses to test, load, search and
// release a library file. They are replaceable so that tests can watch the
// binding's calls or stand in for the loader.
#pragma once

#include <string>

#include "platform/Loader.h"

struct TLibraryLoader {
    HMODULE (*Load)(const std::string& Path);
    void* (*Symbol)(HMODULE Module, const char* Name);
    void (*Free)(HMODULE Module);
    bool (*Exists)(const std::string& Path);
};

// The operating system's loader and file test; what the binding uses unless
// told otherwise.
inline constexpr TLibraryLoader PlatformLibraryLoader{
    &LoadLibrary, &GetProcAddress, &FreeLibrary, &FileExists};

// Makes the binding use Loader from now on. Pass PlatformLibraryLoader to
// restore the default.
void SetClientLibLoader(const TLibraryLoader& Loader);
