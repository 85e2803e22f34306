// The passwords of remembered servers in a real Secret Service (gnome-keyring
// on a private bus, KeyringMain.cpp), and the login without one.
#include "Subprocess.h"
#include "app/login/ServerChoice.h"
#include "tests/app/login/LoginDialogDriver.h"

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

const TLoginDetails kHome{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .LastAttemptFailed = false};

// Waits for the answer to one call of the keyring.
TKeyringAnswer Await(const std::function<void(TKeyring::TDone)>& Call)
{
    std::optional<TKeyringAnswer> Answer;
    Call([&Answer](const TKeyringAnswer& Given) { Answer = Given; });
    while (!Answer)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return *Answer;
}

TKeyringAnswer Read(const String& Server)
{
    TKeyring Keyring;
    return Await([&](TKeyring::TDone Done) { Keyring.Read(Server, nullptr, std::move(Done)); });
}

void Store(const String& Server, const String& Password)
{
    TKeyring Keyring;
    ASSERT_TRUE(Await([&](TKeyring::TDone Done) { Keyring.Store(Server, Password, nullptr, std::move(Done)); }).Available);
}

std::string Slurp(const std::filesystem::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

// Every regular file under Folder that holds Bytes.
std::vector<std::string> FilesHolding(const std::filesystem::path& Folder, const std::string& Bytes)
{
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
    return (std::filesystem::path(std::getenv("HOME")).parent_path() / (Stem + std::to_string(getpid()) + ".log"))
        .string();
}

// The program over the fixture client library, its driver told what to do
// (Mode), with Arguments and, where ConfigHome is given, its servers file
// under it.
TProcessResult RunProgram(const std::string& Mode, const std::string& Log,
                          const std::vector<std::string>& Arguments = {}, const QString& ConfigHome = {})
{
    std::vector<std::string> Argv;
    if (!ConfigHome.isEmpty())
        Argv = {"env", "XDG_CONFIG_HOME=" + ConfigHome.toStdString()};
    Argv.push_back(PROGRAM_OVER_FIXTURE);
    Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
    return RunProcess(Argv, {Mode + "=1", "FIXTURE_LOG_FILE=" + Log, "QT_QPA_PLATFORM=offscreen"});
}

TEST(Keyring, KeepsAPasswordForTheNextStartAndRemovesIt)
{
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
    EXPECT_TRUE(Gone.Available);
    EXPECT_FALSE(Gone.Found);
}

TEST(Keyring, TheDialogHasTheKeptPasswordAndForgetRemovesIt)
{
    QTemporaryDir Config;
    const QString File = Config.path() + QStringLiteral("/servers.ini");
    TServers Servers(File);
    ASSERT_TRUE(Servers.Store().Remember("work", kHome));
    ASSERT_TRUE(Servers.Store().LoggedIn("work"));
    Store("work", "kept secret");
    QWidget Window;
    Window.show();
    TLoginDetails Details = kHome;
    OnLoginDialog([](TLoginDialog& Dialog) {
        TServerChoice& Choice = *Dialog.Choice();
        EXPECT_EQ(Choice.ServerBox()->currentText(), "work");
        EXPECT_TRUE(QTest::qWaitFor([&] { return Choice.KeyringAnswered(); }, 10000));
        EXPECT_EQ(Dialog.PasswordEdit()->text(), "kept secret");
        EXPECT_TRUE(Choice.KeepBox()->isEnabled());
        EXPECT_TRUE(Choice.KeepBox()->isChecked());
        Choice.ForgetButton()->click();
        Dialog.reject();
    });
    EXPECT_FALSE(ShowLoginDialog(&Window, Details, &Servers));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Read("work").Found; }, 10000));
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
    std::filesystem::remove(Log);

    const TProcessResult Second = RunProgram("DRIVER_ENTER_ONLY", Log);
    EXPECT_EQ(Second.Status, 0);
    EXPECT_NE(Second.Output.find("password filled: yes\n"), std::string::npos) << Second.Output;
    EXPECT_NE(Slurp(Log).find(R"(mysql_real_connect(H1,"127.0.0.1","root","typed secret",null,3306,null,0))"),
              std::string::npos) << Slurp(Log);
    std::filesystem::remove(Log);

    // Every file the two runs left in the home (the configuration, and the
    // keyring's own, which keeps it encrypted).
    const std::filesystem::path Servers = Home / "XDG_CONFIG_HOME/catalogue-browser/servers.ini";
    ASSERT_TRUE(std::filesystem::exists(Servers));
    struct stat Status {};
    ASSERT_EQ(::stat(Servers.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesHolding(Home, "typed secret"), std::vector<std::string>{});
    EXPECT_NE(Slurp(Servers).find("LastUsed=root@127.0.0.1:3306"), std::string::npos) << Slurp(Servers);
}

