// Connect and the listings against the scripted fixture client library:
// exact statements, arguments and call order, and a failure at each step.
#include "Listener.h"
#include "tests/fixture/FixtureClient.h"
#include "connection/MySQLConnection.h"
#include "connection/SqlText.h"
#include "mysql/LibraryLoader.h"
#include "mysql/mysql.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>

namespace {

using Lines = std::vector<std::string>;

// The build passes the library's whole path in a macro. The connection takes directory and file
// name separately, so the tests split this path with parent_path() and filename().
const std::filesystem::path kFixture = FIXTURE_CLIENT_LIBRARY;

// Returns the text before each newline and drops whatever follows the last one: "a\nb\n" gives
// {"a", "b"}, "a\nb" gives {"a"}, and an empty log gives an empty list. A log line therefore
// counts only once its newline is written.
Lines SplitLines(const std::string& Text)
{
    Lines Result;
    std::size_t Start = 0;
    for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
        Result.push_back(Text.substr(Start, End - Start));
    return Result;
}

// Base of the connection tests. Each test gets its own connection, but the loaded library, reached
// through ClientLibHandle and the clientlib pointers, is global to the process. A script, a
// cleared pointer or a log would otherwise reach the next test, so teardown frees the library as
// well.
class ConnectionFixture : public testing::Test {
protected:
    // Only names the library. Nothing is loaded until a test calls Connect or LoadFixture, which
    // lets tests change the path first or check that no library gets loaded.
    void SetUp() override
    {
        Connection = std::make_unique<TMySQLConnection>(nullptr);
        UseLibrary(kFixture.parent_path().string(), kFixture.filename().string());
    }

    void TearDown() override
    {
        // The connection goes first because its destructor may still call mysql_close through the
        // library. Freeing the library before that would leave the destructor without the function
        // it needs.
        Connection.reset();
        FreeClientLibrary();
    }

    // Sets the two parts that Connect joins into one path. The LibraryPathJoins cases pin how the
    // delimiter between them is chosen.
    void UseLibrary(const std::string& Dir, const std::string& Name)
    {
        Connection->LibraryPath = Dir;
        Connection->ServerOption()->DirectConnection()->LibraryName = Name;
    }

    // Loads the fixture before any Connect, with an empty script and log.
    static void LoadFixture()
    {
        HMODULE Module = nullptr;
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        // Callers wrap the call in ASSERT_NO_FATAL_FAILURE so that they stop too, instead of
        // scripting a library that is not there.
        ASSERT_EQ(LoadClientLibrary(kFixture.string(), Module), clsReady);
        Fixture().Reset();
    }

    // Connects and starts a fresh log, so a test sees only its own calls.
    void ConnectAndReset()
    {
        ASSERT_TRUE(Connection->Connect());
        // Reset empties the log and the script and restarts the numbering of handles and results,
        // but the open session stays. Later calls therefore still show H1, and the first result is
        // R1.
        Fixture().Reset();
    }

    // Wraps the handle as it is at the moment of the call, so a client made after a reload
    // addresses the new library. It needs a loaded library: call it after LoadFixture or after a
    // Connect that got as far as loading.
    static TFixtureClient Fixture() { return TFixtureClient(ClientLibHandle); }
    // The calls of the session. The request thread's own call, and the
    // look-up of every session's socket (which the family fixtures answer
    // with none), are left out: RequestRunnerTest checks them.
    static Lines Calls()
    {
        Lines Session = SplitLines(Fixture().Log());
        // The thread call is matched whole and the socket look-up by its prefix, since the
        // latter's argument names a handle that varies. Tests that must see no call at all compare
        // Fixture().Log() instead of this filtered list.
        std::erase_if(Session, [](const std::string& Line) {
            return Line == "mysql_thread_init()" || Line.starts_with("mysql_get_socket(");
        });
        return Session;
    }
    static std::string LastQuery()
    {
        // The fixture returns null when no query was sent, and building a std::string from null is
        // undefined, so null becomes "". A test that must tell "none sent" from an empty statement
        // asks the fixture directly.
        const char* Q = Fixture().LastQuery();
        return Q ? Q : "";
    }

    // Held by pointer so that a test can destroy the connection or replace it midway. It may be
    // null by the time TearDown runs, where reset() then does nothing.
    std::unique_ptr<TMySQLConnection> Connection;
};

TEST_F(ConnectionFixture, ConnectSendsTheSettingsInOrderThenNothingMore)
{
    TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
    // The largest 32-bit unsigned value. The log must show it as 4294967295, so a conversion to a
    // signed type on the way, which would print -1, fails the test. Port 0 below must likewise
    // arrive as 0, with no default put in its place.
    Direct.TimeOut = 4294967295u;
    Direct.Port = 0;
    EXPECT_TRUE(Connection->Connect());
    EXPECT_TRUE(Connection->Connected());
    // The list must match whole, so an added, missing or reordered call fails. No LoadFixture
    // precedes it: Connect itself has loaded the library, and the log starts with that load.
    EXPECT_EQ(Calls(), (Lines{"mysql_init(null)", "mysql_options(H1,0,4294967295)",
                                           "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,0,null,0)"}));

    Fixture().Reset();
    Connection->Connect();
    EXPECT_TRUE(Connection->Connected());
    // Connecting again while connected must not touch the library. The raw log is compared here,
    // so even the calls that Calls() filters out would show.
    EXPECT_EQ(Fixture().Log(), "");
}

// Entry serves three ends: the function the fixture makes fail, the name of the test case, and the
// test's clue to whether a handle is left over. Calls is the complete session log of the failed
// attempt.
struct FailingStep {
    const char* Entry;
    Lines Calls;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const FailingStep& Case, std::ostream* Out) { *Out << Case.Entry; }
};

class ConnectFailsAt : public ConnectionFixture, public testing::WithParamInterface<FailingStep> {};

TEST_P(ConnectFailsAt, StopsThereAndTheNextAttemptStartsAfresh)
{
    // The library has to be loaded before Fail, because the failure is scripted inside the
    // library. Connect would otherwise load it too late for the first call to be made to fail.
    ASSERT_NO_FATAL_FAILURE(LoadFixture());
    Fixture().Fail(GetParam().Entry);

    EXPECT_FALSE(Connection->Connect());
    EXPECT_FALSE(Connection->Connected());
    EXPECT_EQ(Calls(), GetParam().Calls);

    // Once the fault is gone, a new attempt gets a new handle and logs in;
    // a handle left from the failed attempt is closed first.
    Fixture().Reset();
    EXPECT_TRUE(Connection->Connect());
    const Lines Again = Calls();
    ASSERT_FALSE(Again.empty());
    // If mysql_init itself failed there is no handle to close, so the retry starts with
    // mysql_init(null). After a failure at mysql_options or mysql_real_connect, H1 is still held
    // and the retry must start with mysql_close(H1), or that handle would leak.
    const bool HeldHandle = std::string(GetParam().Entry) != "mysql_init";
    EXPECT_EQ(Again.front(), HeldHandle ? "mysql_close(H1)" : "mysql_init(null)");
}

