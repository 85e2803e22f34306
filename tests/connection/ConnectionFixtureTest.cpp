// Connect and the listings against the scripted fixture client library:
// exact statements, arguments and call order, and a failure at each step.
#include "tests/fixture/FixtureClient.h"
#include "connection/MySQLConnection.h"
#include "mysql/LibraryLoader.h"
#include "mysql/mysql.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>

namespace {

using Lines = std::vector<std::string>;

const std::filesystem::path kFixture = FIXTURE_CLIENT_LIBRARY;

Lines SplitLines(const std::string& Text)
{
    Lines Result;
    std::size_t Start = 0;
    for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
        Result.push_back(Text.substr(Start, End - Start));
    return Result;
}

class ConnectionFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Connection = std::make_unique<TMySQLConnection>(nullptr);
        UseLibrary(kFixture.parent_path().string(), kFixture.filename().string());
    }

    void TearDown() override
    {
        Connection.reset();
        FreeClientLibrary();
    }

    void UseLibrary(const std::string& Dir, const std::string& Name)
    {
        Connection->LibraryPath = Dir;
        Connection->ServerOption()->DirectConnection()->LibraryName = Name;
    }

    // Loads the fixture before any Connect, with an empty script and log.
    static void LoadFixture()
    {
        HMODULE Module = nullptr;
        ASSERT_EQ(LoadClientLibrary(kFixture.string(), Module), clsReady);
        Fixture().Reset();
    }

    // Connects and starts a fresh log, so a test sees only its own calls.
    void ConnectAndReset()
    {
        ASSERT_TRUE(Connection->Connect());
        Fixture().Reset();
    }

    static TFixtureClient Fixture() { return TFixtureClient(ClientLibHandle); }
    static Lines Calls() { return SplitLines(Fixture().Log()); }
    static std::string LastQuery()
    {
        const char* Q = Fixture().LastQuery();
        return Q ? Q : "";
    }

    std::unique_ptr<TMySQLConnection> Connection;
};

TEST_F(ConnectionFixture, ConnectSendsTheSettingsInOrderThenNothingMore)
{
    TMySQLDirectConnect& Direct = *Connection->ServerOption()->DirectConnection();
    Direct.TimeOut = 4294967295u;
    Direct.Port = 0;
    EXPECT_TRUE(Connection->Connect());
    EXPECT_TRUE(Connection->Connected());
    EXPECT_EQ(Calls(), (Lines{"mysql_init(null)", "mysql_options(H1,0,4294967295)",
                                           "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,0,null,0)"}));

    Fixture().Reset();
    Connection->Connect();
    EXPECT_TRUE(Connection->Connected());
    EXPECT_EQ(Fixture().Log(), "");
}

struct FailingStep {
    const char* Entry;
    Lines Calls;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const FailingStep& Case, std::ostream* Out) { *Out << Case.Entry; }
};

class ConnectFailsAt : public ConnectionFixture, public testing::WithParamInterface<FailingStep> {};

TEST_P(ConnectFailsAt, StopsThereAndTheNextAttemptStartsAfresh)
{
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
    const bool HeldHandle = std::string(GetParam().Entry) != "mysql_init";
    EXPECT_EQ(Again.front(), HeldHandle ? "mysql_close(H1)" : "mysql_init(null)");
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, ConnectFailsAt,
    testing::Values(FailingStep{"mysql_init", {"mysql_init(null)"}},
                    FailingStep{"mysql_options", {"mysql_init(null)", "mysql_options(H1,0,30)"}},
                    FailingStep{"mysql_real_connect",
                                {"mysql_init(null)", "mysql_options(H1,0,30)",
                                 "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)"}}),
    [](const auto& Info) { return std::string(Info.param.Entry); });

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
    EXPECT_EQ(ClientLibHandle, nullptr);
}

// The path that Connect hands to the binding, as the file test sees it.
std::vector<std::string> TestedPaths;
const TLibraryLoader PathRecordingLoader{
    &LoadLibrary, &GetProcAddress, &FreeLibrary, [](const std::string& Path) {
        TestedPaths.push_back(Path);
        return false;
    }};

struct LibraryPathJoin {
    const char* Name;
    std::string LibraryPath;
    std::string LibraryName;
    std::string Joined;

    friend void PrintTo(const LibraryPathJoin& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LibraryPathJoins : public ConnectionFixture, public testing::WithParamInterface<LibraryPathJoin> {
protected:
    void TearDown() override
    {
        SetClientLibLoader(PlatformLibraryLoader);
        ConnectionFixture::TearDown();
    }
};

TEST_P(LibraryPathJoins, PutOneDelimiterBetweenDirectoryAndFile)
{
    TestedPaths.clear();
    SetClientLibLoader(PathRecordingLoader);
    UseLibrary(GetParam().LibraryPath, GetParam().LibraryName);
    EXPECT_FALSE(Connection->Connect());
    EXPECT_EQ(TestedPaths, std::vector<std::string>{GetParam().Joined});
}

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
    void (*Clear)();
    bool Connected;                   // before the slot is cleared
    std::function<void(std::unique_ptr<TMySQLConnection>&, TStrings&)> Run;
    Lines List;                       // afterwards, from {"kept"}
    std::optional<Lines> Calls;       // of Run, where they are fixed

    friend void PrintTo(const NullSlot& Case, std::ostream* Out) { *Out << Case.Entry; }
};

class NullSlots : public ConnectionFixture, public testing::WithParamInterface<NullSlot> {};

TEST_P(NullSlots, FailQuietlyWithoutCallingThroughTheSlot)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixture());
    if (GetParam().Connected) {
        ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    }
    Fixture().AddRow({"a"});
    GetParam().Clear();

    TStringList List;
    List.Add("kept");
    GetParam().Run(Connection, List);
    EXPECT_EQ(List.Items(), GetParam().List);
    if (GetParam().Calls) {
        EXPECT_EQ(Calls(), *GetParam().Calls);
    }
    EXPECT_EQ(Connection && Connection->Connected(), GetParam().Connected);
}

