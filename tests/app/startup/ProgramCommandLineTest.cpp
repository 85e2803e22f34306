// The program's command line as a person or a desktop uses it: the real
// program run as a subprocess, and a build of it that reports what its
// login dialog shows.
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs Argv with standard error joined to standard output, without any
// display: a program that tried to open a window would fail.
TProcessResult RunWithoutDisplay(const std::vector<std::string>& Argv, const std::vector<std::string>& Environment = {})
{
    std::vector<std::string> Command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    Command.insert(Command.end(), Environment.begin(), Environment.end());
    Command.insert(Command.end(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
    Command.insert(Command.end(), Argv.begin(), Argv.end());
    return RunProcess(Command);
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// The long options that Text names, Dashes standing for "--" (a manual
// page writes \-\-); std::regex draws false warnings from g++ 12 under the
// address sanitizer.
std::set<std::string> LongOptions(const std::string& Text, const QString& Dashes)
{
    std::set<std::string> Names;
    const QRegularExpression Option(Dashes + QStringLiteral("([a-z][a-z\\\\-]*[a-z])"));
    for (const QRegularExpressionMatch& Match : Option.globalMatch(QString::fromStdString(Text)))
        Names.insert(Match.captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-")).toStdString());
    return Names;
}

TEST(Program, HelpAndVersionWithoutAWindow)
{
    const TProcessResult Help = RunWithoutDisplay({PROGRAM, "--help"});
    EXPECT_EQ(Help.Status, 0) << Help.Output;
    EXPECT_EQ(Help.Output.rfind("Usage: catalogue-browser [OPTION]... [mysql://[USER@]HOST[:PORT][/DATABASE]]\n", 0), 0u)
        << Help.Output;
    const TProcessResult Version = RunWithoutDisplay({PROGRAM, "--version"});
    EXPECT_EQ(Version.Status, 0);
    EXPECT_EQ(Version.Output, std::string("catalogue-browser ") + CATALOGUE_VERSION + "\n");
}

TEST(Program, ManualPageListsTheOptionsOfHelp)
{
    const std::set<std::string> InHelp = LongOptions(RunWithoutDisplay({PROGRAM, "--help"}).Output, QStringLiteral("--"));
    const std::set<std::string> InManual = LongOptions(ReadFile(MANUAL_PAGE), QStringLiteral("\\\\-\\\\-"));
    EXPECT_EQ(InHelp.size(), 16u) << testing::PrintToString(InHelp);
    EXPECT_EQ(InManual, InHelp);
}

struct TRefusedRun {
    const char* Name;
    std::vector<std::string> Args;
};

void PrintTo(const TRefusedRun& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ProgramRefuses : public testing::TestWithParam<TRefusedRun> {};

// One line on standard error and status 2, before any window: with no
// display, a window would have ended the program otherwise.
TEST_P(ProgramRefuses, WithOneLineAndStatusTwo)
{
    std::vector<std::string> Argv = {PROGRAM};
    Argv.insert(Argv.end(), GetParam().Args.begin(), GetParam().Args.end());
    const TProcessResult Result = RunWithoutDisplay(Argv);
    EXPECT_EQ(Result.Status, 2) << Result.Output;
    EXPECT_EQ(Result.Output.rfind("catalogue-browser: ", 0), 0u) << Result.Output;
    EXPECT_EQ(std::count(Result.Output.begin(), Result.Output.end(), '\n'), 1) << Result.Output;
    EXPECT_EQ(Result.Output.find("s3cret"), std::string::npos) << Result.Output;
}

INSTANTIATE_TEST_SUITE_P(Arguments, ProgramRefuses,
                         testing::Values(TRefusedRun{"UnknownOption", {"--colour=red"}},
                                         TRefusedRun{"BadPort", {"-P", "70000"}},
                                         TRefusedRun{"PasswordInAddress", {"mysql://ann:s3cret@db.example/shop"}},
                                         TRefusedRun{"PasswordOption", {"-ps3cret"}},
                                         TRefusedRun{"UnknownRememberedServer", {"--server", "nowhere"}}),
                         [](const testing::TestParamInfo<TRefusedRun>& Info) { return std::string(Info.param.Name); });

// A throwaway home with no option file, and a folder on PATH where
// catalogue-browser is the build that reports its dialog.
class DesktopEntry : public testing::Test {
protected:
    void SetUp() override
    {
        FHome = fs::temp_directory_path() / ("desktop-entry-" + std::to_string(getpid()));
        fs::create_directories(FHome / "bin");
        fs::create_symlink(DIALOG_REPORT_PROGRAM, FHome / "bin" / "catalogue-browser");
    }
    void TearDown() override { fs::remove_all(FHome); }

    // The Exec line with %u expanded to Address as one argument, as
    // xdg-open does, run from PATH.
    TProcessResult Open(const std::string& Address) const
    {
        const std::string Entry = ReadFile(DESKTOP_ENTRY);
        const std::size_t Exec = Entry.find("\nExec=");
        EXPECT_NE(Exec, std::string::npos);
        std::istringstream Words(Entry.substr(Exec + 6, Entry.find('\n', Exec + 1) - Exec - 6));
        std::vector<std::string> Argv;
        for (std::string Word; Words >> Word;)
            Argv.push_back(Word == "%u" ? Address : Word);
        return RunAsDesktop(Argv);
    }

    TProcessResult RunAsDesktop(const std::vector<std::string>& Argv) const
    {
        return RunWithoutDisplay(Argv, {"HOME=" + FHome.string(), "PATH=" + (FHome / "bin").string() + ":" + getenv("PATH"),
                                        // The offscreen platform's own warnings are no part of the output.
                                        "QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=default.warning=false"});
    }

    fs::path FHome;
};

TEST_F(DesktopEntry, HandlesMysqlAndMariadbAddresses)
{
    const std::string Entry = ReadFile(DESKTOP_ENTRY);
    EXPECT_NE(Entry.find("\nMimeType=x-scheme-handler/mysql;x-scheme-handler/mariadb;\n"), std::string::npos);
    EXPECT_NE(Entry.find("\nExec=catalogue-browser %u\n"), std::string::npos);
}

TEST_F(DesktopEntry, OpensTheLoginDialogFilledFromTheAddress)
{
    const TProcessResult Opened = Open("mysql://ann%40corp@db.example:3307/back%60tick");
    EXPECT_EQ(Opened.Status, 0) << Opened.Output;
    EXPECT_EQ(Opened.Output, "host: db.example\nport: 3307\nuser: ann@corp\npassword length: 0\n"
                             "encryption: Preferred\nCA certificate: \n");
    const TProcessResult Ipv6 = Open("mariadb://[::1]");
    EXPECT_EQ(Ipv6.Status, 0) << Ipv6.Output;
    EXPECT_EQ(Ipv6.Output.rfind("host: ::1\nport: 3306\nuser: root\n", 0), 0u) << Ipv6.Output;
}

TEST_F(DesktopEntry, RefusesAnAddressWithAPassword)
{
    const TProcessResult Refused = Open("mysql://ann:s3cret@db.example");
    EXPECT_EQ(Refused.Status, 2);
    EXPECT_EQ(Refused.Output.rfind("catalogue-browser: the address mysql://ann:***@db.example: an address never holds "
                                   "a password", 0), 0u)
        << Refused.Output;
}

TEST_F(DesktopEntry, OptionFileFillsTheDialogWithItsPassword)
{
    const fs::path File = FHome / "work.cnf";
    std::ofstream(File) << "[client]\nhost=work.example\nuser=worker\npassword=\"8 chars!\"\nssl-mode=VERIFY_IDENTITY\n"
                           "ssl-ca=" << File.string() << "\n";
    const TProcessResult Opened = RunAsDesktop({"catalogue-browser", "--defaults-file=" + File.string()});
    EXPECT_EQ(Opened.Status, 0) << Opened.Output;
    EXPECT_EQ(Opened.Output, "host: work.example\nport: 3306\nuser: worker\npassword length: 8\n"
                             "encryption: Verify server\nCA certificate: " + File.string() + "\n");
}

} // namespace
