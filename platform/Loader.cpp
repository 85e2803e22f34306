/*
 * Passes each service on to the POSIX loader, stat or the standard thread library, and keeps no
 * state.
 */
#include "platform/Loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

HMODULE LoadLibrary(const std::string& Path)
{
    const std::string Exact = Path.find('/') == std::string::npos ? "./" + Path : Path;
    // RTLD_NOW makes an unresolved symbol fail the load here, not a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving references in others.
    return dlopen(Exact.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE Module, const char* Name)
{
    return dlsym(Module, Name);
}

void FreeLibrary(HMODULE Module)
{
    dlclose(Module);
}

bool FileExists(const std::string& Path)
{
    struct stat Info {};
    return !Path.empty() && stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

void Sleep(unsigned Milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
