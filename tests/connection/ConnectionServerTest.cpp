// The component against a real MariaDB server and the real client library:
// every listing must match what the server's own command-line client prints.
#include "Catalogue.h"
#include "TestServer.h"
#include "connection/MySQLConnection.h"
#include "mysql/mysql.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Sets only the library, host and port and doesn't connect, so a test can still change the login
// before it calls Connect itself. The caller owns the connection.
std::unique_ptr<TMySQLConnection> NewConnection(const TestServer& Server)
{
    auto C = std::make_unique<TMySQLConnection>(nullptr);
    C->LibraryPath = TestServer::ClientLibraryDir();
    TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
    Direct.LibraryName = TestServer::ClientLibraryName();
    Direct.Host = TestServer::Host();
    Direct.Port = Server.Port();
    return C;
}

// Each call starts from an empty list, so the result is just what one listing appended. A refused
// listing and one that finds nothing both come back as empty Lines.
Lines Listed(const std::function<void(TStrings*)>& Listing)
{
    TStringList List;
    Listing(&List);
    return List.Items();
}

TEST(ConnectionServer, ARefusedLoginThenACorrectedOne)
{
    auto C = NewConnection(TestServer::Shared());
    C->ServerOption()->DirectConnection()->UserPassword = "wrong";
    EXPECT_FALSE(C->Connect());
    EXPECT_FALSE(C->Connected());

    // The same object is used again on purpose: a refused login must leave nothing behind that
    // stops the next one.
    C->ServerOption()->DirectConnection()->UserPassword = "";
    EXPECT_TRUE(C->Connect());
    EXPECT_TRUE(C->Connected());
}

class Listings : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One session serves the whole suite. It is released into a static raw pointer, so
        // TearDownTestSuite has to delete it.
        Connection = NewConnection(TestServer::Shared()).release();
        ASSERT_TRUE(Connection->Connect());
    }
    static void TearDownTestSuite()
    {
        delete Connection;
        Connection = nullptr;
    }
    static const TestServer& Server() { return TestServer::Shared(); }
    static TMySQLConnection* Connection;
};

TMySQLConnection* Listings::Connection = nullptr;

TEST_F(Listings, EveryNameOfTheCatalogueMatchesTheServersOwnClient)
{
    const Lines Databases = Listed([](TStrings* L) { Connection->ListDatabases(L); });
    // Fatal on a mismatch, because the loop below takes its names from this list.
    ASSERT_EQ(Databases, Server().ClientColumn("SHOW DATABASES;"));

    for (const std::string& Db : Databases) {
        // For these databases only the name itself is compared, in the list above; their tables
        // are not.
        if (std::find(kChangingDbs.begin(), kChangingDbs.end(), Db) != kChangingDbs.end())
            continue;
        const Lines Tables = Listed([&](TStrings* L) { Connection->ListTables(Db, L); });
        EXPECT_EQ(Tables, Server().ClientColumn(ShowTablesStatement(Db))) << Db;
        // The system's tables, and the search tests' hundreds of tables of one shape, would only
        // add time.
        if (Db == "mysql" || Db == "information_schema" || Db == "performance_schema" || Db == "sys" ||
            Db == kFindDb)
            continue;
        for (const std::string& Table : Tables) {
            EXPECT_EQ(Listed([&](TStrings* L) { Connection->ListColumns(Db, Table, L); }),
                      Server().ClientColumn(ShowColumnsStatement(Db, Table)))
                << Db << "." << Table;
            // Counted from zero, column 2 of SHOW INDEX is Key_name, after Table and Non_unique.
            EXPECT_EQ(Listed([&](TStrings* L) { Connection->ListIndexes(Db, Table, L); }),
                      Server().ClientColumn(ShowIndexStatement(Db, Table), 2))
                << Db << "." << Table;
        }
    }
}

TEST_F(Listings, OddNamesAndTheCatalogueShape)
{
    for (const char* Db : {kOddDb, kBacktickDb, kFieldsDb, kIndexDb, kUnicodeDb, kShopDb})
        EXPECT_FALSE(Listed([&](TStrings* L) { Connection->ListTables(Db, L); }).empty()) << Db;

    EXPECT_EQ(Listed([](TStrings* L) { Connection->ListTables(kBacktickDb, L); }), Lines{kBacktickTable});
    // The backtick inside a column name comes back single, as the name is, not doubled as in a
    // quoted identifier.
    EXPECT_EQ(Listed([](TStrings* L) { Connection->ListColumns(kOddDb, kOddTable, L); }),
              (Lines{"a column", "col`tick"}));
    // There is one entry per indexed column, not per index: PRIMARY appears twice for its two
    // columns, by_product once.
    EXPECT_EQ(Listed([](TStrings* L) { Connection->ListIndexes(kShopDb, "order_lines", L); }),
              (Lines{"PRIMARY", "PRIMARY", "by_product"}));
    EXPECT_EQ(Listed([](TStrings* L) { Connection->ListIndexes(kShopDb, "notes", L); }), Lines{});
    EXPECT_EQ(Listed([](TStrings* L) { Connection->ListTables(kEmptyDb, L); }), Lines{});
}

TEST_F(Listings, AppendBelowWhatTheListHoldsAndLeaveItOnRefusal)
{
    TStringList List;
    Connection->ListDatabases(&List);
    const int Once = List.Count();
    Connection->ListDatabases(&List);
    ASSERT_EQ(List.Count(), 2 * Once);
    // The second run must repeat the first in order: with 5 databases, item 0 equals item 5 and
    // item 4 equals item 9.
    for (int I = 0; I < Once; ++I)
        EXPECT_EQ(List.Get(I), List.Get(Once + I));

    // Put into a statement with its backtick not doubled, the second name would end the identifier
    // and start a SHOW DATABASES of its own; rows from that would raise the count checked below.
    for (const char* Unknown : {"no such db", "x`; SHOW DATABASES; -- ", "`", ""})
        Connection->ListTables(Unknown, &List);
    Connection->ListColumns(kShopDb, "no_such_table", &List);
    EXPECT_EQ(List.Count(), 2 * Once);
}

TEST(ConnectionServer, AServerThatGoesAwayEndsTheSessionAndSaysWhy)
{
    // This test stops its server, so it needs one of its own: the shared one still serves the
    // other tests.
    TestServer Private(false);
    auto C = NewConnection(Private);
    ASSERT_TRUE(C->Connect());
    Private.Stop();

    TStringList List;
    List.Add("kept");
    C->ListDatabases(&List);
    EXPECT_FALSE(C->Connected());
    // The client library's own errors start at 2000, such as 2006 and 2013 for a lost connection,
    // so the reason comes from the library and not from a statement the server refused.
    EXPECT_GE(C->ListError().Number, 2000u) << C->ListError().Reason;
    // Once the session has ended, further listings must neither add to the list nor log in again.
    C->ListTables("mysql", &List);
    C->ListIndexes("mysql", "user", &List);
    EXPECT_EQ(List.Items(), Lines{"kept"});
    EXPECT_FALSE(C->Connected());
}

} // namespace
