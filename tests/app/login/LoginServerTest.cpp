// Logging in to a real server as a person would: an account of their own
// over TCP, and the local socket through the host name localhost.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

Lines Sorted(Lines Names)
{
    std::sort(Names.begin(), Names.end());
    return Names;
}

TEST(LoginOnServer, AnotherAccountListsExactlyItsOwnDatabases)
{
    const TestServer& Server = TestServer::Shared();
    Server.Execute("CREATE OR REPLACE USER 'reader'@'127.0.0.1' IDENTIFIED BY 'r3ad pw';"
                   "GRANT SELECT ON `shop`.* TO 'reader'@'127.0.0.1';"
                   "GRANT SELECT ON `back``tick`.* TO 'reader'@'127.0.0.1';"
                   "GRANT SELECT ON `café_日本`.* TO 'reader'@'127.0.0.1';");
    const Lines Theirs = Server.ClientColumnAs({"--user=reader", "--password=r3ad pw"}, "SHOW DATABASES;");
    // Every account also sees information_schema.
    EXPECT_EQ(Sorted(Theirs), Sorted({"information_schema", kShopDb, kBacktickDb, kUnicodeDb}));

    auto W = LoggingInAs({.Host = "127.0.0.1", .Port = Server.Port(), .User = "reader", .Password = "r3ad pw",
                          .LastAttemptFailed = false});
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), Theirs);

    // A wrong password: nothing is listed, and the next prompt says so.
    auto Refused = LoggingInAs({.Host = "127.0.0.1", .Port = Server.Port(), .User = "reader", .Password = "wrong",
                                .LastAttemptFailed = false});
    Refused->Button1->Click();
    AwaitRequests(*Refused);
    EXPECT_TRUE(ItemsOf(*Refused->ListBox1).empty());
    bool SaidFailed = false;
    Refused->LoginPrompt = [&](TLoginDetails& Details) {
        SaidFailed = Details.LastAttemptFailed;
        return false;
    };
    Refused->Button1->Click();
    AwaitRequests(*Refused);
    EXPECT_TRUE(SaidFailed);
}

// The socket path built into the client library: the one text in its file
// that is an absolute path ending in ".sock"; empty when there is none or
// more than one.
std::string DefaultSocket()
{
    std::ifstream File(fs::path(TestServer::ClientLibraryDir()) / TestServer::ClientLibraryName(), std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<std::string> Found;
    for (std::size_t Start = 0; Start < Bytes.size();) {
        const std::size_t End = std::min(Bytes.find('\0', Start), Bytes.size());
        const std::string Text = Bytes.substr(Start, End - Start);
        if (Text.size() > 6 && Text.front() == '/' && Text.ends_with(".sock") &&
            std::find(Found.begin(), Found.end(), Text) == Found.end())
            Found.push_back(Text);
        Start = End + 1;
    }
    return Found.size() == 1 ? Found.front() : std::string();
}

std::string OperatingSystemUser()
{
    const passwd* Entry = getpwuid(geteuid());
    return Entry ? Entry->pw_name : "";
}

// Removes on destruction the directory it was given, if it made it.
struct TMadeDirectory {
    fs::path Path;
    ~TMadeDirectory()
    {
        std::error_code Ignored;
        if (!Path.empty())
            fs::remove(Path, Ignored);
    }
};

// A stock local server: reached through the library's default socket with
// host localhost, by an account that the socket authenticates.
TEST(LoginOnServer, LocalhostReachesAServerOnTheDefaultSocket)
{
    const std::string Socket = DefaultSocket();
    if (Socket.empty())
        GTEST_SKIP() << "the client library names no single default socket path";
    if (std::getenv("MYSQL_UNIX_PORT"))
        GTEST_SKIP() << "MYSQL_UNIX_PORT points the client library at another socket";
    std::error_code Error;
    if (fs::exists(fs::symlink_status(Socket, Error)))
        GTEST_SKIP() << Socket << " is taken: a server may be using it";
    const std::string User = OperatingSystemUser();
    if (User.empty())
        GTEST_SKIP() << "this process's user has no name";

    TMadeDirectory Made;
    const fs::path Directory = fs::path(Socket).parent_path();
    if (!fs::exists(Directory)) {
        if (!fs::create_directory(Directory, Error))
            GTEST_SKIP() << "cannot create " << Directory << ": " << Error.message();
        Made.Path = Directory;
    }
    TestServer Server(false, Socket);
    if (Server.ClientColumn("SELECT PLUGIN_STATUS FROM information_schema.PLUGINS "
                            "WHERE PLUGIN_NAME = 'unix_socket';") != Lines{"ACTIVE"})
        GTEST_SKIP() << "the server has no unix_socket authentication";
    Server.Execute("CREATE DATABASE socket_db;"
                   "CREATE OR REPLACE USER '" + User + "'@'localhost' IDENTIFIED VIA unix_socket;"
                   "GRANT SELECT ON socket_db.* TO '" + User + "'@'localhost';");

    // Port 1 has no server: the socket is used, not the port. The mode is
    // the built-in one, which the dialog keeps for localhost.
    auto W = LoggingInAs({.Host = "localhost", .Port = 1, .User = User, .Password = "", .LastAttemptFailed = false,
                          .Encryption = mePreferred});
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(W->MySQLConnection1->Connected());
    const Lines Theirs = Server.ClientColumnAs({"--socket=" + Socket, "--user=" + User}, "SHOW DATABASES;");
    EXPECT_EQ(Theirs, (Lines{"information_schema", "socket_db"}));
    EXPECT_EQ(ItemsOf(*W->ListBox1), Theirs);
}

} // namespace
