// The window with a client library that is missing, is no library, or lacks
// an entry point that the program calls; then its settings are corrected
// while it runs. A library that did load stays loaded for the rest of the
// process, so only a load that failed can be mended by new settings.
#include "mysql/mysql.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/fixture/FixtureClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

namespace fs = std::filesystem;

const fs::path kFixture = FIXTURE_CLIENT_LIBRARY;
const Lines kScriptedNames = {"first", "second"};

struct TLibraryFault {
    const char* Name;
    fs::path Library;     // what the settings name at first
    bool ConnectsAtFirst; // the faulty library connects all the same
    bool Mended;          // the corrected settings take effect

    friend void PrintTo(const TLibraryFault& Fault, std::ostream* Out) { *Out << Fault.Name; }
};

class LibraryFaults : public testing::TestWithParam<TLibraryFault> {
protected:
    void SetUp() override
    {
        W = NewWindow();
        Script(kFixture);
        if (fs::is_regular_file(GetParam().Library))
            Script(GetParam().Library); // a no-library file opens as null and is skipped
    }
    void TearDown() override
    {
        W.reset(); // the connection goes before the library
        FreeClientLibrary();
        for (HMODULE Module : FScripted)
            FreeLibrary(Module);
    }

    // Presses "list database" and "Build Tree"; true when both showed the
    // scripted names.
    bool PressesShowTheNames()
    {
        W->Button1->Click();
        AwaitRequests(*W);
        W->Button4->Click();
        AwaitRequests(*W);
        const bool Listed = ItemsOf(*W->ListBox1) == kScriptedNames && W->TreeView1->Items().Count() == 2;
        const bool Empty = ItemsOf(*W->ListBox1).empty() && W->TreeView1->Items().Count() == 0;
        EXPECT_TRUE(Listed || Empty);
        return Listed;
    }

    std::unique_ptr<TForm1> W;

private:
    // Opens a fixture library beside the binding to give it rows to answer;
    // the binding's own load of the same file then shares that state.
    void Script(const fs::path& Library)
    {
        if (HMODULE Module = LoadLibrary(Library.string())) {
            FScripted.push_back(Module);
            TFixtureClient Fixture(Module);
            for (const std::string& Name : kScriptedNames)
                Fixture.AddRow({Name.c_str()});
        }
    }

    std::vector<HMODULE> FScripted;
};

TEST_P(LibraryFaults, FailQuietlyThenFollowTheCorrectedSettings)
{
    const TLibraryFault& Fault = GetParam();
    UseLibrary(*W, Fault.Library);
    EXPECT_FALSE(PressesShowTheNames());
    EXPECT_EQ(W->MySQLConnection1->Connected(), Fault.ConnectsAtFirst);
    const HMODULE Loaded = ClientLibHandle;

    UseLibrary(*W, kFixture);
    EXPECT_EQ(PressesShowTheNames(), Fault.Mended);
    EXPECT_EQ(W->MySQLConnection1->Connected(), Fault.Mended || Fault.ConnectsAtFirst);
    if (!Fault.Mended) {
        EXPECT_EQ(ClientLibHandle, Loaded); // still the incomplete library
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LibraryFaults,
    testing::Values(TLibraryFault{"MissingFile", kFixture.parent_path() / "no-such-library.so", false, true},
                    TLibraryFault{"Directory", kFixture.parent_path(), false, true},
                    TLibraryFault{"NotALibrary", FIXTURE_REFUSED_FILE, false, true},
                    TLibraryFault{"WithoutInit", FIXTURE_WITHOUT_mysql_init, false, false},
                    TLibraryFault{"WithoutRealConnect", FIXTURE_WITHOUT_mysql_real_connect, false, false},
                    TLibraryFault{"WithoutQuery", FIXTURE_WITHOUT_mysql_query, true, false},
                    TLibraryFault{"WithoutFetchRow", FIXTURE_WITHOUT_mysql_fetch_row, true, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The next login dialog says which file lacks which entry point.
TEST(LibraryFaultReasons, NameTheFileAndTheEntryPointItLacks)
{
    const std::pair<fs::path, const char*> Cases[] = {{FIXTURE_WITHOUT_mysql_init, "mysql_init"},
                                                      {FIXTURE_WITHOUT_mysql_real_connect, "mysql_real_connect"}};
    for (const auto& [Library, Entry] : Cases) {
        auto W = NewWindow();
        UseLibrary(*W, Library);
        std::vector<TLoginDetails> Shown;
        W->LoginPrompt = [&](TLoginDetails& Details) {
            Shown.push_back(Details);
            return true;
        };
        W->Button1->Click();
        AwaitRequests(*W);
        W->Button1->Click();
        AwaitRequests(*W);
        ASSERT_EQ(Shown.size(), 2u);
        EXPECT_TRUE(Shown[1].LastAttemptFailed);
        EXPECT_EQ(Shown[1].FailureReason,
                  "The client library \u201C" + Library.string() + "\u201D has no " + Entry + ", which logging in needs.");
        W.reset();
        FreeClientLibrary();
    }
}

} // namespace