// Each list ends at the failing call, followed by mysql_errno and mysql_error to fetch the reason.
// The mysql_init case has neither, since those two need a handle. The 30 and 3306 are the
// connection's defaults, as the test sets no time-out or port.
INSTANTIATE_TEST_SUITE_P(
    EachStep, ConnectFailsAt,
    testing::Values(FailingStep{"mysql_init", {"mysql_init(null)"}},
                    FailingStep{"mysql_options",
                                {"mysql_init(null)", "mysql_options(H1,0,30)", "mysql_errno(H1)", "mysql_error(H1)"}},
                    FailingStep{"mysql_real_connect",
                                {"mysql_init(null)", "mysql_options(H1,0,30)",
                                 "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)",
                                 "mysql_errno(H1)", "mysql_error(H1)"}}),
    [](const auto& Info) { return std::string(Info.param.Entry); });

// A failed load must not stick: the same connection object has to succeed once its path is right.
// The corrected path ends in a slash, so this also covers a directory that brings its own
// delimiter.
TEST_F(ConnectionFixture, MissingLibraryFailsUntilThePathIsCorrected)
{
    Connection->LibraryPath = (kFixture.parent_path() / "no-such-dir").string();
    EXPECT_FALSE(Connection->Connect());
    EXPECT_FALSE(Connection->Connected());
    EXPECT_EQ(ClientLibHandle, nullptr);

    Connection->LibraryPath = kFixture.parent_path().string() + "/";
    EXPECT_TRUE(Connection->Connect());
}

TEST_F(ConnectionFixture, EmbeddedModeLoadsNothing)
{
    Connection->ConnectionType = myEmbeddedServer;
    EXPECT_FALSE(Connection->Connect());
    // The null handle shows that Connect gave up before loading, although a valid library path was
    // set in SetUp.
    EXPECT_EQ(ClientLibHandle, nullptr);
}

// The path that Connect hands to the binding, as the file test sees it.
std::vector<std::string> TestedPaths;
// Takes the platform's load, look-up and free functions and replaces the file test alone. The list
// that the test fills is a global because the replacement captures nothing.
const TLibraryLoader PathRecordingLoader{
    &LoadLibrary, &GetProcAddress, &FreeLibrary, [](const std::string& Path) {
        TestedPaths.push_back(Path);
        // Reporting every file as absent ends Connect at the file test. The made-up paths of the
        // cases are thus never opened, and Connect must return false.
        return false;
    }};

// One directory and file name as set on the connection, and the path that the file test must
// receive for them.
struct LibraryPathJoin {
    const char* Name;
    std::string LibraryPath;
    std::string LibraryName;
    std::string Joined;

