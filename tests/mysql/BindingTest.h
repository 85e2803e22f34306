// Shared ground of the binding's tests: a loader that records what the
// binding asks of the platform, a view of the slots, and temporary
// directories. The binding's state is process-wide, so every test starts and
// ends with nothing loaded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mysql/LibraryLoader.h"
#include "mysql/mysql.h"

using TPaths = std::vector<std::string>;

// What the binding asked of the platform, in order.
struct TLoaderCalls {
    TPaths Tested;
    TPaths Loaded;
    std::vector<std::string> LookedUp;
    std::vector<HMODULE> Freed;
    bool operator==(const TLoaderCalls&) const = default;
};

extern TLoaderCalls LoaderCalls;
// The platform's loader, recording every call in LoaderCalls.
extern const TLibraryLoader RecordingLoader;

// The client library's 57 names in binding order.
extern const std::vector<std::string> EntryPointNames;
// Every name a load looks up: the 57, then the optional entry points and
// each family's marker.
extern const std::vector<std::string> LookedUpNames;
// The value of every slot, in binding order.
std::vector<void*> SlotValues();
// The names whose slot is null.
std::vector<std::string> UnboundNames();
// Each slot holds what Module exports under the slot's name.
void ExpectSlotsFrom(HMODULE Module);

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A new empty directory, removed with its content at the end of its scope.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Makes Dir the working directory for the life of the object.
class TWorkingDirectory {
public:
    explicit TWorkingDirectory(const std::filesystem::path& Dir);
    ~TWorkingDirectory();
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

private:
    std::filesystem::path FPrevious;
};
