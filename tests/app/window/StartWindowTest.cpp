// The window started from a command line or from option files, against the
// shared test server: the first login dialog is filled from them, and an
// address's database is selected with its tables listed.
#include "Catalogue.h"
#include "TestServer.h"
#include "app/startup/CommandLine.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TCommandLine Parsed(const std::vector<std::string>& Args)
{
    QStringList Arguments{QStringLiteral("catalogue-browser")};
    for (const std::string& Arg : Args)
        Arguments << QString::fromStdString(Arg);
    const TCommandLineResult Result = ParseCommandLine(Arguments);
    EXPECT_EQ(Result.Action, TCommandLineAction::Run) << Result.Text;
    return Result.Options;
}

// A window started as main starts it, with DefaultFiles as the option files
// read by default; its prompt records what the dialog would show and
// accepts it as shown, as Enter does.
std::unique_ptr<TForm1> Started(const TCommandLine& Options, const std::vector<std::string>& DefaultFiles,
                                std::vector<TLoginDetails>& Shown)
{
    auto Window = NewWindow();
    Window->LoginPrompt = [&Shown](TLoginDetails& Details) {
        Shown.push_back(Details);
        return true;
    };
    Window->StartWith(FirstLoginPrefill(Options, std::nullopt, DefaultFiles,
                                        *Window->MySQLConnection1->ServerOption()->DirectConnection()),
                      Options.NamesServer, Options.Database);
    return Window;
}

// Runs the event loop's next turn, where a start at once begins, then
// waits for what it asked.
void AwaitStart(TForm1& Window)
{
    QCoreApplication::processEvents();
    AwaitRequests(Window);
}

TEST(StartedWithAnAddress, LogsInListsAndShowsItsDatabase)
{
    const TestServer& Server = TestServer::Shared();
    const std::string Address = "mysql://root@127.0.0.1:" + std::to_string(Server.Port()) + "/back%60tick";
    std::vector<TLoginDetails> Shown;
    auto W = Started(Parsed({Address}), {}, Shown);
    AwaitStart(*W);

    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Host, "127.0.0.1");
    EXPECT_EQ(Shown[0].Port, Server.Port());
    EXPECT_EQ(ItemsOf(*W->ListBox1), Server.ClientColumn("SHOW DATABASES;"));
    ASSERT_GE(W->ListBox1->ItemIndex(), 0);
    EXPECT_EQ(W->ListBox1->Items().Get(W->ListBox1->ItemIndex()), kBacktickDb);
    EXPECT_EQ(ItemsOf(*W->ListBox2), Server.ClientColumn("SHOW TABLES FROM `back``tick`;"));
}

TEST(StartedWithAnAddress, ADatabaseNotListedIsNotSelected)
{
    const TestServer& Server = TestServer::Shared();
    std::vector<TLoginDetails> Shown;
    auto W = Started(Parsed({"mysql://127.0.0.1:" + std::to_string(Server.Port()) + "/no_such_db"}), {}, Shown);
    AwaitStart(*W);
    EXPECT_FALSE(ItemsOf(*W->ListBox1).empty());
    EXPECT_EQ(W->ListBox1->ItemIndex(), -1);
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());
}

// The test catalogue's account optfile, whose password is only in the option file.
class StartedFromAnOptionFile : public testing::Test {
protected:
    void SetUp() override
    {
        const TestServer& Server = TestServer::Shared();
        FFile = (fs::temp_directory_path() / ("start-" + std::to_string(getpid()) + ".cnf")).string();
        std::ofstream(FFile) << "[client]\nhost=127.0.0.1\nport=" << Server.Port()
                             << "\nuser=optfile\npassword=\"opt #file pw\" # quoted: it holds a #\n"
                             << "[mysqld]\nuser=not-this-one\n";
        FTheirs = Server.ClientColumnAs({"--user=optfile", "--password=opt #file pw"}, "SHOW DATABASES;");
        ASSERT_FALSE(FTheirs.empty());
    }
    void TearDown() override { fs::remove(FFile); }

    std::string FFile;
    Lines FTheirs;
};

// The first dialog is cancelled, the second answered: both show the file's.
TEST_F(StartedFromAnOptionFile, WithoutArgumentsAPressLogsInWithIt)
{
    std::vector<TLoginDetails> Shown;
    auto W = Started(Parsed({}), {FFile}, Shown);
    W->LoginPrompt = [&Shown](TLoginDetails& Details) {
        Shown.push_back(Details);
        return Shown.size() > 1;
    };
    AwaitStart(*W);
    EXPECT_TRUE(Shown.empty()) << "asked before a press";

    W->Button1->Click();
    AwaitRequests(*W);
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_EQ(Shown.size(), 2u);
    for (const TLoginDetails& Details : Shown) {
        EXPECT_EQ(Details.User, "optfile");
        EXPECT_EQ(Details.Password, "opt #file pw");
    }
    EXPECT_EQ(ItemsOf(*W->ListBox1), FTheirs);
}

TEST_F(StartedFromAnOptionFile, DefaultsFileOpensTheDialogAtOnce)
{
    std::vector<TLoginDetails> Shown;
    auto W = Started(Parsed({"--defaults-file=" + FFile, "--connect-timeout=5"}), {}, Shown);
    AwaitStart(*W);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(ItemsOf(*W->ListBox1), FTheirs);
    EXPECT_EQ(W->MySQLConnection1->ServerOption()->DirectConnection()->TimeOut, 5u);
}

// What the file offers fills the first dialog only: once the person has accepted something else,
// the next dialog shows what they typed, with the password empty, never the file's again.
TEST_F(StartedFromAnOptionFile, TheDialogAfterAFailedLoginShowsWhatWasTypedNotTheFile)
{
    std::vector<TLoginDetails> Shown;
    auto W = Started(Parsed({"--defaults-file=" + FFile}), {}, Shown);
    W->LoginPrompt = [&Shown](TLoginDetails& Details) {
        Shown.push_back(Details);
        Details.User = "no_such_user";
        Details.Password = "typed";
        return Shown.size() == 1;
    };
    AwaitStart(*W);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].User, "optfile");
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());

    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].User, "no_such_user");
    EXPECT_EQ(Shown[1].Password, "");
    EXPECT_EQ(Shown[1].Port, TestServer::Shared().Port());
    EXPECT_TRUE(Shown[1].LastAttemptFailed);
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
}

TEST_F(StartedFromAnOptionFile, NamedServerKeepsTheFilesPasswordAway)
{
    std::vector<TLoginDetails> Shown;
    auto W = Started(Parsed({"-u", "optfile"}), {FFile}, Shown);
    W->LoginPrompt = [&Shown](TLoginDetails& Details) {
        Shown.push_back(Details);
        return false;
    };
    AwaitStart(*W);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Password, "");
    EXPECT_EQ(Shown[0].Host, "127.0.0.1");
    EXPECT_EQ(Shown[0].Port, 3306u);
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
}

} // namespace