    friend void PrintTo(const LibraryPathJoin& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LibraryPathJoins : public ConnectionFixture, public testing::WithParamInterface<LibraryPathJoin> {
protected:
    // The loader set by the test holds for the whole process. It is put back before the base
    // teardown, so that freeing the library and all later tests run with the platform's own
    // functions.
    void TearDown() override
    {
        SetClientLibLoader(PlatformLibraryLoader);
        ConnectionFixture::TearDown();
    }
};

TEST_P(LibraryPathJoins, PutOneDelimiterBetweenDirectoryAndFile)
{
    // The list outlives a test case, so paths recorded by an earlier case in the same process must
    // go first.
    TestedPaths.clear();
    SetClientLibLoader(PathRecordingLoader);
    UseLibrary(GetParam().LibraryPath, GetParam().LibraryName);
    EXPECT_FALSE(Connection->Connect());
    // Comparing with a one-element list also demands that the file is looked for exactly once per
    // attempt, with no second guess at another place.
    EXPECT_EQ(TestedPaths, std::vector<std::string>{GetParam().Joined});
}

// "/opt/client" gains a slash and "/opt/client/" gains none. An empty directory still gets one,
// which makes "/libclient.so", a path at the root. A backslash is an ordinary character here, so
// "c:\mysql\bin" is joined with a forward slash.
INSTANTIATE_TEST_SUITE_P(
    Paths, LibraryPathJoins,
    testing::Values(LibraryPathJoin{"Directory", "/opt/client", "libclient.so", "/opt/client/libclient.so"},
                    LibraryPathJoin{"EndsWithDelimiter", "/opt/client/", "libclient.so", "/opt/client/libclient.so"},
                    LibraryPathJoin{"Empty", "", "libclient.so", "/libclient.so"},
                    LibraryPathJoin{"BackslashIsNoDelimiter", "c:\\mysql\\bin", "libmysql.dll", "c:\\mysql\\bin/libmysql.dll"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// An entry point that the component calls, unbound after the library has
// loaded: the operation takes its failure path there and never calls through
// the null slot.
struct NullSlot {
    const char* Entry;
    // A plain function pointer, so a case's lambda can capture nothing and reaches the slot
    // through the global clientlib names.
    void (*Clear)();
    bool Connected;                   // before the slot is cleared
    // Takes the owning pointer by reference, so that a case can also destroy the connection as its
    // operation.
    std::function<void(std::unique_ptr<TMySQLConnection>&, TStrings&)> Run;
    Lines List;                       // afterwards, from {"kept"}
    // Without a value the log is not compared, and the list and the connection state alone decide
    // the case.
    std::optional<Lines> Calls;       // of Run, where they are fixed

    friend void PrintTo(const NullSlot& Case, std::ostream* Out) { *Out << Case.Entry; }
};

class NullSlots : public ConnectionFixture, public testing::WithParamInterface<NullSlot> {};

TEST_P(NullSlots, FailQuietlyWithoutCallingThroughTheSlot)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixture());
    if (GetParam().Connected) {
        // Connecting comes before the slot is cleared, since the session has to be opened with all
        // entry points in place.
        ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    }
    // Scripted after ConnectAndReset, whose Reset would have emptied the script again.
    Fixture().AddRow({"a"});
    GetParam().Clear();

    TStringList List;
    List.Add("kept");
    GetParam().Run(Connection, List);
    EXPECT_EQ(List.Items(), GetParam().List);
    if (GetParam().Calls) {
        EXPECT_EQ(Calls(), *GetParam().Calls);
    }
    // A missing entry point must neither drop an open session nor leave a failed one marked as
    // connected. The pointer is tested first because the mysql_close case has destroyed the
    // connection by now, which counts as not connected.
    EXPECT_EQ(Connection && Connection->Connected(), GetParam().Connected);
}

// Adapts the listing to the signature of NullSlot::Run for the two cases that need an open
// session.
void ListDatabases(std::unique_ptr<TMySQLConnection>& C, TStrings& List)
{
    C->ListDatabases(&List);
}

// What remains possible differs by slot. Without mysql_options, Connect stops after mysql_init.
// Without mysql_store_result nothing can be read, so the list stays {"kept"}. Without
// mysql_free_result the row is still listed and only the release is left out: one fetch returns
// "a" and the second finds the end.
INSTANTIATE_TEST_SUITE_P(
    Entries, NullSlots,
    testing::Values(
        NullSlot{"mysql_options", [] { clientlib::mysql_options = nullptr; }, false,
                 [](auto& C, TStrings&) { EXPECT_FALSE(C->Connect()); }, {"kept"}, Lines{"mysql_init(null)"}},
        NullSlot{"mysql_store_result", [] { clientlib::mysql_store_result = nullptr; }, true, ListDatabases,
                 {"kept"}, std::nullopt},
        NullSlot{"mysql_free_result", [] { clientlib::mysql_free_result = nullptr; }, true, ListDatabases,
                 {"kept", "a"},
                 Lines{"mysql_query(H1,\"SHOW DATABASES;\")", "mysql_store_result(H1)", "mysql_num_fields(R1)",
                       "mysql_num_rows(R1)", "mysql_fetch_row(R1)", "mysql_fetch_row(R1)"}},
        // A failed login holds its handle: the next attempt and the
        // destruction would close it.
        NullSlot{"mysql_close",
                 [] {
                     clientlib::mysql_close = nullptr;
                     // The login is made to fail here because the case needs a handle that is held
                     // without a session. Being captureless, the lambda builds its own fixture
                     // client from the global handle.
                     TFixtureClient(ClientLibHandle).Fail("mysql_real_connect");
                 },
                 false,
                 [](auto& C, TStrings&) {
                     EXPECT_FALSE(C->Connect());
                     // This attempt would normally close H1 first. With the slot empty it goes
                     // straight on to mysql_init and gets H2, which is why the expected log shows
                     // both handles and no close. The reset below must then pass over H2 in the
                     // same way.
                     EXPECT_FALSE(C->Connect());
                     C.reset();
                 },
                 {"kept"},
                 Lines{"mysql_init(null)", "mysql_options(H1,0,30)",
                       "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)", "mysql_errno(H1)",
                       "mysql_error(H1)", "mysql_init(null)", "mysql_options(H2,0,30)",
                       "mysql_real_connect(H2,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)", "mysql_errno(H2)",
                       "mysql_error(H2)"}}),
    [](const auto& Info) { return std::string(Info.param.Entry); });

// One kind of listing, as run by all the Listings tests: how to call it, the statement it must
// send, and the zero-based column of the result that holds the names.
struct Listing {
    const char* Name;
    std::function<void(TMySQLConnection&, TStrings*)> Run;
    std::string Statement;
    int Column;
    // Defaults to Statement, so it has to be declared after it: members are initialised in order
    // of declaration. It differs only where the statement holds bytes that the log writes as
    // escapes, such as \xFF.
    std::string Logged = Statement; // as the fixture's log escapes it

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const Listing& Case, std::ostream* Out) { *Out << Case.Name; }
};

class Listings : public ConnectionFixture, public testing::WithParamInterface<Listing> {};

// Every field of the scripted rows names its row and column, so reading the wrong column shows at
// once. For Column 2 the list must become {"kept", "a2", "", "c2"}.
TEST_P(Listings, SendOneStatementAndAppendTheirColumnInServerOrder)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    Fixture().AddRow({"a0", "a1", "a2"});
    // A null field must still add an entry, as an empty string, so that the list keeps one entry
    // per row.
    Fixture().AddRow({nullptr, nullptr, nullptr});
    Fixture().AddRow({"c0", "c1", "c2"});

    TStringList List;
    List.Add("kept");
    GetParam().Run(*Connection, &List);

    // Appended rather than prefixed with a literal: g++ 12 at -O3 wrongly warns
    // of an overlapping copy (-Wrestrict) in the prefixing form.
    const std::string C = std::to_string(GetParam().Column);
    EXPECT_EQ(List.Items(), (Lines{"kept", std::string("a").append(C), "", std::string("c").append(C)}));
    EXPECT_EQ(LastQuery(), GetParam().Statement);
    // Three rows take four fetches, the last of which finds the end. The result is freed after
    // that, as the rows belong to it until then.
    EXPECT_EQ(Calls(),
              (Lines{"mysql_query(H1,\"" + GetParam().Logged + "\")", "mysql_store_result(H1)",
                     "mysql_num_fields(R1)", "mysql_num_rows(R1)", "mysql_fetch_row(R1)", "mysql_fetch_row(R1)",
                     "mysql_fetch_row(R1)", "mysql_fetch_row(R1)", "mysql_free_result(R1)"}));
}

// Whatever a server sends, a listing reads its column only when the result
// has it, by the width the library reports; else it appends nothing and
// still frees the result.
TEST_P(Listings, ReadTheirColumnOnlyWhenTheResultHasIt)
{
    const auto Column = static_cast<std::size_t>(GetParam().Column);
    // Width is the number of fields in the scripted rows. For Column 2, a width of 2 is too narrow
    // and 3 is just enough. With both width functions unbound, three fields are sent but Column 2
    // must stay unread, since nothing tells the program that it exists.
    const struct {
        const char* Case;
        void (*Unbind)();
        std::size_t Width; // a result has at least one column: 0 is no case
        bool Read;
    } Cases[] = {
        {"num_fields, narrower", [] {}, Column, false},
        {"num_fields, just wide enough", [] {}, Column + 1, true},
        {"field_count, narrower", [] { clientlib::mysql_num_fields = nullptr; }, Column, false},
        {"field_count, wide enough", [] { clientlib::mysql_num_fields = nullptr; }, 3, true},
        // With neither, only the first column is known to exist.
        {"neither", [] { clientlib::mysql_num_fields = nullptr; clientlib::mysql_field_count = nullptr; }, 3,
         GetParam().Column == 0},
    };
    for (const auto& Case : Cases) {
        // For the listings that read Column 0, "narrower" works out as width 0, so those rows of
        // the table are passed over.
        if (Case.Width == 0)
            continue;
        SCOPED_TRACE(Case.Case);
        // Unbind leaves its pointers null for as long as this library stays loaded. Each case
        // therefore destroys the connection, frees the library and connects anew, which binds all
        // of them again. The connection goes first, as in TearDown.
        Connection.reset();
        FreeClientLibrary();
        Connection = std::make_unique<TMySQLConnection>(nullptr);
        UseLibrary(kFixture.parent_path().string(), kFixture.filename().string());
        ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
        Case.Unbind();
        const std::vector<std::string> Fields = {"f0", "f1", "f2"};
        std::vector<const char*> Row;
        // Row holds pointers into Fields, so Fields must outlive it and not be changed in between.
        for (std::size_t I = 0; I < Case.Width; ++I)
            Row.push_back(Fields[I].c_str());
        Fixture().AddRow(Row);
        Fixture().AddRow(Row);

        TStringList List;
        List.Add("kept");
        GetParam().Run(*Connection, &List);
        // Two equal rows are scripted, so a readable column adds its field twice. For Column 2
        // that makes {"kept", "f2", "f2"}.
        const Lines Expected = Case.Read ? Lines{"kept", Fields[Column], Fields[Column]} : Lines{"kept"};
        EXPECT_EQ(List.Items(), Expected);
        // Checked in the unread cases too: skipping the rows must not skip the release of the
        // result.
        EXPECT_EQ(Calls().back(), "mysql_free_result(R1)");
    }
}

TEST_P(Listings, LeaveTheListAsItWasWhenRefused)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    for (const char* Entry : {"mysql_query", "mysql_store_result"}) {
        // Clears the failure scripted in the previous round. It must come before AddRow and Fail,
        // whose settings it would wipe.
        Fixture().Reset();
        Fixture().AddRow({"a", "b", "c"});
        Fixture().Fail(Entry);
        TStringList List;
        List.Add("kept");
        GetParam().Run(*Connection, &List);
        EXPECT_EQ(List.Items(), Lines{"kept"}) << Entry;
        // Neither failure yields a result, so there is nothing to free, and a call here would pass
        // a null or stale pointer.
        EXPECT_EQ(Fixture().Log().find("mysql_free_result"), std::string::npos) << Entry;
    }
}

