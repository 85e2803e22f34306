// Option files as the server's client reads them, against the settings
// that come out and the notes about what was skipped.
#include "app/startup/OptionFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TFile {
    // Under the case's folder; a name ending in / is a folder, one ending
    // in | a FIFO.
    std::string Name;
    std::string Text;
    fs::perms Mode = fs::perms::owner_read | fs::perms::owner_write;
};

struct TOptionCase {
    const char* Name;
    std::vector<TFile> Files;
    std::vector<std::string> Read; // the files given to the reader, in order
    TClientSettings Expected;
    std::vector<std::string> Notes; // a part of each note, in order; @ is the case's folder
};

void PrintTo(const TOptionCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class OptionFileCases : public testing::TestWithParam<TOptionCase> {
protected:
    void SetUp() override
    {
        FFolder = fs::temp_directory_path() / ("option-files-" + std::to_string(getpid()) + "-" + GetParam().Name);
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
        for (const TFile& File : GetParam().Files) {
            if (File.Name.ends_with('/')) {
                fs::create_directories(FFolder / File.Name);
            } else if (File.Name.ends_with('|')) {
                ASSERT_EQ(::mkfifo((FFolder / File.Name.substr(0, File.Name.size() - 1)).c_str(), 0600), 0);
            } else {
                std::ofstream(FFolder / File.Name, std::ios::binary) << File.Text;
                fs::permissions(FFolder / File.Name, File.Mode);
            }
        }
    }
    void TearDown() override { fs::remove_all(FFolder); }

    fs::path FFolder;
};

// The reading of Files, or none if it has not ended within a deadline far
// beyond any reading's time: a reading that hangs fails its test. The
// reading runs on a thread of its own, left to run on if it hangs.
std::optional<TOptionFileRead> ReadInTime(const std::vector<std::string>& Files)
{
    std::packaged_task<TOptionFileRead()> Reading([Files] { return ReadOptionFiles(Files); });
    std::future<TOptionFileRead> Read = Reading.get_future();
    std::thread(std::move(Reading)).detach();
    if (Read.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        return std::nullopt;
    return Read.get();
}

TEST_P(OptionFileCases, GiveTheirSettings)
{
    std::vector<std::string> Files;
    for (const std::string& Name : GetParam().Read)
        Files.push_back((FFolder / Name).string());
    const std::optional<TOptionFileRead> Read = ReadInTime(Files);
    ASSERT_TRUE(Read) << "the reading did not end";
    EXPECT_EQ(Read->Settings, GetParam().Expected);
    ASSERT_EQ(Read->Notes.size(), GetParam().Notes.size()) << testing::PrintToString(Read->Notes);
    for (std::size_t I = 0; I < Read->Notes.size(); ++I) {
        std::string Part = GetParam().Notes[I];
        if (const std::size_t At = Part.find('@'); At != std::string::npos)
            Part.replace(At, 1, FFolder.string());
        EXPECT_NE(Read->Notes[I].find(Part), std::string::npos) << Read->Notes[I];
    }
}

std::string TenTimes(const std::string& Line)
{
    std::string Text;
    for (int I = 0; I < 10; ++I)
        Text += Line;
    return Text;
}

// Files that include each other: ten times over, three deep, 1111 files.
std::vector<TFile> Fanned()
{
    std::vector<TFile> Files;
    for (const char* Name : {"a", "b", "c"}) {
        std::string Include = "!include ?.cnf\n";
        Include[9] = static_cast<char>(Name[0] + 1);
        Files.push_back({std::string(Name) + ".cnf", TenTimes(Include)});
    }
    Files.push_back({"d.cnf", "[client]\nuser=d\n"});
    return Files;
}

// Twelve files, each including the next: the last is eleven includes deep.
std::vector<TFile> Nested()
{
    std::vector<TFile> Files;
    for (int I = 0; I < 11; ++I) {
        const std::string Name = std::to_string(I);
        const std::string Next = std::to_string(I + 1);
        std::string Text = "[client]\nhost=n";
        Text.append(Name).append("\n!include n").append(Next).append(".cnf\n");
        Files.push_back({std::string("n").append(Name).append(".cnf"), Text});
    }
    Files.push_back({"n11.cnf", "[client]\nuser=too-deep\n"});
    return Files;
}

INSTANTIATE_TEST_SUITE_P(
    Contents, OptionFileCases,
    testing::Values(
        TOptionCase{"Groups",
                    {{"my.cnf", "host=outside\n[mysqld]\nport=1234\nuser=server\n[client]\nhost=db.example\n"
                                "[mysql]\nuser=ann\n[mysqldump]\nuser=dumper\n[CLIENT-MARIADB]\nport=3307\n"
                                "[ client ]\nsocket=/run/s.sock\n"}},
                    {"my.cnf"},
                    {.Host = "db.example", .Port = 3307, .User = "ann", .Socket = "/run/s.sock"},
                    {}},
        TOptionCase{"QuotesAndEscapes",
                    {{"my.cnf", "[client]\npassword = \"p#w \\\"q\\\" \"\nuser='ann smith'  # who\n"
                                "host=a\\sb\\tc\nsocket=/s\\d\\\\x\nssl-ca = \"/ca.pem'\n"}},
                    {"my.cnf"},
                    {.Host = "a b\tc", .User = "ann smith", .Password = "p#w \"q\" ", .Socket = "/s\\d\\x",
                     .SslCA = "\"/ca.pem'"},
                    {}},
        TOptionCase{"Comments",
                    {{"my.cnf", "# a comment\n; another\n[client]\n  # indented\nport=3308 # trailing\n"
                                "user=a;b\n#host=no\n;host=no\r\nhost=yes\r\n"}},
                    {"my.cnf"},
                    {.Host = "yes", .Port = 3308, .User = "a;b"},
                    {}},
        TOptionCase{"LooseAndUnderscores",
                    {{"my.cnf", "[client]\nloose-ssl_ca=/ca.pem\nloose_connect_timeout=7\nssl_mode=required\n"
                                "loose-no-such-thing=1\ndefault-character-set=utf8mb4\n"}},
                    {"my.cnf"},
                    {.Encryption = meRequired, .SslCA = "/ca.pem", .ConnectTimeout = 7},
                    {}},
        TOptionCase{"LaterWins",
                    {{"etc.cnf", "[client]\nhost=etc\nport=3301\nuser=etc\n"},
                     {"home.cnf", "[client]\nuser=home\n[mysql]\nuser=home-mysql\n"}},
                    {"etc.cnf", "missing.cnf", "home.cnf"},
                    {.Host = "etc", .Port = 3301, .User = "home-mysql"},
                    {}},
        TOptionCase{"Includes",
                    {{"my.cnf", "[client]\nuser=top\n!include extra.cnf\nhost=after\n!includedir conf.d\n"},
                     {"extra.cnf", "[mysqld]\nuser=server\n[client]\nport=3302\n"},
                     {"conf.d/", ""},
                     {"conf.d/b.cnf", "[client]\nhost=b\nuser=b\n"},
                     {"conf.d/a.cnf", "[client]\nhost=a\nsocket=/a.sock\n"},
                     {"conf.d/c.txt", "[client]\nuser=not-a-cnf\n"}},
                    {"my.cnf"},
                    // After extra.cnf, [client] goes on: host=after is a client setting.
                    {.Host = "b", .Port = 3302, .User = "b", .Socket = "/a.sock"},
                    {}},
        // After an include, the including file goes on in its own group,
        // whichever group the included file ended in.
        TOptionCase{"IncludeKeepsTheIncludingGroup",
                    {{"my.cnf", "[client]\n!include server.cnf\nhost=after\n[mysqld]\n!include client.cnf\n"
                                "user=server\n"},
                     {"server.cnf", "[client]\nport=3302\n[mysqld]\nhost=server\n"},
                     {"client.cnf", "[client]\nsocket=/c.sock\n"}},
                    {"my.cnf"},
                    {.Host = "after", .Port = 3302, .Socket = "/c.sock"},
                    {}},
        TOptionCase{"UnreadableFilesSkipped",
                    {{"folder.cnf/", ""},
                     {"pipe.cnf|", ""},
                     {"my.cnf", "[client]\nuser=kept\n!include gone.cnf\n!includedir no-such-folder\n"
                                "!include pipe.cnf\n"}},
                    {"folder.cnf", "/dev/zero", "pipe.cnf", "my.cnf"},
                    {.User = "kept"},
                    {"folder.cnf: is a folder; skipped", "/dev/zero: is not a regular file; skipped",
                     "pipe.cnf: is not a regular file; skipped", "gone.cnf: not found; skipped", "cannot be read",
                     "pipe.cnf: is not a regular file; skipped"}},
        // The server's client's rule and words: world-writable only.
        TOptionCase{"WorldWritableIgnored",
                    {{"open.cnf", "[client]\nuser=anyone\nhost=anyone\n", fs::perms::all},
                     {"group.cnf", "[client]\nhost=group\n", fs::perms::owner_all | fs::perms::group_write},
                     {"my.cnf", "[client]\nuser=kept\n!include open.cnf\n!include group.cnf\n"}},
                    {"open.cnf", "my.cnf"},
                    {.Host = "group", .User = "kept"},
                    {"Warning: World-writable config file '@/open.cnf' is ignored",
                     "Warning: World-writable config file '@/open.cnf' is ignored"}},
        // A file that names itself ten times over, and two that name each
        // other, are each read once.
        TOptionCase{"SelfInclude",
                    {{"my.cnf", "[client]\nuser=loop\n" + TenTimes("!include my.cnf\n")}},
                    {"my.cnf"},
                    {.User = "loop"},
                    std::vector<std::string>(10, "my.cnf: includes itself")},
        TOptionCase{"IncludeCycleOfTwo",
                    {{"a.cnf", "[client]\nuser=a\n!include b.cnf\n"},
                     {"b.cnf", "[client]\nhost=b\n" + TenTimes("!include ./a.cnf\n")}},
                    {"a.cnf"},
                    {.Host = "b", .User = "a"},
                    std::vector<std::string>(10, "/./a.cnf: includes itself")},
        TOptionCase{"IncludesNestedPastTenDeep",
                    Nested(),
                    {"n0.cnf"},
                    {.Host = "n10"},
                    {"nested more than 10 deep"}},
        TOptionCase{"ManyIncludesEndAtTheHundredthFile",
                    Fanned(),
                    {"a.cnf"},
                    {.User = "d"},
                    {"more than 100 option files in all"}},
        TOptionCase{"BadValuesIgnored",
                    {{"my.cnf", "[client]\nport=3309\nport=abc\nport=0\nssl-mode=VERIFY_CA\nconnect-timeout=-1\n"
                                "host\n[broken\nuser=not-a-client-setting\n"}},
                    {"my.cnf"},
                    {.Port = 3309},
                    {"line 3: port=abc ignored", "line 4: port=0 ignored", "VERIFY_CA is not a mode",
                     "connect-timeout=-1 ignored", "host without a value", "line 8: a group without its closing ]"}},
        TOptionCase{"PasswordAloneAsks",
                    {{"my.cnf", "[client]\npassword=first\npassword\n"}},
                    {"my.cnf"},
                    {.Password = "first"},
                    {}},
        TOptionCase{"SslFlags",
                    {{"a.cnf", "[client]\nssl\n"}, {"b.cnf", "[client]\nssl-verify-server-cert\n"}},
                    {"a.cnf", "b.cnf"},
                    {.Encryption = meVerifyServer},
                    {}},
        TOptionCase{"SslRequired",
                    {{"a.cnf", "[client]\nssl\nssl-verify-server-cert=0\n"}}, {"a.cnf"}, {.Encryption = meRequired}, {}},
        TOptionCase{"SkipSsl", {{"c.cnf", "[client]\nssl=1\nssl-verify-server-cert\nskip-ssl\n"}}, {"c.cnf"},
                    {.Encryption = meOff}, {}},
        TOptionCase{"SslModeOverFlags", {{"c.cnf", "[client]\nssl-mode=PREFERRED\nskip-ssl\n"}}, {"c.cnf"},
                    {.Encryption = mePreferred}, {}},
        TOptionCase{"SslFlagNotABoolean", {{"d.cnf", "[client]\nssl=maybe\n"}}, {"d.cnf"}, {},
                    {"ssl=maybe ignored"}}),
    [](const testing::TestParamInfo<TOptionCase>& Info) { return std::string(Info.param.Name); });

TEST(OptionFiles, DefaultFilesAreTheClientsOwn)
{
    const char* Home = std::getenv("HOME");
    ASSERT_TRUE(Home);
    EXPECT_EQ(DefaultOptionFiles(), (std::vector<std::string>{"/etc/mysql/my.cnf", std::string(Home) + "/.my.cnf"}));
}

TEST(OptionFiles, LoginDetailsOverTheirBase)
{
    const fs::path File = fs::temp_directory_path() / ("option-details-" + std::to_string(getpid()) + ".cnf");
    std::ofstream(File) << "[client]\nuser=ann\npassword=pw\nssl-cert=/c.pem\nport=x\nsocket=/run/s.sock\n";
    const TOptionFileRead Read = ReadOptionFiles({File.string()});
    TLoginDetails Details{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = ""};
    Read.Settings.ApplyTo(Details);
    const std::vector<std::string>& Notes = Read.Notes;
    fs::remove(File);
    // A socket named in a file leaves the host as it was.
    EXPECT_EQ(Details, (TLoginDetails{.Host = "127.0.0.1", .Port = 3306, .User = "ann", .Password = "pw",
                                      .SslCert = "/c.pem", .Socket = "/run/s.sock"}));
    EXPECT_EQ(Notes.size(), 1u);
}

// The first dialog and its offer share one reading: a file changed after it is not read again
// for the same files, and other files are read anew.
TEST(OptionFiles, ReadOnceKeepsTheFirstReading)
{
    const std::string File =
        (fs::temp_directory_path() / ("option-once-" + std::to_string(getpid()) + ".cnf")).string();
    std::ofstream(File) << "[client]\nuser=first\n";
    TOptionFilesOnce Once;
    EXPECT_EQ(Once.Read({File}).Settings.User, "first");
    std::ofstream(File) << "[client]\nuser=second\n";
    EXPECT_EQ(Once.Read({File}).Settings.User, "first");
    EXPECT_EQ(Once.Read({File, File}).Settings.User, "second");
    fs::remove(File);
}

} // namespace
