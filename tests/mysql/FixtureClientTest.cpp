// The fixture client library, called through the binding's slots as the
// program calls it: its script, its log and its log file.
#include "BindingTest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/fixture/FixtureClient.h"

namespace {

using namespace clientlib;

// Loads the complete fixture library through the binding for each test, so the tests can call the
// slots directly and use Fixture to script answers and read the log.
class FixtureClientTest : public BindingTest {
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        HMODULE Handle = nullptr;
        // A failed ASSERT in SetUp keeps the test body from running, so no test calls through
        // slots that were never bound.
        ASSERT_EQ(LoadClientLibrary(FIXTURE_CLIENT_LIBRARY, Handle), clsReady);
        Fixture = TFixtureClient(Handle);
        ASSERT_TRUE(Fixture.Bound());
        Fixture.Reset();
    }

    // Holds no module until SetUp has a handle to give it.
    TFixtureClient Fixture{nullptr};
};

TEST_F(FixtureClientTest, SessionIsLoggedCallByCall)
{
    // The null is a NULL column, which must come back as a null pointer and not as an empty
    // string.
    Fixture.AddRow({"db one", nullptr, "x"});
    Fixture.AddRow({"\xC3\xA9"});
    // Holds a quote, a backslash, a tab, a DEL and a two-byte UTF-8 character, one for each way
    // the log writes a character that it escapes.
    const char* const Statement = "SHOW TABLES FROM `q\"b\\s\tx\x7F\xC3\xA9`;";

    MYSQL* Handle = mysql_init(nullptr);
    unsigned Timeout = 30;
    EXPECT_EQ(mysql_options(Handle, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout), 0);
    EXPECT_EQ(mysql_real_connect(Handle, "127.0.0.1", "root", "", nullptr, 3306, nullptr, 0), Handle);
    EXPECT_EQ(mysql_query(Handle, Statement), 0);
    MYSQL_RES* Result = mysql_store_result(Handle);
    MYSQL_ROW Row = mysql_fetch_row(Result);
    ASSERT_NE(Row, nullptr);
    EXPECT_STREQ(Row[0], "db one");
    EXPECT_EQ(Row[1], nullptr);
    EXPECT_STREQ(Row[2], "x");
    Row = mysql_fetch_row(Result);
    ASSERT_NE(Row, nullptr);
    EXPECT_STREQ(Row[0], "\xC3\xA9");
    // Two rows were scripted, so the third fetch marks the end with null. It is logged like the
    // others, hence three mysql_fetch_row lines below.
    EXPECT_EQ(mysql_fetch_row(Result), nullptr);
    mysql_free_result(Result);
    mysql_close(Handle);

    // LastQuery gives the statement byte for byte, while the log escapes it: quote and backslash
    // get a backslash before them, and the tab becomes \x09.
    EXPECT_STREQ(Fixture.LastQuery(), Statement);
    EXPECT_EQ(Fixture.Log(),
              "mysql_init(null)\n"
              "mysql_options(H1,0,30)\n"
              "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)\n"
              "mysql_query(H1,\"SHOW TABLES FROM `q\\\"b\\\\s\\x09x\\x7F\\xC3\\xA9`;\")\n"
              "mysql_store_result(H1)\n"
              "mysql_fetch_row(R1)\n"
              "mysql_fetch_row(R1)\n"
              "mysql_fetch_row(R1)\n"
              "mysql_free_result(R1)\n"
              "mysql_close(H1)\n");
}

TEST_F(FixtureClientTest, ResetForgetsScriptLogAndNumbering)
{
    // Leaves something of each kind behind for Reset to drop: a used handle number, log lines, a
    // last query, a scripted failure and a row.
    mysql_close(mysql_init(nullptr));
    mysql_query(nullptr, "SHOW DATABASES;");
    Fixture.Fail("mysql_query");
    Fixture.AddRow({"a"});
    Fixture.Reset();
    EXPECT_EQ(Fixture.Log(), "");
    EXPECT_EQ(Fixture.LastQuery(), nullptr);

    MYSQL* Handle = mysql_init(nullptr);
    // Success shows that the scripted failure is gone, and the null fetch below that the row is
    // gone. The log starts again at H1 although a handle was made before the Reset.
    EXPECT_EQ(mysql_query(Handle, "SHOW DATABASES;"), 0);
    MYSQL_RES* Result = mysql_store_result(Handle);
    EXPECT_EQ(mysql_fetch_row(Result), nullptr);
    mysql_free_result(Result);
    mysql_close(Handle);
    EXPECT_EQ(Fixture.Log(),
              "mysql_init(null)\n"
              "mysql_query(H1,\"SHOW DATABASES;\")\n"
              "mysql_store_result(H1)\n"
              "mysql_fetch_row(R1)\n"
              "mysql_free_result(R1)\n"
              "mysql_close(H1)\n");
}