TEST_P(Listings, SendNothingWithoutAHandleOrAList)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixture()); // every entry point bound, no handle yet
    Fixture().AddRow({"a", "b", "c"});
    TStringList List;
    GetParam().Run(*Connection, &List);
    // The listing has to stop by itself for want of a handle: with all entry points bound and a
    // row waiting, nothing else would hold it back.
    EXPECT_EQ(Fixture().Log(), "");
    EXPECT_EQ(List.Count(), 0);

    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    // With a session open, the null list alone must stop the call. The empty log shows that no
    // statement goes out whose result nobody could receive.
    GetParam().Run(*Connection, nullptr);
    EXPECT_EQ(Fixture().Log(), "");
}

// A database name with a space, a hyphen, a dot and backquotes both inside and at the end.
// Unquoted, or with a backquote left single, it would break the statement apart.
const char* kOdd = "a`b c-d.e``";

// Each backquote in a name is doubled and the whole is put between two more, so "t`" becomes
// "`t```". ListColumns and ListIndexes take the database first, while their statements name the
// table first. The index case also sends an empty database name and bytes that are not UTF-8, both
// unchanged, and reads its names from column 2.
INSTANTIATE_TEST_SUITE_P(
    All, Listings,
    testing::Values(
        Listing{"Databases", [](TMySQLConnection& C, TStrings* L) { C.ListDatabases(L); }, "SHOW DATABASES;", 0},
        Listing{"Tables", [](TMySQLConnection& C, TStrings* L) { C.ListTables(kOdd, L); },
                "SHOW TABLES FROM `a``b c-d.e`````;", 0},
        Listing{"Columns", [](TMySQLConnection& C, TStrings* L) { C.ListColumns("db", "t`", L); },
                "SHOW COLUMNS FROM `t``` FROM `db`;", 0},
        Listing{"Indexes", [](TMySQLConnection& C, TStrings* L) { C.ListIndexes("", "\xff\xfe", L); },
                "SHOW INDEX FROM `\xff\xfe` FROM ``;", 2, "SHOW INDEX FROM `\\xFF\\xFE` FROM ``;"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The detail listings send the same statement, make the same calls and
// list the same names as the plain ones; the details come from the same rows.
TEST_F(ConnectionFixture, ColumnDetailsComeFromTheRowsOfTheSameCalls)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    // The fields follow the order of SHOW COLUMNS: Field, Type, Null, Key, Default, Extra. This
    // row has a null default, the next one a default of a single byte that is not valid UTF-8.
    Fixture().AddRow({"id", "int(10) unsigned", "NO", "PRI", nullptr, "auto_increment"});
    Fixture().AddRow({"\xff`", "text", "YES", "", "\xc3", ""});
    TStringList Plain;
    Connection->ListColumns("db", "t", &Plain);
    // Kept as a copy, because the Reset below empties the log.
    const std::string PlainCalls = Fixture().Log();

    // Restarts the result numbering as well, so the two logs can be compared character for
    // character. The script is emptied too, hence the same rows are added again.
    Fixture().Reset();
    Fixture().AddRow({"id", "int(10) unsigned", "NO", "PRI", nullptr, "auto_increment"});
    Fixture().AddRow({"\xff`", "text", "YES", "", "\xc3", ""});
    TStringList Names;
    std::vector<TColumnDetails> Details;
    Connection->ListColumns("db", "t", &Names, &Details);
    EXPECT_EQ(Fixture().Log(), PlainCalls);
    EXPECT_EQ(Names.Items(), Plain.Items());
    ASSERT_EQ(Details.size(), 2u);
    EXPECT_EQ(Details[0].Type, "int(10) unsigned");
    // A null field becomes nullopt and not "", so a column without a default stays distinct from
    // one whose default is the empty string.
    EXPECT_EQ(Details[0].Default, std::nullopt);
    EXPECT_EQ(Details[0].Extra, "auto_increment");
    EXPECT_EQ(Details[1].Null, "YES");
    EXPECT_EQ(Details[1].Default, "\xc3");
}

// The fields follow SHOW INDEX: Table, Non_unique, Key_name, Seq_in_index, Column_name. The rows
// of PRIMARY are kept apart by one of k, so counting must go by name over the whole result and not
// by neighbouring rows.
TEST_F(ConnectionFixture, IndexDetailsCountTheRowsOfEachIndexInTheResult)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    Fixture().AddRow({"t", "0", "PRIMARY", "1", "a"});
    Fixture().AddRow({"t", "1", "k", "garbage", nullptr});
    Fixture().AddRow({"t", "0", "PRIMARY", "2", "b"});
    // A row with nulls throughout still gets an entry in both lists: an empty name, and details
    // that count one column.
    Fixture().AddRow({"t", nullptr, nullptr, nullptr, nullptr});
    TStringList Names;
    // Were this older entry counted, the hints for PRIMARY below would say "of 3" and not "of 2".
    Names.Add("PRIMARY"); // kept from before, no row of this result
    std::vector<TIndexDetails> Details;
    Connection->ListIndexes("db", "t", &Names, &Details);

    EXPECT_EQ(Names.Items(), (Lines{"PRIMARY", "PRIMARY", "k", "PRIMARY", ""}));
    // Names has five entries and Details four, because details cover this result alone. Here
    // Details[0] therefore belongs to the second name.
    ASSERT_EQ(Details.size(), 4u);
    EXPECT_EQ(IndexHint("PRIMARY", Details[0]), "PRIMARY: unique, column 1 of 2: `a`");
    // The sequence "garbage" is no number and shows as "?", and the null column name leaves off
    // the last part of the hint. The count "of 1" is unaffected, as it comes from the rows.
    EXPECT_EQ(IndexHint("k", Details[1]), "k: not unique, column ? of 1");
    EXPECT_EQ(IndexHint("PRIMARY", Details[2]), "PRIMARY: unique, column 2 of 2: `b`");
    EXPECT_EQ(Details[3].Columns, 1);
}

// A result without every field the details read lists its names as the
// plain listing does, and no details; one without the name lists neither.
TEST_F(ConnectionFixture, ANarrowerResultListsNoDetails)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    // Column details need all six fields and index details the first five, so each of these rows
    // falls short. Names need less: the first field for columns, the third for indexes, which is
    // why the index row with two fields lists nothing at all.
    const struct {
        const char* Case;
        std::vector<const char*> Row;
        bool Indexes;
        Lines Names;
    } Cases[] = {
        {"columns, no Extra", {"c", "int", "NO", "", nullptr}, false, {"c"}},
        {"columns, name only", {"c"}, false, {"c"}},
        {"index, no Column_name", {"t", "0", "PRIMARY", "1"}, true, {"PRIMARY"}},
        {"index, no Key_name", {"t", "0"}, true, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        Fixture().Reset();
        Fixture().AddRow(Case.Row);
        TStringList Names;
        std::vector<TColumnDetails> Columns;
        std::vector<TIndexDetails> Indexes;
        if (Case.Indexes)
            Connection->ListIndexes("db", "t", &Names, &Indexes);
        else
            Connection->ListColumns("db", "t", &Names, &Columns);
        EXPECT_EQ(Names.Items(), Case.Names);
        // The list that was not passed is empty anyway, so one check serves both kinds of listing.
        EXPECT_TRUE(Columns.empty() && Indexes.empty());
        EXPECT_EQ(Calls().back(), "mysql_free_result(R1)");
    }
}

// Inside backquotes only a backquote can end the name, so quotes, backslashes, newlines and UTF-8
// bytes pass unchanged. A lone backquote becomes four: two for itself and two around it. In the
// last case the leading backquote is doubled, so the text after it stays part of the name.
TEST(QuotedIdentifier, DoublesBackquotesAndChangesNothingElse)
{
    EXPECT_EQ(QuotedIdentifier(""), "``");
    EXPECT_EQ(QuotedIdentifier("`"), "````");
    EXPECT_EQ(QuotedIdentifier(" Ab'\"\\;\n\xc3\xa9 "), "` Ab'\"\\;\n\xc3\xa9 `");
    EXPECT_EQ(QuotedIdentifier("`; DROP DATABASE x; --"), "```; DROP DATABASE x; --`");
}

// Uses the steady clock, which changes of the system time do not move. The caller's pointer is
// null afterwards, so the connection cannot be destroyed twice.
double SecondsToDestroy(std::unique_ptr<TMySQLConnection>& C)
{
    const auto Start = std::chrono::steady_clock::now();
    C.reset();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

TEST_F(ConnectionFixture, DestroyClosesAHeldHandleAndPauses)
{
    EXPECT_LT(SecondsToDestroy(Connection), 0.4); // never connected: no pause

    Connection = std::make_unique<TMySQLConnection>(nullptr);
    UseLibrary(kFixture.parent_path().string(), kFixture.filename().string());
    ASSERT_NO_FATAL_FAILURE(LoadFixture());
    Fixture().Fail("mysql_real_connect");
    EXPECT_FALSE(Connection->Connect()); // holds a handle all the same
    // Clears the failed login from the log, so that the close alone is left to compare. The
    // connection still holds H1.
    Fixture().Reset();
    EXPECT_GE(SecondsToDestroy(Connection), 0.5);
    // The log can still be read because destroying a connection does not unload the library.
    EXPECT_EQ(Calls(), Lines{"mysql_close(H1)"});
}


// --- encryption and the reason a login failed -------------------------------

// {port}: the port of the case's greeting source.
const char* const kLogin = "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,{port},null,0)";
// Through the program's relay, on its socket.
const char* const kRelayedLogin = "mysql_real_connect(H1,\"localhost\",\"root\",\"\",null,0,{relay},0)";

// What every login keeps out: local files in both families, and in MariaDB's
// the login methods beyond those allowed.
const char* const kNoLocalFiles = "mysql_options(H1,8,0)";
// Each of these three lists extends the one before, and the log is compared as text, so the order
// of the names counts. The cases expect this shortest list for Off and Preferred, the next for
// Required, and the full one for VerifyServer and for the local socket.
const std::string kChallenge = "mysql_native_password,client_ed25519,auth_gssapi_client";
const std::string kAndKeys = kChallenge + ",caching_sha2_password,sha256_password";
const std::string kEvery = kAndKeys + ",mysql_clear_password,dialog";

// The two calls in the order in which they must appear, after the encryption settings and before
// the login.
Lines MariaDBLimits(const std::string& Methods, const std::string& Handle = "H1")
{
    return {"mysql_options(" + Handle + ",8,0)", "mysql_options(" + Handle + ",7026,\"" + Methods + "\")"};
}

// Log with the relay's socket, which differs at each login, as {relay}.
Lines WithRelay(Lines Log)
{
    for (std::string& Line : Log)
        if (const auto At = Line.find("/catalogue-relay."); At != std::string::npos) {
            // Searches outwards from the marker to the quotes on both sides and replaces them
            // along with the path. An argument such as "/tmp/catalogue-relay.x/s" thus becomes
            // {relay} without quotes, as kRelayedLogin has it.
            const auto Start = Line.rfind('"', At);
            const auto End = Line.find('"', At);
            Line.replace(Start, End + 1 - Start, "{relay}");
        }
    return Log;
}

// One library, mode and server greeting with the log they must produce. Empty Calls means that
// Connect refuses before its first session call. Cipher may be null or "", and both count as
// unencrypted.
struct EncryptionCase {
    const char* Name;
    const char* Library;
    TMySQLEncryption Mode;
    bool Files;         // the CA, certificate and key files are named
    const char* Cipher; // what the library says of the session; null: unencrypted
    Lines Calls;        // the whole log of Connect
    bool Connected;
    // What the greeting of the server at Host and Port offers, where the
    // program looks at it before the login.
    std::uint16_t Greeting = kOffersEncryption;

    friend void PrintTo(const EncryptionCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class EncryptionCalls : public ConnectionFixture, public testing::WithParamInterface<EncryptionCase> {};

TEST_P(EncryptionCalls, AreTheFamilysOwnInOrderAndNeverEndUnencryptedWhereForbidden)
{
    const EncryptionCase& Case = GetParam();
    // Greets whoever connects with the bytes that the case asks for. It stays alive to the end of
    // the test, so the port written into the settings and the expected log remains its own.
    const TListener Server([&Case](int Client) { Send(Client, Greeting(Case.Greeting)); });
    const std::filesystem::path Library = Case.Library;
    UseLibrary(Library.parent_path().string(), Library.filename().string());
    HMODULE Module = nullptr;
    // Accepts any outcome except a missing file, because this test also runs with libraries that
    // lack an entry point.
    ASSERT_NE(LoadClientLibrary(Library.string(), Module), clsNotFound);
    Fixture().Reset();
    Fixture().SetCipher(Case.Cipher);
    TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
    Direct.Port = Server.Port();
    Direct.Encryption = Case.Mode;
    if (Case.Files) {
        Direct.SslCA = "ca.pem";
        // A space and a byte that is not valid UTF-8 by itself: the path must reach the library
        // byte for byte, and the log shows that byte as \xE9.
        Direct.SslCert = "client \xe9.pem";
        Direct.SslKey = "client-key.pem";
    }

    EXPECT_EQ(Connection->Connect(), Case.Connected);
    Lines Expected = Case.Calls;
    // The port is known only once the listener runs, so it is filled in here. The relayed login
    // carries port 0 and has no {port} to fill.
    for (std::string& Line : Expected)
        if (const auto At = Line.find("{port}"); At != std::string::npos)
            Line.replace(At, 6, std::to_string(Server.Port()));
    EXPECT_EQ(WithRelay(Calls()), Expected);
    // The reason is there exactly when the login failed: a success must leave none, and a refusal
    // must give one.
    EXPECT_EQ(Connection->ConnectError().empty(), Case.Connected) << Connection->ConnectError();
    if (Case.Connected)
        return;
    // Refused: nothing more is sent, and the reason names the mode where the
    // library could not honour it.
    Fixture().Reset();
    Connection->ListDatabases(nullptr);
    TStringList List;
    Connection->ListDatabases(&List);
    // Asks for null itself, where LastQuery() of the test class would turn it into "".
    EXPECT_EQ(Fixture().LastQuery(), nullptr);
    // Empty Calls marks a refusal by the program itself, so the wording is its own and must name
    // the mode. In the other failures the library had already been called.
    if (Case.Calls.empty()) {
        EXPECT_NE(Connection->ConnectError().find(std::string(EncryptionModeName(Case.Mode))), std::string::npos)
            << Connection->ConnectError();
    }
}

// The plain login, with neither encryption settings nor limits. It is expected where the library's
// family is unknown, since option numbers differ between the families.
const Lines kToday = {"mysql_init(null)", "mysql_options(H1,0,30)", kLogin};

// Puts the options between the time-out and the login, because an option set after
// mysql_real_connect would come too late for it. After holds what follows the login, such as the
// check of the cipher.
Lines Login(Lines Options, Lines After = {}, const char* Connect = kLogin)
{
    Lines All = {"mysql_init(null)", "mysql_options(H1,0,30)"};
    All.insert(All.end(), Options.begin(), Options.end());
    All.push_back(Connect);
    All.insert(All.end(), After.begin(), After.end());
    return All;
}

const Lines kMariaDBFiles = {"mysql_options(H1,27,\"ca.pem\")", "mysql_options(H1,26,\"client \\xE9.pem\")",
                             "mysql_options(H1,25,\"client-key.pem\")"};
// The same three files as above under other numbers. The families also clash: 21 names the CA file
// here but turns on the check of the server certificate in MariaDB, so mixing them up would set
// the wrong thing without an error.
const Lines kMySQLFiles = {"mysql_options(H1,21,\"ca.pem\")", "mysql_options(H1,20,\"client \\xE9.pem\")",
                           "mysql_options(H1,19,\"client-key.pem\")"};

// Returns First with More behind it. Nested calls read in the order in which the options are sent.
Lines Then(Lines First, const Lines& More)
{
    First.insert(First.end(), More.begin(), More.end());
    return First;
}

// MariaDB's logins wait through the program's own wait function, whichever
// call opened the session.
Lines MariaDBLogin(const Lines& Options, Lines After = {}, const char* Connect = kLogin)
{
    // The function pointer appears in the log as "ptr" and not as an address, so the line is the
    // same in every run. It comes before all the other options of the case.
    return Login(Then({"mysql_options(H1,7024,ptr)"}, Options), std::move(After), Connect);
}

const char* const kCipher = "TLS_AES_256_GCM_SHA384";
const Lines kChecked = {"mysql_get_ssl_cipher(H1)"};
// The cipher can be asked for only after the login. If there is none although the mode demands
// encryption, the session is closed at once and Connect fails.
const Lines kCheckedAndClosed = {"mysql_get_ssl_cipher(H1)", "mysql_close(H1)"};

// Off and Preferred accept an unencrypted session and never ask for the cipher; Required and
// VerifyServer do. With MariaDB, Required goes through the relay and VerifyServer directly to the
// port, with option 21 added. With MySQL, the mode is a value of option 35: 1, 2, 3 and 5 for the
// four modes. A library of unknown family cannot be given the files, so naming them refuses even
// Preferred, while Off ignores them.
INSTANTIATE_TEST_SUITE_P(
    EachModeAndFamily, EncryptionCalls,
    testing::Values(
        EncryptionCase{"Unknown_Off", FIXTURE_CLIENT_LIBRARY, meOff, true, nullptr, kToday, true},
        EncryptionCase{"Unknown_Preferred", FIXTURE_CLIENT_LIBRARY, mePreferred, false, nullptr, kToday, true},
        EncryptionCase{"Unknown_PreferredWithFiles", FIXTURE_CLIENT_LIBRARY, mePreferred, true, nullptr, {}, false},
        EncryptionCase{"Unknown_Required", FIXTURE_CLIENT_LIBRARY, meRequired, false, nullptr, {}, false},
        EncryptionCase{"Unknown_VerifyServer", FIXTURE_CLIENT_LIBRARY, meVerifyServer, false, nullptr, {}, false},
        EncryptionCase{"MariaDB_OffIgnoresTheFiles", FIXTURE_MARIADB_LIBRARY, meOff, true, nullptr,
                       MariaDBLogin(MariaDBLimits(kChallenge)), true},
        EncryptionCase{"MariaDB_Preferred", FIXTURE_MARIADB_LIBRARY, mePreferred, false, nullptr,
                       MariaDBLogin(Then({"mysql_options(H1,38,1)"}, MariaDBLimits(kChallenge))), true},
        // Through the relay, which has seen the greeting offer encryption.
        EncryptionCase{"MariaDB_Required", FIXTURE_MARIADB_LIBRARY, meRequired, true, kCipher,
                       MariaDBLogin(Then(Then({"mysql_options(H1,38,1)"}, kMariaDBFiles), MariaDBLimits(kAndKeys)),
                                    kChecked, kRelayedLogin),
                       true},
        // The greeting offered encryption, the session has none.
        EncryptionCase{"MariaDB_RequiredButUnencrypted", FIXTURE_MARIADB_LIBRARY, meRequired, false, nullptr,
                       MariaDBLogin(Then({"mysql_options(H1,38,1)"}, MariaDBLimits(kAndKeys)), kCheckedAndClosed,
                                    kRelayedLogin),
                       false},
        // The library would log in unencrypted: the greeting refuses first.
        EncryptionCase{"MariaDB_RequiredButTheGreetingOffersNone", FIXTURE_MARIADB_LIBRARY, meRequired, false,
                       kCipher, {}, false, kOffersNoEncryption},
        EncryptionCase{"MariaDB_VerifyServer", FIXTURE_MARIADB_LIBRARY, meVerifyServer, true, kCipher,
                       MariaDBLogin(Then(Then({"mysql_options(H1,38,1)", "mysql_options(H1,21,1)"}, kMariaDBFiles),
                                         MariaDBLimits(kEvery)),
                                    kChecked),
                       true},
        EncryptionCase{"MariaDB_VerifyServerButUnencrypted", FIXTURE_MARIADB_LIBRARY, meVerifyServer, false, "",
                       MariaDBLogin(
                           Then({"mysql_options(H1,38,1)", "mysql_options(H1,21,1)"}, MariaDBLimits(kEvery)),
                           kCheckedAndClosed),
                       false},
        EncryptionCase{"MySQL_Off", FIXTURE_MYSQL_LIBRARY, meOff, true, nullptr,
                       Login({"mysql_options(H1,35,1)", kNoLocalFiles}), true},
        EncryptionCase{"MySQL_Preferred", FIXTURE_MYSQL_LIBRARY, mePreferred, false, nullptr,
                       Login({"mysql_options(H1,35,2)", kNoLocalFiles}), true},
        EncryptionCase{"MySQL_Required", FIXTURE_MYSQL_LIBRARY, meRequired, true, kCipher,
                       Login(Then(Then({"mysql_options(H1,35,3)"}, kMySQLFiles), {kNoLocalFiles}), kChecked), true},
        EncryptionCase{"MySQL_VerifyServerButUnencrypted", FIXTURE_MYSQL_LIBRARY, meVerifyServer, true, nullptr,
                       Login(Then(Then({"mysql_options(H1,35,5)"}, kMySQLFiles), {kNoLocalFiles}), kCheckedAndClosed),
                       false},
        // A library that cannot tell whether a session is encrypted refuses
        // the modes that need it before anything is sent, and logs in with
        // the others.
        EncryptionCase{"MariaDBWithoutCipher_Off", FIXTURE_MARIADB_NO_CIPHER_LIBRARY, meOff, true, nullptr,
                       MariaDBLogin(MariaDBLimits(kChallenge)), true},
        EncryptionCase{"MariaDBWithoutCipher_Preferred", FIXTURE_MARIADB_NO_CIPHER_LIBRARY, mePreferred, false,
                       nullptr, MariaDBLogin(Then({"mysql_options(H1,38,1)"}, MariaDBLimits(kChallenge))), true},
        EncryptionCase{"MariaDBWithoutCipher_Required", FIXTURE_MARIADB_NO_CIPHER_LIBRARY, meRequired, false,
                       kCipher, {}, false},
        EncryptionCase{"MariaDBWithoutCipher_VerifyServer", FIXTURE_MARIADB_NO_CIPHER_LIBRARY, meVerifyServer, true,
                       kCipher, {}, false},
        EncryptionCase{"MySQLWithoutCipher_Preferred", FIXTURE_MYSQL_NO_CIPHER_LIBRARY, mePreferred, false, nullptr,
                       Login({"mysql_options(H1,35,2)", kNoLocalFiles}), true},
        EncryptionCase{"MySQLWithoutCipher_Required", FIXTURE_MYSQL_NO_CIPHER_LIBRARY, meRequired, false, kCipher,
                       {}, false},
        EncryptionCase{"MySQLWithoutCipher_VerifyServer", FIXTURE_MYSQL_NO_CIPHER_LIBRARY, meVerifyServer, true,
                       kCipher, {}, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Like ConnectionFixture, but with the MariaDB library named and already loaded, so that a test
// can script failures before its first Connect. The base SetUp runs first, since it creates the
// connection whose library is changed here.
class FamilyFixture : public ConnectionFixture {
protected:
    void SetUp() override
    {
        ConnectionFixture::SetUp();
        const std::filesystem::path Library = FIXTURE_MARIADB_LIBRARY;
        UseLibrary(Library.parent_path().string(), Library.filename().string());
        HMODULE Module = nullptr;
        ASSERT_EQ(LoadClientLibrary(Library.string(), Module), clsReady);
        Fixture().Reset();
    }
};

TEST_F(FamilyFixture, ARefusedOptionStopsTheLoginThereWithAReason)
{
    TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
    // The strictest mode together with all three files makes Connect send each option of the table
    // below, so that each can be refused in turn.
    Direct.Encryption = meVerifyServer;
    Direct.SslCA = "ca.pem";
    Direct.SslCert = "c.pem";
    Direct.SslKey = "k.pem";
    const struct {
        int Option;
        const char* Name;
    } Options[] = {{0, "MYSQL_OPT_CONNECT_TIMEOUT"}, {38, "MYSQL_OPT_SSL_ENFORCE"},
                   {21, "MYSQL_OPT_SSL_VERIFY_SERVER_CERT"}, {27, "MYSQL_OPT_SSL_CA"},
                   {26, "MYSQL_OPT_SSL_CERT"}, {25, "MYSQL_OPT_SSL_KEY"}};
    for (const auto& Refused : Options) {
        Fixture().Reset();
        // The part after the slash limits the failure to that option number; the options before it
        // still succeed.
        Fixture().Fail(("mysql_options/" + std::to_string(Refused.Option)).c_str());

        EXPECT_FALSE(Connection->Connect()) << Refused.Name;
        // The refused call, then the library's words are read.
        const Lines Log = Calls();
        // Guards the indexing from the end below. The end is compared and not the whole log,
        // because from the second round on the log begins with closing the handle that the
        // previous refusal left.
        ASSERT_GE(Log.size(), 3u);
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the option's value open.
        EXPECT_EQ(Log[Log.size() - 3].rfind("mysql_options(H1," + std::to_string(Refused.Option) + ",", 0), 0u)
            << Log[Log.size() - 3];
        EXPECT_EQ(Lines(Log.end() - 2, Log.end()), (Lines{"mysql_errno(H1)", "mysql_error(H1)"}));
        // No error text has been scripted, so the program words the reason itself and names the
        // setting that was refused.
        EXPECT_EQ(Connection->ConnectError(), "The client library refused the setting " + std::string(Refused.Name) + ".");
    }
    // Where the library says why, its words are the reason.
    Fixture().SetError(2026, "SSL connection error: \xff");
    EXPECT_FALSE(Connection->Connect());
    EXPECT_EQ(Connection->ConnectError(), "2026: SSL connection error: \xff");
}

// "localhost" and an empty host are both the local socket to the library.
TEST_F(FamilyFixture, TheLocalSocketIsUsedWithoutEncryptionSettings)
{
    const std::filesystem::path Library = FIXTURE_MARIADB_LIBRARY;
    for (const char* Host : {"localhost", ""})
        for (const TMySQLEncryption Mode : {mePreferred, meRequired, meVerifyServer}) {
            SCOPED_TRACE(std::string("host \"") + Host + "\", mode " + std::string(EncryptionModeName(Mode)));
            // The assignment destroys the previous connection, which closes its handle in the log.
            // The Reset further down has to follow it, so that the log starts clean and the new
            // handle is H1 again.
            Connection = std::make_unique<TMySQLConnection>(nullptr);
            UseLibrary(Library.parent_path().string(), Library.filename().string());
            TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
            Direct.Host = Host;
            Direct.Encryption = Mode;
            Direct.SslCA = "ca.pem";
            Fixture().Reset();
            EXPECT_TRUE(Connection->Connect());
            // No encryption option, CA file or cipher check is expected, even for Required and
            // VerifyServer, and the full list of login methods is allowed. The temporary string
            // behind c_str() lives to the end of this statement, by which time MariaDBLogin has
            // copied it.
            EXPECT_EQ(Calls(),
                      MariaDBLogin(MariaDBLimits(kEvery), {},
                                   ("mysql_real_connect(H1,\"" + std::string(Host) + "\",\"root\",\"\",null,3306,null,0)")
                                       .c_str()));
        }
}

// A socket file named in the settings is the login's unix_socket argument.
TEST_F(FamilyFixture, ANamedSocketFileIsPassedToTheLogin)
{
    const std::filesystem::path Library = FIXTURE_MARIADB_LIBRARY;
    Connection = std::make_unique<TMySQLConnection>(nullptr);
    UseLibrary(Library.parent_path().string(), Library.filename().string());
    TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
    Direct.Host = "localhost";
    // The space shows that the path is passed as it stands, with no quoting or splitting. It takes
    // the place of the null before the last argument, and the port is still sent.
    Direct.Socket = "/run/other server/mysqld.sock";
    Fixture().Reset();
    EXPECT_TRUE(Connection->Connect());
    EXPECT_EQ(Calls(), MariaDBLogin(MariaDBLimits(kEvery), {},
                                    "mysql_real_connect(H1,\"localhost\",\"root\",\"\",null,3306,"
                                    "\"/run/other server/mysqld.sock\",0)"));
}

// Arrange brings about one failure on a loaded fixture, and Reason is the exact text that
// ConnectError must then return.
struct ReasonCase {
    const char* Name;
    std::function<void(TMySQLConnection&, TFixtureClient)> Arrange; // after the fixture is loaded
    std::string Reason; // {file}: the library file that the connection names
};

class Reasons : public ConnectionFixture, public testing::WithParamInterface<ReasonCase> {};

TEST_P(Reasons, SayWhyTheLoginFailed)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixture());
    GetParam().Arrange(*Connection, Fixture());
    const std::string File = kFixture.string();
    std::string Expected = GetParam().Reason;
    // The library's path depends on the build, so it is filled in at run time. Cases without
    // {file} are compared as written.
    if (const auto At = Expected.find("{file}"); At != std::string::npos)
        Expected.replace(At, 6, File);

    EXPECT_FALSE(Connection->Connect());
    EXPECT_EQ(Connection->ConnectError(), Expected);
}

// The login with the password "s3cret" is refused, and the library gives
// Number and Message, or nothing where Message is null.
std::function<void(TMySQLConnection&, TFixtureClient)> RefusedWith(unsigned Number, const char* Message)
{
    return [=](TMySQLConnection& C, TFixtureClient F) {
        C.ServerOption()->DirectConnection()->UserPassword = "s3cret";
        F.Fail("mysql_real_connect");
        if (Message)
            F.SetError(Number, Message);
    };
}

// The library's error reads "number: message", and every occurrence of the password in it becomes
// ***, as in "'***' (***)". The word "password" itself stays. Where the library says nothing or
// was never asked, the program gives a sentence of its own.
INSTANTIATE_TEST_SUITE_P(
    EachFailure, Reasons,
    testing::Values(
        ReasonCase{"WrongPassword", RefusedWith(1045, "Access denied for user 'root'@'127.0.0.1' (using password: YES)"),
                   "1045: Access denied for user 'root'@'127.0.0.1' (using password: YES)"},
        ReasonCase{"MessageRepeatingThePassword", RefusedWith(2005, "Unknown server host 's3cret' (s3cret)"),
                   "2005: Unknown server host '***' (***)"},
        ReasonCase{"LibraryGivesNoWords", RefusedWith(0, nullptr), "The client library gave no reason."},
        ReasonCase{"NoHandle", [](TMySQLConnection&, TFixtureClient F) { F.Fail("mysql_init"); },
                   "The client library gave no client handle."},
        ReasonCase{"MissingLoginEntry",
                   [](TMySQLConnection&, TFixtureClient) { clientlib::mysql_real_connect = nullptr; },
                   "The client library \u201C{file}\u201D has no mysql_real_connect, which logging in needs."},
        ReasonCase{"EmbeddedModeWithNoLibrary",
                   [](TMySQLConnection& C, TFixtureClient) {
                       // The test has already loaded the fixture, so it is freed again to reach
                       // the state in which no library is loaded.
                       FreeClientLibrary();
                       C.ConnectionType = myEmbeddedServer;
                   },
                   "No client library is loaded: the embedded-server mode loads none."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ConnectionFixture, ReasonNamesAMissingOrRefusedLibraryFileAndGoesOnSuccess)
{
    // Two different failures: a path where no file exists, and a file that is there but cannot be
    // loaded as a library. The reason must tell them apart, since the user has to correct
    // different things.
    const struct {
        std::filesystem::path File;
        const char* Words;
    } Cases[] = {{kFixture.parent_path() / "no-such-dir" / kFixture.filename(), "was not found."},
                 {FIXTURE_REFUSED_FILE, "could not be loaded."}};
    for (const auto& Case : Cases) {
        UseLibrary(Case.File.parent_path().string(), Case.File.filename().string());
        EXPECT_FALSE(Connection->Connect());
        EXPECT_EQ(Connection->ConnectError(), "The client library \u201C" + Case.File.string() + "\u201D " + Case.Words);
    }
    EXPECT_EQ(ClientLibHandle, nullptr);

    UseLibrary(kFixture.parent_path().string(), kFixture.filename().string());
    EXPECT_TRUE(Connection->Connect());
    // A successful login must clear the reason left by the failures before it on the same
    // connection.
    EXPECT_EQ(Connection->ConnectError(), "");
}

} // namespace
