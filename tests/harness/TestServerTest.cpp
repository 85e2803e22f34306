// The harness itself: the seeded catalogue, byte-exact client output that matches what the real
// client library receives, and servers that stop, restart and never outlive their process.
#include "Catalogue.h"
#include "FaultProxy.h"
#include "HostileServer.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// A socket connected to Port on the loopback address, or -1.
int ConnectTo(unsigned Port)
{
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0)
        return Fd;
    close(Fd);
    return -1;
}

bool Accepts(unsigned Port)
{
    const int Fd = ConnectTo(Port);
    if (Fd >= 0)
        close(Fd);
    return Fd >= 0;
}

// What a server on Port sends to a client that sends nothing, up to Limit bytes or until it
// closes the connection.
std::string ReadUntilClosed(unsigned Port, std::size_t Limit)
{
    std::string Result;
    const int Fd = ConnectTo(Port);
    if (Fd < 0)
        return Result;
    char Buffer[256];
    ssize_t N = 0;
    while (Result.size() < Limit && (N = read(Fd, Buffer, std::min(sizeof Buffer, Limit - Result.size()))) > 0)
        Result.append(Buffer, static_cast<std::size_t>(N));
    close(Fd);
    return Result;
}

// True once the port refuses and the directory is gone, waiting at most 20 seconds.
bool GoneWithin20s(unsigned Port, const std::string& Directory)
{
    for (int I = 0; I < 200; ++I) {
        if (!Accepts(Port) && !std::filesystem::exists(Directory))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Runs Start in a forked child that reports what it returns and then dies, as in a crash, with
// no destructor run; returns the report, "" if the child failed.
std::string SaidByAChildThatDies(const std::function<std::string()>& Start)
{
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t Child = fork();
    if (Child == 0) {
        try {
            const std::string Said = Start();
            _exit(write(Pipe[1], Said.data(), Said.size()) > 0 ? 0 : 1);
        } catch (...) {
            _exit(1);  // never back into the test runner
        }
    }
    close(Pipe[1]);
    char Buffer[512] = {};
    const ssize_t Read = read(Pipe[0], Buffer, sizeof Buffer - 1);
    close(Pipe[0]);
    waitpid(Child, nullptr, 0);
    return Read > 0 ? std::string(Buffer, static_cast<std::size_t>(Read)) : std::string();
}

// The real client library, loaded for the few calls a plain client makes.
class TClientLibrary {
public:
    TClientLibrary()
    {
        const std::string Path = TestServer::ClientLibraryDir() + "/" + TestServer::ClientLibraryName();
        FModule = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!FModule)
            throw std::runtime_error("cannot load " + Path);
    }
    ~TClientLibrary()
    {
        Entry<void()>("mysql_server_end")();  // frees the one-time initialisation before unloading
        dlclose(FModule);
    }
    template <class TFunction>
    TFunction* Entry(const char* Name) const { return reinterpret_cast<TFunction*>(dlsym(FModule, Name)); }

private:
    void* FModule;
};

using TConnect = void*(void*, const char*, const char*, const char*, const char*, unsigned, const char*,
                       unsigned long);

Lines FirstColumn(const TClientLibrary& Library, void* Handle)
{
    Lines Rows;
    void* Result = Library.Entry<void*(void*)>("mysql_store_result")(Handle);
    while (char** Row = Library.Entry<char**(void*)>("mysql_fetch_row")(Result))
        Rows.emplace_back(Row[0], Library.Entry<unsigned long*(void*)>("mysql_fetch_lengths")(Result)[0]);
    Library.Entry<void(void*)>("mysql_free_result")(Result);
    return Rows;
}

// First column of a statement's rows as a client that sets no option receives them.
Lines DefaultClientColumn(unsigned Port, const char* Statement)
{
    const TClientLibrary Library;
    void* Handle = Library.Entry<void*(void*)>("mysql_init")(nullptr);
    Lines Rows{"no connection"};
    if (Library.Entry<TConnect>("mysql_real_connect")(Handle, "127.0.0.1", "root", "", nullptr, Port,
                                                      nullptr, 0) &&
        Library.Entry<int(void*, const char*)>("mysql_query")(Handle, Statement) == 0)
        Rows = FirstColumn(Library, Handle);
    Library.Entry<void(void*)>("mysql_close")(Handle);
    return Rows;
}

TEST(SharedServer, HoldsTheStandardCatalogue)
{
    TestServer& Server = TestServer::Shared();

    const Lines Databases = Server.ClientColumn("SHOW DATABASES;");
    for (const char* Db : kCatalogueDbs)
        EXPECT_NE(std::find(Databases.begin(), Databases.end(), Db), Databases.end()) << Db;

    struct TCase {
        const char* Statement;
        int Column;
        Lines Expected;
    };
    const TCase Cases[] = {
        {"SHOW TABLES FROM shop", 0, {"column_kinds", "customers", "notes", "order_lines"}},
        {"SHOW INDEX FROM shop.order_lines", 2, {"PRIMARY", "PRIMARY", "by_product"}},
        {"SHOW INDEX FROM shop.notes", 2, {}},
        {"SHOW TABLES FROM empty_db", 0, {}},
        {"SHOW COLUMNS FROM `odd name-with.dots`.`a table`", 0, {kOddColumn, kTickColumn}},
        {"SHOW TABLES FROM `back``tick`", 0, {kBacktickTable}},
        {"SHOW COLUMNS FROM `fields`.`index`", 0, {"fields", "index"}},
        {"SHOW INDEX FROM `fields`.`index`", 2, {kFieldsIndex}},
        {"SHOW TABLES FROM `index`", 0, {kFieldsTable}},
        {"SHOW TABLES FROM `café_日本`", 0, {kUnicodeTable}},
        {"SHOW COLUMNS FROM `café_日本`.`ünï`", 0, {kUnicodeColumn}},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(Server.ClientColumn(Case.Statement, Case.Column), Case.Expected) << Case.Statement;
}

TEST(SharedServer, ClientColumnKeepsEveryByteOfAValue)
{
    const TestServer& Server = TestServer::Shared();
    const std::string Odd("tab\tnew\nline\\back\0nul", 21);
    const char* Select = "SELECT CONCAT('tab', CHAR(9), 'new', CHAR(10), 'line', CHAR(92), 'back', "
                         "CHAR(0), 'nul'), NULL, '' UNION ALL SELECT 'é', 'x', 'y'";
    EXPECT_EQ(Server.ClientColumn(Select, 0), (Lines{Odd, "é"}));
    EXPECT_EQ(Server.ClientColumn(Select, 1), (Lines{"NULL", "x"}));
    EXPECT_EQ(Server.ClientColumn(Select, 2), (Lines{"", "y"}));
    EXPECT_EQ(Server.ClientColumn(Select, 7), (Lines{"", ""}));
    EXPECT_THROW(Server.ClientColumn("SHOW TABLES FROM no_such_db"), std::runtime_error);
}

// The command-line client and a client library that is given no option must agree on the
// character set, or listings of non-ASCII names could not be compared.
TEST(SharedServer, TheClientLibrarysDefaultsReceiveTheSameBytes)
{
    const std::filesystem::path Library =
        std::filesystem::path(TestServer::ClientLibraryDir()) / TestServer::ClientLibraryName();
    ASSERT_TRUE(std::filesystem::is_regular_file(Library)) << Library;
    EXPECT_FALSE(std::filesystem::is_symlink(Library)) << Library;

    const TestServer& Server = TestServer::Shared();
    for (const char* Statement : {"SHOW DATABASES", "SHOW TABLES FROM `café_日本`"})
        EXPECT_EQ(DefaultClientColumn(Server.Port(), Statement), Server.ClientColumn(Statement))
            << Statement;
}

TEST(PrivateServer, StopsAndStartsAgainOnTheSamePortWithItsData)
{
    TestServer Server(false);
    EXPECT_EQ(Server.ClientColumn("SHOW DATABASES LIKE 'shop'"), Lines{});
    Server.Execute("CREATE DATABASE kept; CREATE TABLE kept.t (a INT);");
    const unsigned Port = Server.Port();

    Server.Stop();
    EXPECT_FALSE(Accepts(Port));
    EXPECT_THROW(Server.ClientColumn("SELECT 1"), std::runtime_error);

    Server.Start();
    EXPECT_EQ(Server.Port(), Port);
    EXPECT_EQ(Server.ClientColumn("SHOW TABLES FROM kept"), Lines{"t"});
}

TEST(PrivateServer, GoesAwayWithItsObject)
{
    unsigned Port = 0;
    std::string Directory;
    {
        TestServer Server;
        Port = Server.Port();
        Directory = Server.Directory();
        EXPECT_EQ(Server.ClientColumn("SHOW TABLES FROM `back``tick`"), Lines{kBacktickTable});
    }
    EXPECT_FALSE(Accepts(Port));
    EXPECT_FALSE(std::filesystem::exists(Directory));
}

TEST(PrivateServer, DoesNotOutliveAProcessThatDies)
{
    const std::string Said = SaidByAChildThatDies([] {
        TestServer Server(false);
        return std::to_string(Server.Port()) + " " + Server.Directory();
    });
    ASSERT_FALSE(Said.empty());
    const unsigned Port = static_cast<unsigned>(std::stoul(Said));
    EXPECT_TRUE(GoneWithin20s(Port, Said.substr(Said.find(' ') + 1)));
}


// The hostile server and the fault proxy: each goes away with its object and with a process
// that dies without destroying it.
struct TTool {
    const char* Name;
    std::function<std::shared_ptr<void>(unsigned& Port)> Start;

    friend void PrintTo(const TTool& Tool, std::ostream* Out) { *Out << Tool.Name; }
};

const TTool kTools[] = {
    {"hostile_server",
     [](unsigned& Port) {
         auto Server = std::make_shared<THostileServer>("baseline");
         Port = Server->Port();
         return std::shared_ptr<void>(Server);
     }},
    {"fault_proxy",
     [](unsigned& Port) {
         auto Proxy = std::make_shared<TFaultProxy>(1);
         Port = Proxy->Port();
         return std::shared_ptr<void>(Proxy);
     }},
};

class ProtocolTool : public testing::TestWithParam<TTool> {};

TEST_P(ProtocolTool, GoesAwayWithItsObject)
{
    unsigned Port = 0;
    {
        auto Tool = GetParam().Start(Port);
        EXPECT_TRUE(Accepts(Port));
    }
    EXPECT_FALSE(Accepts(Port));
}

TEST_P(ProtocolTool, DoesNotOutliveAProcessThatDies)
{
    const TTool& Param = GetParam();
    const std::string Said = SaidByAChildThatDies([&Param] {
        unsigned Port = 0;
        auto Tool = Param.Start(Port);
        return std::to_string(Port);
    });
    ASSERT_FALSE(Said.empty());
    EXPECT_TRUE(GoneWithin20s(static_cast<unsigned>(std::stoul(Said)), {}));  // no directory to remove
}

INSTANTIATE_TEST_SUITE_P(Tools, ProtocolTool, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<TTool>& Info) { return std::string(Info.param.Name); });

// Everything up to the cut passes unchanged, not a byte more, and is counted.
TEST(FaultProxy, PassesExactlyTheBytesBeforeACut)
{
    THostileServer Server("baseline");
    const std::string Handshake = ReadUntilClosed(Server.Port(), 64);
    ASSERT_EQ(Handshake.size(), 64u);
    TFaultProxy Proxy(Server.Port(), TCut{TDirection::ToClient, 10});
    EXPECT_EQ(ReadUntilClosed(Proxy.Port(), 64), Handshake.substr(0, 10));
    EXPECT_EQ(Proxy.Passed().ToClient, 10u);
    EXPECT_EQ(Proxy.Passed().ToServer, 0u);
}

} // namespace