// Every file under Folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> FilesUnder(
    const std::filesystem::path& Folder)
{
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Files;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
        Files[Entry.path().string()] = {Entry.is_regular_file() ? Entry.file_size() : 0, Entry.last_write_time()};
    return Files;
}

void Remove(const String& Server)
{
    TKeyring Keyring;
    Await([&](TKeyring::TDone Done) { Keyring.Remove(Server, nullptr, std::move(Done)); });
}

// What the keyring keeps for Server; none when it keeps nothing.
std::optional<String> Kept(const String& Server)
{
    const TKeyringAnswer Answer = Read(Server);
    return Answer.Found ? std::optional(Answer.Password) : std::nullopt;
}

// A password kept for a remembered server goes only to that server: a
// command line that names it and points elsewhere gets an empty password.
TEST(Keyring, ACommandLineThatPointsElsewhereGetsNoKeptPassword)
{
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        bool Offered;
    } Cases[] = {
        {"the name alone", {"--server=prod"}, true},
        {"its own host and port", {"--server=prod", "-h", "127.0.0.1", "-P", "3306"}, true},
        {"its own address", {"--server=prod", "mysql://root@127.0.0.1:3306/"}, true},
        {"another host and port", {"--server=prod", "-h", "127.0.0.2", "-P", "4000"}, false},
        {"another user", {"--server=prod", "-u", "ann"}, false},
        {"a socket", {"--server=prod", "-S", "/nowhere/mysql.sock"}, false},
        {"an SSH host", {"--server=prod", "--ssh", "127.0.0.1:1"}, false},
        {"an address elsewhere", {"--server=prod", "mysql://ann@elsewhere.invalid/"}, false},
    };
    QTemporaryDir ConfigHome;
    TServerStore Servers(ConfigHome.path() + QStringLiteral("/catalogue-browser/servers.ini"));
    ASSERT_TRUE(Servers.Remember("prod", kHome));
    Store("prod", "kept secret");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Log = LogFile("command-line-");
        const TProcessResult Run = RunProgram("DRIVER_ENTER_ONLY", Log, Case.Arguments, ConfigHome.path());
        const std::string Calls = Slurp(Log);
        std::filesystem::remove(Log);
        EXPECT_EQ(Run.Status, 0) << Run.Output;
        EXPECT_NE(Run.Output.find(Case.Offered ? "password filled: yes\n" : "password filled: no\n"),
                  std::string::npos) << Run.Output;
        if (Case.Offered)
            EXPECT_NE(Calls.find(R"(mysql_real_connect(H1,"127.0.0.1","root","kept secret",null,3306,)"),
                      std::string::npos) << Calls;
        else
            EXPECT_EQ(Calls.find("kept secret"), std::string::npos) << Calls;
    }
    Remove("prod");
}

// Opens the login dialog with Servers on Chosen, the window its parent, and
// acts on it once the keyring has answered for the server chosen.
bool ShowAnswered(TServers& Servers, const String& Chosen, const std::function<void(TLoginDialog&, TServerChoice&)>& Act)
{
    Servers.Choose(Chosen);
    QWidget Window;
    Window.show();
    TLoginDetails Details = kHome;
    OnLoginDialog([&Act](TLoginDialog& Dialog) {
        TServerChoice& Choice = *Dialog.Choice();
        ASSERT_TRUE(QTest::qWaitFor([&Choice] { return Choice.KeyringAnswered(); }, 20000));
        Act(Dialog, Choice);
    });
    return ShowLoginDialog(&Window, Details, &Servers);
}