TEST_F(FixtureClientTest, EveryResultHoldsItsOwnCopyOfTheRows)
{
    Fixture.AddRow({"first"});
    MYSQL* Handle = mysql_init(nullptr);
    // Stored while the script still holds "first". The rows are then replaced before anything is
    // fetched, so a result that only pointed at the script would show "second".
    MYSQL_RES* Before = mysql_store_result(Handle);
    Fixture.ClearRows();
    Fixture.AddRow({"second"});
    MYSQL_RES* After = mysql_store_result(Handle);
    EXPECT_STREQ(mysql_fetch_row(Before)[0], "first");
    EXPECT_STREQ(mysql_fetch_row(After)[0], "second");
    mysql_free_result(Before);
    mysql_free_result(After);
    mysql_close(Handle);
}

// A scripted width holds whatever the rows are, as a real result's width
// holds for each of its rows.
TEST_F(FixtureClientTest, EveryRowIsAsWideAsAScriptedWidth)
{
    MYSQL* Handle = mysql_init(nullptr);
    // Set while there are no rows, so the width of 2 can only come from the script.
    Fixture.SetWidth(2);
    MYSQL_RES* NoRows = mysql_store_result(Handle);
    EXPECT_EQ(mysql_num_fields(NoRows), 2u);
    EXPECT_EQ(mysql_field_count(Handle), 2u);
    EXPECT_EQ(mysql_fetch_row(NoRows), nullptr);

    // With a width of 2, the one-column row is filled up with null and the three-column row loses
    // its last value.
    Fixture.AddRow({"narrow"});
    Fixture.AddRow({"wide", "b", "lost"});
    MYSQL_RES* Rows = mysql_store_result(Handle);
    MYSQL_ROW Narrow = mysql_fetch_row(Rows);
    EXPECT_STREQ(Narrow[0], "narrow");
    EXPECT_EQ(Narrow[1], nullptr);
    MYSQL_ROW Wide = mysql_fetch_row(Rows);
    EXPECT_STREQ(Wide[1], "b");
    // The lengths belong to the row fetched last: 4 for "wide" and 1 for "b".
    const unsigned long* Lengths = mysql_fetch_lengths(Rows);
    EXPECT_EQ(std::vector<unsigned long>(Lengths, Lengths + 2), (std::vector<unsigned long>{4, 1}));

    Fixture.SetWidth(-1); // back to the widest row
    MYSQL_RES* Widest = mysql_store_result(Handle);
    EXPECT_EQ(mysql_num_fields(Widest), 3u);
    for (MYSQL_RES* Result : {NoRows, Rows, Widest})
        mysql_free_result(Result);
    mysql_close(Handle);
}

// One case of ScriptedFailure. Failed is a plain function pointer, so the lambdas given for it
// cannot capture anything.
struct TFailure {
    const char* Entry;
    bool (*Failed)(MYSQL* Handle);  // calls the entry, true if it failed
};

// GoogleTest finds this by argument lookup and prints the entry's name instead of the bytes of the
// struct.
void PrintTo(const TFailure& Failure, std::ostream* Out)
{
    *Out << Failure.Entry;
}

class ScriptedFailure : public FixtureClientTest, public ::testing::WithParamInterface<TFailure> {};

TEST_P(ScriptedFailure, NamedEntryFailsAndIsLogged)
{
    // With a row scripted, a null from mysql_fetch_row can only be the failure and not the end of
    // the rows.
    Fixture.AddRow({"a"});
    // Comes before Fail, so that even the mysql_init case starts with a working handle to pass on
    // and to close.
    MYSQL* Handle = mysql_init(nullptr);
    Fixture.Fail(GetParam().Entry);
    EXPECT_TRUE(GetParam().Failed(Handle));
    // The leading line break skips the first log line, which is the mysql_init above. In the
    // mysql_init case the match must therefore be the second, failing call.
    EXPECT_NE(Fixture.Log().find(std::string("\n") + GetParam().Entry + "("), std::string::npos);
    mysql_close(Handle);
}

