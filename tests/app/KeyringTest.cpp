// The passwords of remembered servers in a real Secret Service (gnome-keyring
// on a private bus, KeyringMain.cpp), and the login without one.
#include "LoginDialogDriver.h"
#include "Subprocess.h"
#include "app/ServerChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace {

// Checks that a remembered server's password is kept by the Secret Service, reaches the login
// dialog and appears in no file, and that logging in works with no keyring at all. Await turns the
// keyring's callbacks into plain calls, on which Read and Store are built. Some tests drive the
// dialog in this process; others run the whole program over a fixture client library and read its
// output and log. The Keyring and NoKeyring suites need opposite surroundings, which
// KeyringMain.cpp sets up from KEYRING_TEST_SERVICE, so a single run can satisfy just one of them.
const TLoginDetails kHome{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .LastAttemptFailed = false};

// Waits for the answer to one call of the keyring.
TKeyringAnswer Await(const std::function<void(TKeyring::TDone)>& Call)
{
    std::optional<TKeyringAnswer> Answer;
    // The callback writes to a local by reference, which is sound because this function does not
    // return before the answer is in. There is no time limit, so Call has to lead to an answer,
    // even if that is "not available".
    Call([&Answer](const TKeyringAnswer& Given) { Answer = Given; });
    while (!Answer)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return *Answer;
}

TKeyringAnswer Read(const String& Server)
{
    // A new object for each call, so the answer cannot come from something an earlier object
    // remembered.
    TKeyring Keyring;
    return Await([&](TKeyring::TDone Done) { Keyring.Read(Server, nullptr, std::move(Done)); });
}

// Returns void because ASSERT_TRUE needs that. A failure here leaves this helper but not the
// calling test, which goes on and fails at its own checks.
void Store(const String& Server, const String& Password)
{
    TKeyring Keyring;
    ASSERT_TRUE(Await([&](TKeyring::TDone Done) { Keyring.Store(Server, Password, nullptr, std::move(Done)); }).Available);
}