// Changing a detail of the server in the dialog takes back the kept
// password it filled in, and says why; the keyring keeps it for its server.
TEST(Keyring, TheKeptPasswordGoesOnceTheFieldsNameAnotherServer)
{
    const struct {
        const char* Name;
        std::function<void(TLoginDialog&)> Change;
        bool TakenBack;
    } Cases[] = {
        {"host", [](TLoginDialog& Dialog) { Dialog.HostEdit()->setText("127.0.0.2"); }, true},
        {"port", [](TLoginDialog& Dialog) { Dialog.PortEdit()->setText("3307"); }, true},
        {"user", [](TLoginDialog& Dialog) { QTest::keyClicks(Dialog.UserEdit(), "x"); }, true},
        {"SSH host", [](TLoginDialog& Dialog) { Dialog.SshHostEdit()->setText("bastion"); }, true},
        {"encryption", [](TLoginDialog& Dialog) { Dialog.EncryptionBox()->setCurrentIndex(2); }, false},
    };
    QTemporaryDir Config;
    TServers Servers(Config.path() + QStringLiteral("/servers.ini"));
    ASSERT_TRUE(Servers.Store().Remember("desk", kHome));
    Store("desk", "kept secret");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_TRUE(ShowAnswered(Servers, "desk", [&Case](TLoginDialog& Dialog, TServerChoice& Choice) {
            EXPECT_EQ(Dialog.PasswordEdit()->text().toStdString(), "kept secret");
            Case.Change(Dialog);
            EXPECT_EQ(Dialog.PasswordEdit()->text().toStdString(), Case.TakenBack ? "" : "kept secret");
            EXPECT_EQ(Choice.KeepBox()->isEnabled(), !Case.TakenBack);
            EXPECT_EQ(Choice.KeyringNote()->text().toStdString(),
                      Case.TakenBack ? "The kept password is for desk\u2019s server; type the password for this one."
                                     : "");
            QTest::keyClicks(Dialog.PasswordEdit(), Case.TakenBack ? "for elsewhere" : "");
            QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
        }));
        EXPECT_EQ(Kept("desk"), std::optional<String>("kept secret")); // not the one typed for elsewhere
    }
    // Back to its own details, the field is filled again; a password typed
    // stays whatever the fields name.
    EXPECT_FALSE(ShowAnswered(Servers, "desk", [](TLoginDialog& Dialog, TServerChoice&) {
        Dialog.PortEdit()->setText("330");
        EXPECT_EQ(Dialog.PasswordEdit()->text().toStdString(), "");
        Dialog.PortEdit()->setText("3306");
        EXPECT_EQ(Dialog.PasswordEdit()->text().toStdString(), "kept secret");
        Dialog.PasswordEdit()->clear();
        QTest::keyClicks(Dialog.PasswordEdit(), "typed");
        Dialog.HostEdit()->setText("127.0.0.2");
        EXPECT_EQ(Dialog.PasswordEdit()->text().toStdString(), "typed");
        Dialog.reject();
    }));
    Remove("desk");
}

// Remembering under a name already used: a server of other details takes
// the name without the old server's password.
TEST(Keyring, RememberingAnotherServerUnderANameReplacesItsKeptPassword)
{
    const struct {
        const char* Name;
        const char* Start;    // the server the dialog opens on; "" for New server
        std::function<void(TLoginDialog&)> Change;
        bool Keep;
        const char* Typed;
        std::optional<String> Kept;
    } Cases[] = {
        {"same details, kept", "shared", [](TLoginDialog&) {}, true, "new secret", "new secret"},
        {"same details as a new server", "", [](TLoginDialog&) {}, false, "", "old secret"},
        {"other host, kept", "shared", [](TLoginDialog& D) { D.HostEdit()->setText("10.0.0.9"); }, true, "new secret",
         "new secret"},
        {"other host, not kept", "shared", [](TLoginDialog& D) { D.HostEdit()->setText("10.0.0.9"); }, false,
         "new secret", std::nullopt},
        {"other user as a new server", "", [](TLoginDialog& D) { D.UserEdit()->setText("ann"); }, false, "",
         std::nullopt},
        {"other port, kept without a password", "", [](TLoginDialog& D) { D.PortEdit()->setText("3307"); }, true, "",
         std::nullopt},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QTemporaryDir Config;
        TServers Servers(Config.path() + QStringLiteral("/servers.ini"));
        ASSERT_TRUE(Servers.Store().Remember("shared", kHome));
        Store("shared", "old secret");
        EXPECT_TRUE(ShowAnswered(Servers, Case.Start, [&Case](TLoginDialog& Dialog, TServerChoice& Choice) {
            Case.Change(Dialog);
            Choice.RememberBox()->setChecked(true);
            ASSERT_TRUE(QTest::qWaitFor([&Choice] { return Choice.KeyringAnswered(); }, 20000));
            Choice.NameEdit()->setText("shared");
            ASSERT_TRUE(Choice.KeepBox()->isEnabled());
            Choice.KeepBox()->setChecked(Case.Keep);
            Dialog.PasswordEdit()->clear();
            QTest::keyClicks(Dialog.PasswordEdit(), Case.Typed);
            QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
        }));
        // The keyring does its calls in order: a read after them sees them done.
        EXPECT_EQ(Kept("shared"), Case.Kept);
    }
    Remove("shared");
}

