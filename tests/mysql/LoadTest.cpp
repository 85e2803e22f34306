// Loading and unloading the client library through the binding, with the
// fixture client libraries and a text file that the loader refuses.
#include "BindingTest.h"

#include <filesystem>

namespace {

// The paths come from the build. Complete has all 57 names and Partial all but
// myodbc_remove_escape, and neither carries a family's marker. Refused exists but is no library.
const std::string Complete = FIXTURE_CLIENT_LIBRARY;
const std::string Partial = FIXTURE_PARTIAL_LIBRARY;
const std::string Refused = FIXTURE_REFUSED_FILE;
const std::string MariaDB = FIXTURE_MARIADB_LIBRARY;
const std::string MySQL = FIXTURE_MYSQL_LIBRARY;

// Stands for an out-parameter that a load must leave alone.
HMODULE Untouched()
{
    // The address of a static is not null and is the same on each call, so a load that writes null
    // or a real handle over it is noticed.
    static int Marker;
    return &Marker;
}

TEST_F(BindingTest, CompleteLibraryBindsEveryNameInListOrder)
{
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary(Complete, Handle), clsReady);
    ASSERT_NE(Handle, nullptr);
    EXPECT_EQ(ClientLibHandle, Handle);
    EXPECT_EQ(ClientLibStatus, clsReady);
    EXPECT_EQ(LoaderCalls.Tested, TPaths{Complete});
    EXPECT_EQ(LoaderCalls.Loaded, TPaths{Complete});
    // All 65 names are looked up, also the optional ones that this library lacks. UnboundNames
    // covers only the 57, so those gaps do not count there or in the status.
    EXPECT_EQ(LoaderCalls.LookedUp, LookedUpNames);
    EXPECT_EQ(UnboundNames(), TPaths{});
    ExpectSlotsFrom(Handle);
}

TEST_F(BindingTest, IncompleteLibraryStaysLoadedWithEveryNameItHas)
{
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary(Partial, Handle), clsEntryMissing);
    ASSERT_NE(Handle, nullptr);
    EXPECT_EQ(ClientLibHandle, Handle);
    EXPECT_EQ(ClientLibStatus, clsEntryMissing);
    EXPECT_EQ(LoaderCalls.LookedUp, LookedUpNames);
    EXPECT_EQ(UnboundNames(), TPaths{"myodbc_remove_escape"});
    // mysql_thread_safe follows the missing name in the list, so a bound slot here shows that the
    // lookups went on past the gap.
    EXPECT_NE(clientlib::mysql_thread_safe, nullptr);
    ExpectSlotsFrom(Handle);
}

// A path that cannot be loaded. Path builds it inside the directory made by the test, and Loads is
// 0 if the file test already stops it or 1 if the platform's loader has to refuse it.
struct TRefusal {
    const char* Name;
    std::string (*Path)(const TTempDir& Dir);
    std::size_t Loads;  // calls of the platform loader
};

void PrintTo(const TRefusal& Refusal, std::ostream* Out)
{
    *Out << Refusal.Name;
}

class RefusedLoad : public BindingTest, public ::testing::WithParamInterface<TRefusal> {};

// Slots written by an earlier load must survive a refused one.
TEST_P(RefusedLoad, ReportsNotFoundAndChangesNothing)
{
    // Loads and unloads a good library first, then takes the slots as they stand after the unload,
    // so that any difference later comes from the refused load alone.
    HMODULE Earlier = nullptr;
    ASSERT_EQ(LoadClientLibrary(Complete, Earlier), clsReady);
    FreeClientLibrary();
    const std::vector<void*> Slots = SlotValues();
    LoaderCalls = {};

    TTempDir Dir;
    const std::string Path = GetParam().Path(Dir);
    // Starts from the marker and not from null, since a null written by the load would otherwise
    // go unseen.
    HMODULE Handle = Untouched();
    EXPECT_EQ(LoadClientLibrary(Path, Handle), clsNotFound);
    EXPECT_EQ(ClientLibStatus, clsNotFound);
    EXPECT_EQ(ClientLibHandle, nullptr);
    EXPECT_EQ(Handle, Untouched());
    EXPECT_EQ(SlotValues(), Slots);
    EXPECT_EQ(LoaderCalls.Tested, TPaths{Path});
    EXPECT_EQ(LoaderCalls.Loaded.size(), GetParam().Loads);
    EXPECT_TRUE(LoaderCalls.LookedUp.empty());
    EXPECT_EQ(ClientLibFileFound, GetParam().Loads == 1); // what tells "missing" from "refused"

    // Unloading after a refused load still takes the status from clsNotFound back to clsNotLoaded,
    // but has no module to release.
    FreeClientLibrary();
    EXPECT_EQ(ClientLibStatus, clsNotLoaded);
    EXPECT_TRUE(LoaderCalls.Freed.empty());
}