std::string Slurp(const std::filesystem::path& File)
{
    // Binary mode keeps every byte. A file that cannot be opened yields an empty string, so a
    // search in it finds nothing.
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

// Every regular file under Folder that holds Bytes.
std::vector<std::string> FilesHolding(const std::filesystem::path& Folder, const std::string& Bytes)
{
    // Directories are passed over because they have no contents to read. The match is on raw
    // bytes, so text stored in an encoded or encrypted form is not found.
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
        if (Entry.is_regular_file() && Slurp(Entry.path()).find(Bytes) != std::string::npos)
            Found.push_back(Entry.path().string());
    return Found;
}

// A file for the fixture's log beside the private home, not in it: the log
// holds the password the program logged in with.
std::string LogFile(const std::string& Stem)
{
    // The process id keeps test processes that run at the same time from sharing a log. HOME must
    // be set, as it is in the private home.
    return (std::filesystem::path(std::getenv("HOME")).parent_path() / (Stem + std::to_string(getpid()) + ".log"))
        .string();
}

// The program over the fixture client library, its driver told what to do.
TProcessResult RunProgram(const std::string& Mode, const std::string& Log)
{
    // Mode is the name of an environment variable: "DRIVER_REMEMBER" becomes DRIVER_REMEMBER=1 in
    // the program's environment.
    return RunProcess({PROGRAM_OVER_FIXTURE}, {Mode + "=1", "FIXTURE_LOG_FILE=" + Log, "QT_QPA_PLATFORM=offscreen"});
}

TEST(Keyring, KeepsAPasswordForTheNextStartAndRemovesIt)
{
    // A byte that is not valid UTF-8, a control character and spaces: a password is bytes and must
    // come back unchanged.
    const String Password = "pass \xff\x01 word";
    Store("work", Password);
    const TKeyringAnswer Again = Read("work"); // a keyring object of its own, as at the next start
    EXPECT_TRUE(Again.Available);
    EXPECT_TRUE(Again.Found);
    EXPECT_EQ(Again.Password, Password);
    EXPECT_EQ(Read("other").Found, false);

    TKeyring Keyring;
    EXPECT_TRUE(Await([&](TKeyring::TDone Done) { Keyring.Remove("work", nullptr, std::move(Done)); }).Available);
    const TKeyringAnswer Gone = Read("work");
    // Available with Found false means that the keyring answered and has no such entry, which
    // differs from no keyring answering.
    EXPECT_TRUE(Gone.Available);
    EXPECT_FALSE(Gone.Found);
}

TEST(Keyring, TheDialogHasTheKeptPasswordAndForgetRemovesIt)
{
    QTemporaryDir Config;
    const QString File = Config.path() + QStringLiteral("/servers.ini");
    TServers Servers(File);
    // Three things must agree on the name "work": the remembered server, the mark of the last
    // login, which makes the dialog preselect it, and the keyring entry with its password.
    ASSERT_TRUE(Servers.Store().Remember("work", kHome));
    ASSERT_TRUE(Servers.Store().LoggedIn("work"));
    Store("work", "kept secret");
    QWidget Window;
    Window.show();
    TLoginDetails Details = kHome;
    // This only schedules the steps. It has to come before ShowLoginDialog, which blocks until the
    // dialog is answered.
    OnLoginDialog([](TLoginDialog& Dialog) {
        TServerChoice& Choice = *Dialog.Choice();
        EXPECT_EQ(Choice.ServerBox()->currentText(), "work");
        // The password field is filled once the keyring has answered, which happens after the
        // dialog is shown, so reading it earlier could find it empty.
        QTRY_VERIFY(Choice.KeyringAnswered());
        EXPECT_EQ(Dialog.PasswordEdit()->text(), "kept secret");
        EXPECT_TRUE(Choice.KeepBox()->isEnabled());
        EXPECT_TRUE(Choice.KeepBox()->isChecked());
        // Forget takes effect straight away: the dialog is then cancelled, and the entry must be
        // gone all the same.
        Choice.ForgetButton()->click();
        Dialog.reject();
    });
    EXPECT_FALSE(ShowLoginDialog(&Window, Details, &Servers));
    // The removal is still under way when the dialog closes, so the keyring is asked again until
    // the entry has gone.
    QTRY_VERIFY(!Read("work").Found);
    EXPECT_TRUE(Servers.Store().Servers().empty());
}

TEST(Keyring, AfterRememberingTheNextStartLogsInWithEnterAloneAndNoFileHoldsThePassword)
{
    const std::string Log = LogFile("keyring-program-");
    const std::filesystem::path Home = std::getenv("HOME");
    const TProcessResult First = RunProgram("DRIVER_REMEMBER", Log);
    EXPECT_EQ(First.Status, 0);
    EXPECT_NE(First.Output.find("keyring: usable\n"), std::string::npos) << First.Output;
    EXPECT_NE(First.Output.find("ListBox1: first\n"), std::string::npos) << First.Output;
    // The second run then starts with an empty log, so the login found in it below cannot be the
    // first run's.
    std::filesystem::remove(Log);

    const TProcessResult Second = RunProgram("DRIVER_ENTER_ONLY", Log);
    EXPECT_EQ(Second.Status, 0);
    EXPECT_NE(Second.Output.find("password filled: yes\n"), std::string::npos) << Second.Output;
    // The second run had no password typed, so "typed secret" in the connect call can have come
    // only from the keyring.
    EXPECT_NE(Slurp(Log).find(R"(mysql_real_connect(H1,"127.0.0.1","root","typed secret",null,3306,null,0))"),
              std::string::npos) << Slurp(Log);
    std::filesystem::remove(Log);

    // Every file the two runs left in the home (the configuration, and the
    // keyring's own, which keeps it encrypted).
    const std::filesystem::path Servers = Home / "XDG_CONFIG_HOME/catalogue-browser/servers.ini";
    // Makes sure that something was written; otherwise the search for the password below would
    // prove nothing.
    ASSERT_TRUE(std::filesystem::exists(Servers));
    struct stat Status {};
    ASSERT_EQ(::stat(Servers.c_str(), &Status), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(Status.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesHolding(Home, "typed secret"), std::vector<std::string>{});
    EXPECT_NE(Slurp(Servers).find("LastUsed=root@127.0.0.1:3306"), std::string::npos) << Slurp(Servers);
}

// Every file under Folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> FilesUnder(
    const std::filesystem::path& Folder)
{
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Files;
    // Folders are listed too, with size 0. Their time of change moves when an entry is made or
    // removed, so even a file written and deleted again shows as a difference.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
        Files[Entry.path().string()] = {Entry.is_regular_file() ? Entry.file_size() : 0, Entry.last_write_time()};
    return Files;
}

TEST(NoKeyring, ARunWithNothingAskedWritesNoFile)
{
    const std::filesystem::path Home = std::getenv("HOME");
    const auto Before = FilesUnder(Home);
    // The log lies outside Home, so writing it does not disturb the comparison.
    const std::string Log = LogFile("nothing-asked-");
    const TProcessResult Run =
        RunProcess({PROGRAM_OVER_FIXTURE}, {"FIXTURE_LOG_FILE=" + Log, "QT_QPA_PLATFORM=offscreen"});
    std::filesystem::remove(Log);
    EXPECT_EQ(Run.Status, 0);
    EXPECT_NE(Run.Output.find("ListBox1: first\n"), std::string::npos) << Run.Output;
    // Compares paths, sizes and times at once: a new, missing or rewritten file makes the maps
    // differ.
    EXPECT_EQ(FilesUnder(Home), Before);
}

TEST(NoKeyring, TheBoxIsDisabledWithTheReasonAndTheLoginWorks)
{
    QTemporaryDir Config;
    TServers Servers(Config.path() + QStringLiteral("/servers.ini"));
    ASSERT_TRUE(Servers.Store().Remember("work", kHome));
    Servers.Choose("work");
    QWidget Window;
    Window.show();
    TLoginDetails Details = kHome;
    OnLoginDialog([](TLoginDialog& Dialog) {
        TServerChoice& Choice = *Dialog.Choice();
        // Answered also covers the answer that there is no keyring; the box and the note are
        // settled only after it.
        QTRY_VERIFY(Choice.KeyringAnswered());
        EXPECT_FALSE(Choice.KeepBox()->isEnabled());
        EXPECT_TRUE(Choice.KeyringNote()->isVisible());
        EXPECT_TRUE(Choice.KeyringNote()->text().startsWith("No keyring answers: ")) << Choice.KeyringNote()->text().toStdString();
        // The reason is given to screen readers on the disabled box itself, not just in the label
        // beside it.
        EXPECT_EQ(Choice.KeepBox()->accessibleDescription(), Choice.KeyringNote()->text());
        QTest::keyClicks(Dialog.PasswordEdit(), "typed");
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(ShowLoginDialog(&Window, Details, &Servers));
    // The password goes back to the caller for this login even though it cannot be kept.
    EXPECT_EQ(Details.Password, "typed");

    const std::string Log = LogFile("no-keyring-program-");
    // The same driver mode as in the keyring test, which asks for the password to be kept; here
    // the program must report the disabled box and still list the databases.
    const TProcessResult Run = RunProgram("DRIVER_REMEMBER", Log);
    std::filesystem::remove(Log);
    EXPECT_EQ(Run.Status, 0);
    EXPECT_NE(Run.Output.find("keyring: disabled, a reason shown\n"), std::string::npos) << Run.Output;
    EXPECT_NE(Run.Output.find("ListBox1: first\n"), std::string::npos) << Run.Output;
}

} // namespace