// The person chose one server and then another before the keyring
// answered for the first: its password never lands in the second's dialog.
TEST(Keyring, ALateAnswerForAServerNoLongerChosenIsDropped)
{
    QTemporaryDir Config;
    TServers Servers(Config.path() + QStringLiteral("/servers.ini"));
    TLoginDetails Other = kHome; // the same server under another name, encrypted
    Other.Encryption = meRequired;
    ASSERT_TRUE(Servers.Store().Remember("first", kHome));
    ASSERT_TRUE(Servers.Store().Remember("second", Other));
    Store("first", "first secret");
    Store("second", "second secret");
    EXPECT_FALSE(ShowAnswered(Servers, {}, [](TLoginDialog& Dialog, TServerChoice& Choice) {
        // Every text the field shows, so that the first's password is seen
        // even where a later answer replaced it.
        QStringList Shown;
        QObject::connect(Dialog.PasswordEdit(), &QLineEdit::textChanged, &Dialog,
                         [&Shown](const QString& Text) { Shown << Text; });
        Choice.ServerBox()->setCurrentIndex(1); // asks the keyring for "first"
        Choice.ServerBox()->setCurrentIndex(2); // before it can answer
        ASSERT_TRUE(QTest::qWaitFor([&Choice] { return Choice.KeyringAnswered(); }, 20000));
        EXPECT_EQ(Dialog.PasswordEdit()->text().toStdString(), "second secret");
        EXPECT_FALSE(Shown.contains(QStringLiteral("first secret")));
        Dialog.reject();
    }));
    Remove("first");
    Remove("second");
}

// No keyring on the bus: a password to keep goes nowhere, not to a file.
// qtkeychain would write one where it would use KDE's wallet and the wallet
// does not answer; it picks its way once per process, so that desktop gets
// a run of this test of its own.
TEST(NoKeyring, APasswordToKeepGoesToNoFile)
{
    const std::filesystem::path Home = std::getenv("HOME");
    const auto Before = FilesUnder(Home);
    TKeyring Keyring;
    const TKeyringAnswer Stored =
        Await([&](TKeyring::TDone Done) { Keyring.Store("work", "fallback secret", nullptr, std::move(Done)); });
    EXPECT_FALSE(Stored.Available) << Stored.Reason.toStdString();
    EXPECT_TRUE(Stored.Reason.startsWith("No keyring answers: ")) << Stored.Reason.toStdString();
    EXPECT_FALSE(Read("work").Found);
    EXPECT_EQ(FilesHolding(Home, "fallback secret"), std::vector<std::string>{});
    EXPECT_EQ(FilesUnder(Home), Before);
    if (std::getenv("KEYRING_TEST_KDE4"))
        return;
    const TProcessResult Kde = RunProcess({"env", "XDG_CURRENT_DESKTOP=KDE", "KDE_SESSION_VERSION=4", "KEYRING_TEST_KDE4=1",
                                           std::filesystem::read_symlink("/proc/self/exe").string(),
                                           "--gtest_filter=NoKeyring.APasswordToKeepGoesToNoFile"});
    EXPECT_EQ(Kde.Status, 0) << Kde.Output;
}

TEST(NoKeyring, ARunWithNothingAskedWritesNoFile)
{
    const std::filesystem::path Home = std::getenv("HOME");
    const auto Before = FilesUnder(Home);
    const std::string Log = LogFile("nothing-asked-");
    const TProcessResult Run =
        RunProcess({PROGRAM_OVER_FIXTURE}, {"FIXTURE_LOG_FILE=" + Log, "QT_QPA_PLATFORM=offscreen"});
    std::filesystem::remove(Log);
    EXPECT_EQ(Run.Status, 0);
    EXPECT_NE(Run.Output.find("ListBox1: first\n"), std::string::npos) << Run.Output;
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return Choice.KeyringAnswered(); }, 10000));
        EXPECT_FALSE(Choice.KeepBox()->isEnabled());
        EXPECT_TRUE(Choice.KeyringNote()->isVisible());
        EXPECT_TRUE(Choice.KeyringNote()->text().startsWith("No keyring answers: ")) << Choice.KeyringNote()->text().toStdString();
        EXPECT_EQ(Choice.KeepBox()->accessibleDescription(), Choice.KeyringNote()->text());
        QTest::keyClicks(Dialog.PasswordEdit(), "typed");
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(ShowLoginDialog(&Window, Details, &Servers));
    EXPECT_EQ(Details.Password, "typed");

    const std::string Log = LogFile("no-keyring-program-");
    const TProcessResult Run = RunProgram("DRIVER_REMEMBER", Log);
    std::filesystem::remove(Log);
    EXPECT_EQ(Run.Status, 0);
    EXPECT_NE(Run.Output.find("keyring: disabled, a reason shown\n"), std::string::npos) << Run.Output;
    EXPECT_NE(Run.Output.find("ListBox1: first\n"), std::string::npos) << Run.Output;
}

} // namespace