// A missing file and a directory both fail the file test, so the loader is not called. The text
// file passes it and is refused by the loader.
INSTANTIATE_TEST_SUITE_P(
    Binding, RefusedLoad,
    ::testing::Values(
        TRefusal{"MissingFile", [](const TTempDir& Dir) { return (Dir.Path() / "absent.so").string(); }, 0},
        TRefusal{"Directory", [](const TTempDir& Dir) { return Dir.Path().string(); }, 0},
        TRefusal{"NotALibrary", [](const TTempDir&) { return Refused; }, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Once a library is loaded, the path no longer matters: an incomplete library, an empty path, a
// missing file and a refused file all give clsReady and the first handle.
TEST_F(BindingTest, LaterLoadsReturnTheFirstHandleAndLookAtNothing)
{
    HMODULE First = nullptr;
    ASSERT_EQ(LoadClientLibrary(Complete, First), clsReady);
    const std::vector<void*> Slots = SlotValues();
    // Drops the record of the first load, so the comparison with an empty TLoaderCalls covers only
    // the four later ones.
    LoaderCalls = {};

    for (const std::string& Path : {Partial, std::string(), std::string("absent.so"), Refused}) {
        SCOPED_TRACE(Path);
        HMODULE Handle = nullptr;
        EXPECT_EQ(LoadClientLibrary(Path, Handle), clsReady);
        EXPECT_EQ(Handle, First);
    }
    EXPECT_EQ(LoaderCalls, TLoaderCalls{});
    EXPECT_EQ(SlotValues(), Slots);
}

// The second call finds a library loaded and reports clsReady without opening Complete, so the
// missing slot stays null. After a repeated load, clsReady does not mean that every entry point is
// bound.
TEST_F(BindingTest, LoadAfterAnIncompleteOneReportsReady)
{
    HMODULE First = nullptr;
    ASSERT_EQ(LoadClientLibrary(Partial, First), clsEntryMissing);
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary(Complete, Handle), clsReady);
    EXPECT_EQ(ClientLibStatus, clsReady);
    EXPECT_EQ(Handle, First);
    EXPECT_EQ(clientlib::myodbc_remove_escape, nullptr);
    EXPECT_EQ(LoaderCalls.Loaded, TPaths{Partial});
}

TEST_F(BindingTest, FailedLoadIsRepeatedOnceTheFileHasAppeared)
{
    // Dir goes at the end of the body, while the library is still loaded until TearDown. POSIX
    // allows the file of a loaded library to be removed.
    TTempDir Dir;
    const std::string Path = (Dir.Path() / "client.so").string();
    HMODULE Handle = Untouched();
    EXPECT_EQ(LoadClientLibrary(Path, Handle), clsNotFound);
    std::filesystem::copy_file(Complete, Path);
    EXPECT_EQ(LoadClientLibrary(Path, Handle), clsReady);
    EXPECT_NE(Handle, Untouched());
    EXPECT_EQ(Handle, ClientLibHandle);
    // A failure is not remembered: the file is tested on both calls, but the loader runs only on
    // the second, when the test succeeds.
    EXPECT_EQ(LoaderCalls.Tested, (TPaths{Path, Path}));
    EXPECT_EQ(LoaderCalls.Loaded, TPaths{Path});
    EXPECT_EQ(UnboundNames(), TPaths{});
}

TEST_F(BindingTest, FamilyIsKnownByItsMarkerAndLeavesTheStatusAlone)
{
    const struct {
        const std::string& Path;
        TClientLibStatus Status;
        TClientLibFamily Family;
    } Cases[] = {{Complete, clsReady, clfUnknown},
                 {Partial, clsEntryMissing, clfUnknown},
                 {MariaDB, clsReady, clfMariaDB},
                 {MySQL, clsReady, clfMySQL}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        HMODULE Handle = nullptr;
        EXPECT_EQ(LoadClientLibrary(Case.Path, Handle), Case.Status);
        EXPECT_EQ(ClientLibFamily, Case.Family);
        EXPECT_EQ(clientlib::mysql_get_ssl_cipher != nullptr, Case.Family != clfUnknown);
        // Each turn has to unload, or the next load would return the handle already held and keep
        // its family. The unload also clears the family and the optional slot.
        FreeClientLibrary();
        EXPECT_EQ(ClientLibFamily, clfUnknown);
        EXPECT_EQ(clientlib::mysql_get_ssl_cipher, nullptr);
    }
}

TEST_F(BindingTest, UnloadReleasesTheLibraryOnce)
{
    HMODULE Handle = nullptr;
    ASSERT_EQ(LoadClientLibrary(Complete, Handle), clsReady);
    FreeClientLibrary();
    EXPECT_EQ(ClientLibHandle, nullptr);
    EXPECT_EQ(ClientLibStatus, clsNotLoaded);
    FreeClientLibrary();
    // One entry after two unloads: the second found no handle and released nothing. Handle is only
    // compared here, as its module is gone.
    EXPECT_EQ(LoaderCalls.Freed, std::vector<HMODULE>{Handle});
}

TEST_F(BindingTest, UnloadWithNothingLoadedCallsNoPlatformService)
{
    // SetUp has already unloaded and cleared the record, so this call starts with no module and an
    // empty record.
    FreeClientLibrary();
    EXPECT_EQ(ClientLibStatus, clsNotLoaded);
    EXPECT_EQ(LoaderCalls, TLoaderCalls{});
}

}  // namespace
