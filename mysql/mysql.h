// The binding of the MySQL C client library. The library is not linked: it
// is loaded at run time from a path, and each of its entry points is looked
// up by name into a slot of its own (the list is in EntryPoints.inc).
//
// Callers call through the slots, e.g. clientlib::mysql_init(nullptr), and
// only when the slot is non-null; a null slot means that entry point is not
// bound. The state is process-wide. Loading and unloading take a lock, so
// any thread may load; the slots are written by the one load that binds
// them, before any thread calls through them.
//
// After the list, the binding looks for the entry points of
// OptionalEntryPoints.inc and for one export of each family it knows
// (ClientOptions.h), neither of which changes the load's status.
//
// The library is unloaded once, at process exit, after main has returned
// (see FreeClientLibrary). Every object that calls into the library, above
// all the main window with its connection component, must therefore have
// been destroyed before main returns.
#pragma once

#include <cstdint>

#include "mysql/ClientOptions.h"
#include "mysql/ClientTypes.h"
#include "platform/Classes.h"
#include "platform/Loader.h"

enum TClientLibStatus : std::uint8_t {
    clsNotLoaded,     // nothing loaded: at start and after unloading
    clsNotFound,      // no file at the path, or the loader refused it
    clsEntryMissing,  // loaded, but at least one name was not found
    clsReady,         // loaded with every name; also any load after that
};

// The module handle of the loaded library; null while none is loaded.
extern HMODULE ClientLibHandle;
// The outcome of the last load or unload.
extern TClientLibStatus ClientLibStatus;
// The family of the loaded library; clfUnknown while none is loaded.
extern TClientLibFamily ClientLibFamily;
// Whether the file test of the last load that looked at a file found it:
// after clsNotFound, false for a missing file, true for one the loader
// refused.
extern bool ClientLibFileFound;

// Loads the library at Path ("libmysql.dll" when empty), binds every entry
// point and lets the library set up its state for the process. Handle is written when the result is clsReady or
// clsEntryMissing and left as it was on clsNotFound. Once a library is
// loaded, every later call returns clsReady and its handle, and looks at
// nothing else.
TClientLibStatus LoadClientLibrary(const String& Path, HMODULE& Handle);

// Lets the library release its state for the process, then releases the
// library, if any, clears every slot and resets the state to clsNotLoaded. The program does not call this itself: it runs at
// process exit, after main has returned.
void FreeClientLibrary();

// A thread left to end by itself while it may still be in the library (a
// host name lookup cannot be interrupted) keeps the library loaded from
// KeepClientLibraryLoaded until LetClientLibraryGo: FreeClientLibrary then
// leaves it loaded, the process being at its end anyway.
void KeepClientLibraryLoaded();
void LetClientLibraryGo();

// A thread that ends before the program does calls this once the library is
// loaded (mysql_init does as much for a thread that calls it), and
// ReleaseClientLibOnThisThread before it ends, so that the library keeps no
// state of a thread that is gone. Both do nothing where the library has no
// such entry points, or when called again.
void UseClientLibOnThisThread();
void ReleaseClientLibOnThisThread();

// One slot per entry point, typed after its prototype: the pointer type is
// clientlib::T<name>, the slot clientlib::<name>. All null at start.
namespace clientlib {
#define CLIENT_ENTRY(Ret, Name, Params) using T##Name = Ret(*) Params;
#include "mysql/EntryPoints.inc"
#define CLIENT_ENTRY(Ret, Name, Params) extern T##Name Name;
#include "mysql/EntryPoints.inc"
#define CLIENT_ENTRY(Ret, Name, Params) using T##Name = Ret(*) Params;
#include "mysql/OptionalEntryPoints.inc"
#define CLIENT_ENTRY(Ret, Name, Params) extern T##Name Name;
#include "mysql/OptionalEntryPoints.inc"
}  // namespace clientlib