// At namespace scope because the mysql_options case below uses it from a lambda without captures.
unsigned Timeout = 30;

INSTANTIATE_TEST_SUITE_P(
    Fixture, ScriptedFailure,
    ::testing::Values(
        TFailure{"mysql_init", [](MYSQL*) { return mysql_init(nullptr) == nullptr; }},
        TFailure{"mysql_options",
                 [](MYSQL* H) { return mysql_options(H, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout) == 1; }},
        TFailure{"mysql_real_connect",
                 [](MYSQL* H) {
                     return mysql_real_connect(H, "", "", "", nullptr, 0, nullptr, 0) == nullptr;
                 }},
        TFailure{"mysql_query", [](MYSQL* H) { return mysql_query(H, "SHOW DATABASES;") == 1; }},
        TFailure{"mysql_store_result", [](MYSQL* H) { return mysql_store_result(H) == nullptr; }},
        TFailure{"mysql_fetch_row",
                 [](MYSQL* H) {
                     // Storing the result must still work here, since only the fetch is set to
                     // fail. The result is released before the outcome is returned.
                     MYSQL_RES* Result = mysql_store_result(H);
                     const bool Failed = mysql_fetch_row(Result) == nullptr;
                     mysql_free_result(Result);
                     return Failed;
                 }}),
    [](const auto& Info) { return std::string(Info.param.Entry); });

// A file that cannot be opened yields an empty string, so a missing log shows up as a plain
// mismatch in the comparison.
std::string FileText(const std::filesystem::path& Path)
{
    std::ifstream File(Path);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// The library is really unloaded by the binding's unload, after the close.
TEST_F(BindingTest, LogFileShowsLoadCallsAndUnloadInOrder)
{
    // Built on BindingTest because FixtureClientTest would have loaded the library in SetUp,
    // before the variable naming the log file is set.
    TTempDir Dir;
    const std::filesystem::path LogFile = Dir.Path() / "calls.log";
    setenv("FIXTURE_LOG_FILE", LogFile.c_str(), 1);
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary(FIXTURE_CLIENT_LIBRARY, Handle), clsReady);
    mysql_close(mysql_init(nullptr));
    FreeClientLibrary();
    // Unset only after the unload, whose line is expected in the file, and before later tests load
    // the library again.
    unsetenv("FIXTURE_LOG_FILE");
    EXPECT_EQ(FileText(LogFile), "load\nmysql_init(null)\nmysql_close(H1)\nunload\n");
}

// The platform loader, noting each release in the fixture's log file.
const TLibraryLoader NotingLoader{
    &LoadLibrary, &GetProcAddress,
    [](HMODULE Module) {
        // The temporary stream is closed at the end of this statement, so its line is in the file
        // before the library writes "unload". FIXTURE_LOG_FILE must be set whenever this loader
        // releases a module.
        std::ofstream(std::getenv("FIXTURE_LOG_FILE"), std::ios::app) << "FreeLibrary\n";
        FreeLibrary(Module);
    },
    &FileExists};

using BindingDeathTest = BindingTest;

// Nothing in the program unloads the library: the binding does it on its
// own once main has returned, after everything that calls into it.
TEST_F(BindingDeathTest, LibraryIsUnloadedAtProcessExit)
{
    // The block in EXPECT_EXIT runs in a child process, so its loader and environment do not reach
    // this one. std::exit runs exit handlers and static destructors but destroys no locals, so the
    // child leaves the directory in place for the parent to read.
    TTempDir Dir;
    const std::filesystem::path LogFile = Dir.Path() / "calls.log";
    EXPECT_EXIT(
        {
            SetClientLibLoader(NotingLoader);
            setenv("FIXTURE_LOG_FILE", LogFile.c_str(), 1);
            HMODULE Handle = nullptr;
            LoadClientLibrary(FIXTURE_CLIENT_LIBRARY, Handle);
            mysql_close(mysql_init(nullptr));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The "FreeLibrary" line proves that the binding released the library through its loader.
    // "unload" alone could also come from the system's own cleanup at exit.
    EXPECT_EQ(FileText(LogFile), "load\nmysql_init(null)\nmysql_close(H1)\nFreeLibrary\nunload\n");
}

}  // namespace
