#include "mysql/mysql.h"

#include "mysql/LibraryLoader.h"

#include <mutex>

HMODULE ClientLibHandle = nullptr;
TClientLibStatus ClientLibStatus = clsNotLoaded;
TClientLibFamily ClientLibFamily = clfUnknown;
bool ClientLibFileFound = false;

namespace clientlib {
#define CLIENT_ENTRY(Ret, Name, Params) T##Name Name = nullptr;
#include "mysql/EntryPoints.inc"
#define CLIENT_ENTRY(Ret, Name, Params) T##Name Name = nullptr;
#include "mysql/OptionalEntryPoints.inc"
}  // namespace clientlib

namespace {

const char* const DefaultFileName = "libmysql.dll";

TLibraryLoader Loader = PlatformLibraryLoader;

// Loads and unloads come from whichever thread logs in first.
std::mutex BindingLock;

// Whether this thread has set up its own state in the loaded library.
thread_local bool ThreadUsesLibrary = false;
// Threads left to end by themselves that may still be in the library.
int ThreadsLeftInLibrary = 0;

// Stores the library's export named Name in Slot, null included. A miss
// makes the whole load incomplete, but the pass goes on.
template <class TSlot>
void BindEntryPoint(TSlot& Slot, const char* Name)
{
    Slot = reinterpret_cast<TSlot>(Loader.Symbol(ClientLibHandle, Name));
    if (!Slot)
        ClientLibStatus = clsEntryMissing;
}

void BindEntryPoints()
{
#define CLIENT_ENTRY(Ret, Name, Params) BindEntryPoint(clientlib::Name, #Name);
#include "mysql/EntryPoints.inc"
#define CLIENT_ENTRY(Ret, Name, Params) \
    clientlib::Name = reinterpret_cast<clientlib::T##Name>(Loader.Symbol(ClientLibHandle, #Name));
#include "mysql/OptionalEntryPoints.inc"
}

TClientLibFamily LoadedFamily()
{
    for (const TClientFamilyInfo& Info : ClientFamilies)
        if (Loader.Symbol(ClientLibHandle, Info.Marker))
            return Info.Family;
    return clfUnknown;
}

// Unloads the library at process exit. Its destructor runs after main has
// returned, so after the window, whose connection component closes its
// client handle inside the library, has been destroyed.
struct TClientLibFinaliser {
    TClientLibFinaliser() = default;
    TClientLibFinaliser(const TClientLibFinaliser&) = delete;
    TClientLibFinaliser& operator=(const TClientLibFinaliser&) = delete;
    ~TClientLibFinaliser() { FreeClientLibrary(); }
} ClientLibFinaliser;

}  // namespace

void SetClientLibLoader(const TLibraryLoader& NewLoader)
{
    Loader = NewLoader;
}

TClientLibStatus LoadClientLibrary(const String& Path, HMODULE& Handle)
{
    std::lock_guard Lock(BindingLock);
    if (ClientLibHandle) {
        Handle = ClientLibHandle;
        return ClientLibStatus = clsReady;
    }
    const String File = Path.empty() ? DefaultFileName : Path;
    ClientLibFileFound = Loader.Exists(File);
    if (ClientLibFileFound)
        ClientLibHandle = Loader.Load(File);
    if (!ClientLibHandle)
        return ClientLibStatus = clsNotFound;
    Handle = ClientLibHandle;
    ClientLibStatus = clsReady;
    BindEntryPoints();
    ClientLibFamily = LoadedFamily();
    // The library sets up its process-wide state once, before any thread
    // makes a call of its own.
    if (clientlib::mysql_server_init)
        clientlib::mysql_server_init(0, nullptr, nullptr);
    return ClientLibStatus;
}

void UseClientLibOnThisThread()
{
    if (ThreadUsesLibrary || !clientlib::mysql_thread_init)
        return;
    clientlib::mysql_thread_init();
    ThreadUsesLibrary = true;
}

void ReleaseClientLibOnThisThread()
{
    if (!ThreadUsesLibrary)
        return;
    if (clientlib::mysql_thread_end)
        clientlib::mysql_thread_end();
    ThreadUsesLibrary = false;
}

void KeepClientLibraryLoaded()
{
    std::lock_guard Lock(BindingLock);
    ++ThreadsLeftInLibrary;
}

void LetClientLibraryGo()
{
    std::lock_guard Lock(BindingLock);
    --ThreadsLeftInLibrary;
}

void FreeClientLibrary()
{
    std::lock_guard Lock(BindingLock);
    if (ThreadsLeftInLibrary > 0)
        return;
    if (ClientLibHandle) {
        if (clientlib::mysql_server_end)
            clientlib::mysql_server_end();
        Loader.Free(ClientLibHandle);
        // The addresses died with the library: a null slot is an unbound one.
#define CLIENT_ENTRY(Ret, Name, Params) clientlib::Name = nullptr;
#include "mysql/EntryPoints.inc"
#define CLIENT_ENTRY(Ret, Name, Params) clientlib::Name = nullptr;
#include "mysql/OptionalEntryPoints.inc"
    }
    ClientLibHandle = nullptr;
    ClientLibFamily = clfUnknown;
    ClientLibStatus = clsNotLoaded;
}
