// Paths without a directory: they name a file in the working directory, for
// the file test and the loader alike.
#include "BindingTest.h"

#include <filesystem>

#include "tests/fixture/FixtureClient.h"

namespace {

class WorkingDirectoryLoad : public BindingTest {
protected:
    void Place(const char* Library, const char* Name) const
    {
        std::filesystem::copy_file(Library, Dir.Path() / Name);
    }

    TTempDir Dir;
    TWorkingDirectory Cwd{Dir.Path()};
};

TEST_F(WorkingDirectoryLoad, EmptyPathLoadsTheDefaultFile)
{
    Place(FIXTURE_CLIENT_LIBRARY, "libmysql.dll");
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary("", Handle), clsReady);
    EXPECT_TRUE(TFixtureClient(Handle).Bound());
    EXPECT_EQ(LoaderCalls.Tested, TPaths{"libmysql.dll"});
    EXPECT_EQ(LoaderCalls.Loaded, TPaths{"libmysql.dll"});
}

TEST_F(WorkingDirectoryLoad, EmptyPathWithoutTheDefaultFileLoadsNothing)
{
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary("", Handle), clsNotFound);
    EXPECT_EQ(LoaderCalls.Tested, TPaths{"libmysql.dll"});
    EXPECT_TRUE(LoaderCalls.Loaded.empty());
}

// The system's search path holds a library of the same name; the file in the
// working directory is the one loaded.
TEST_F(WorkingDirectoryLoad, BareFileNameLoadsTheFileInTheWorkingDirectory)
{
    Place(FIXTURE_PARTIAL_LIBRARY, "libmariadb.so.3");
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary("libmariadb.so.3", Handle), clsEntryMissing);
    EXPECT_TRUE(TFixtureClient(Handle).Bound());
}

}  // namespace