void ListDatabases(std::unique_ptr<TMySQLConnection>& C, TStrings& List)
{
    C->ListDatabases(&List);
}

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
                       "mysql_fetch_row(R1)", "mysql_fetch_row(R1)"}},
        // A failed login holds its handle: the next attempt and the
        // destruction would close it.
        NullSlot{"mysql_close",
                 [] {
                     clientlib::mysql_close = nullptr;
                     TFixtureClient(ClientLibHandle).Fail("mysql_real_connect");
                 },
                 false,
                 [](auto& C, TStrings&) {
                     EXPECT_FALSE(C->Connect());
                     EXPECT_FALSE(C->Connect());
                     C.reset();
                 },
                 {"kept"},
                 Lines{"mysql_init(null)", "mysql_options(H1,0,30)",
                       "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)", "mysql_init(null)",
                       "mysql_options(H2,0,30)",
                       "mysql_real_connect(H2,\"127.0.0.1\",\"root\",\"\",null,3306,null,0)"}}),
    [](const auto& Info) { return std::string(Info.param.Entry); });

struct Listing {
    const char* Name;
    std::function<void(TMySQLConnection&, TStrings*)> Run;
    std::string Statement;
    int Column;
    std::string Logged = Statement; // as the fixture's log escapes it

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const Listing& Case, std::ostream* Out) { *Out << Case.Name; }
};

class Listings : public ConnectionFixture, public testing::WithParamInterface<Listing> {};

TEST_P(Listings, SendOneStatementAndAppendTheirColumnInServerOrder)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    Fixture().AddRow({"a0", "a1", "a2"});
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
    EXPECT_EQ(Calls(),
              (Lines{"mysql_query(H1,\"" + GetParam().Logged + "\")", "mysql_store_result(H1)",
                     "mysql_num_fields(R1)", "mysql_fetch_row(R1)", "mysql_fetch_row(R1)",
                     "mysql_fetch_row(R1)", "mysql_fetch_row(R1)", "mysql_free_result(R1)"}));
}

// Whatever a server sends, a listing reads its column only when the result
// has it, by the width the library reports; else it appends nothing and
// still frees the result.
TEST_P(Listings, ReadTheirColumnOnlyWhenTheResultHasIt)
{
    const auto Column = static_cast<std::size_t>(GetParam().Column);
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
        if (Case.Width == 0)
            continue;
        SCOPED_TRACE(Case.Case);
        Connection.reset();
        FreeClientLibrary();
        Connection = std::make_unique<TMySQLConnection>(nullptr);
        UseLibrary(kFixture.parent_path().string(), kFixture.filename().string());
        ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
        Case.Unbind();
        const std::vector<std::string> Fields = {"f0", "f1", "f2"};
        std::vector<const char*> Row;
        for (std::size_t I = 0; I < Case.Width; ++I)
            Row.push_back(Fields[I].c_str());
        Fixture().AddRow(Row);
        Fixture().AddRow(Row);

        TStringList List;
        List.Add("kept");
        GetParam().Run(*Connection, &List);
        const Lines Expected = Case.Read ? Lines{"kept", Fields[Column], Fields[Column]} : Lines{"kept"};
        EXPECT_EQ(List.Items(), Expected);
        EXPECT_EQ(Calls().back(), "mysql_free_result(R1)");
    }
}

TEST_P(Listings, LeaveTheListAsItWasWhenRefused)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    for (const char* Entry : {"mysql_query", "mysql_store_result"}) {
        Fixture().Reset();
        Fixture().AddRow({"a", "b", "c"});
        Fixture().Fail(Entry);
        TStringList List;
        List.Add("kept");
        GetParam().Run(*Connection, &List);
        EXPECT_EQ(List.Items(), Lines{"kept"}) << Entry;
        EXPECT_EQ(Fixture().Log().find("mysql_free_result"), std::string::npos) << Entry;
    }
}

TEST_P(Listings, SendNothingWithoutAHandleOrAList)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixture()); // every entry point bound, no handle yet
    Fixture().AddRow({"a", "b", "c"});
    TStringList List;
    GetParam().Run(*Connection, &List);
    EXPECT_EQ(Fixture().Log(), "");
    EXPECT_EQ(List.Count(), 0);

    ASSERT_NO_FATAL_FAILURE(ConnectAndReset());
    GetParam().Run(*Connection, nullptr);
    EXPECT_EQ(Fixture().Log(), "");
}

const char* kOdd = "a`b c-d.e``";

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

TEST(QuotedIdentifier, DoublesBackquotesAndChangesNothingElse)
{
    EXPECT_EQ(QuotedIdentifier(""), "``");
    EXPECT_EQ(QuotedIdentifier("`"), "````");
    EXPECT_EQ(QuotedIdentifier(" Ab'\"\\;\n\xc3\xa9 "), "` Ab'\"\\;\n\xc3\xa9 `");
    EXPECT_EQ(QuotedIdentifier("`; DROP DATABASE x; --"), "```; DROP DATABASE x; --`");
}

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
    Fixture().Reset();
    EXPECT_GE(SecondsToDestroy(Connection), 0.5);
    EXPECT_EQ(Calls(), Lines{"mysql_close(H1)"});
}

} // namespace
