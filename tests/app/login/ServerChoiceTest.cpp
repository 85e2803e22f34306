// The login dialog's remembered servers: the "Server" row, "Remember this
// server", "Forget", and the window noting the server last logged in to.
#include "app/login/ServerChoice.h"
#include "mysql/mysql.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/app/login/LoginDialogDriver.h"
#include "tests/fixture/FixtureClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Show passes these details when a test gives none, and RememberBoth keeps them as "home". The
// password is empty because none is written to the servers file, so a copy read back can equal
// this one.
const TLoginDetails kHome{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .LastAttemptFailed = false};

QStringList Items(const QComboBox& Box)
{
    QStringList Texts;
    for (int I = 0; I < Box.count(); ++I)
        Texts << Box.itemText(I);
    return Texts;
}

// Reads the dialog's fields into fresh details, so nothing that was handed to Show can slip into a
// comparison unless the dialog itself stores it.
TLoginDetails Shown(const TLoginDialog& Dialog)
{
    TLoginDetails Details;
    Dialog.Store(Details);
    return Details;
}

// Every test gets its own temporary folder, so File does not exist until something writes it.
class ServerChoice : public testing::Test {
protected:
    void SetUp() override
    {
        Window.show();
        // A file named must exist for OK.
        QFile Ca(Home.path() + QStringLiteral("/ca.pem"));
        // Opening for writing creates the empty file. kWork then names paths that exist, in place
        // of the empty SslCA and "/no/id" it starts with.
        ASSERT_TRUE(Ca.open(QIODevice::WriteOnly));
        kWork.SslCA = Ca.fileName().toStdString();
        QFile Key(Home.path() + QStringLiteral("/id"));
        ASSERT_TRUE(Key.open(QIODevice::WriteOnly));
        kWork.SshKeyFile = Key.fileName().toStdString();
    }
    // Opens the dialog with Servers over the window, as the window does.
    bool Show(TServers& Servers, std::function<void(TLoginDialog&, TServerChoice&)> Act,
              TLoginDetails Details = kHome)
    {
        // The handler must be set first, because ShowLoginDialog returns only once the dialog has
        // been accepted or rejected. It holds Act by reference, so it may run only while Show
        // does.
        OnLoginDialog([&Act](TLoginDialog& Dialog) { Act(Dialog, *Dialog.Choice()); });
        return ShowLoginDialog(&Window, Details, &Servers);
    }
    // Remembers "work" and "home" in the file, as an earlier run did.
    void RememberBoth(const String& LastUsed = {})
    {
        TServerStore Store(File);
        Store.Load();
        // The order fixes the indexes the tests use: "New server" is 0, "work" 1 and "home" 2. A
        // failed ASSERT here leaves only this helper, and the test goes on.
        ASSERT_TRUE(Store.Remember("work", kWork));
        ASSERT_TRUE(Store.Remember("home", kHome));
        ASSERT_TRUE(Store.LoggedIn(LastUsed));
    }
    // Home must stay declared before File, whose initializer uses its path.
    QTemporaryDir Home;
    QString File = Home.path() + QStringLiteral("/servers.ini");
    QWidget Window;
    // Not const, since SetUp fills in the two file paths. It differs from kHome in host, port,
    // user, encryption and SSH settings, so a field left over from the other server shows up when
    // compared.
    TLoginDetails kWork{.Host = "db.example", .Port = 3307, .User = "reader", .Password = "",
                        .LastAttemptFailed = false, .Encryption = meRequired, .SslCA = "", .SslCert = "",
                        .SslKey = "", .FailureReason = "", .Socket = "", .SshHost = "me@bastion", .SshKeyFile = "/no/id"};
};

TEST_F(ServerChoice, OpensOnTheServerLastUsedAndChoosingOneFillsEveryField)
{
    RememberBoth("work");
    TServers Servers(File);
    EXPECT_TRUE(Show(Servers, [this](TLoginDialog& Dialog, TServerChoice& Choice) {
        EXPECT_EQ(Items(*Choice.ServerBox()), (QStringList{"New server", "work", "home"}));
        EXPECT_EQ(Choice.ServerBox()->currentText(), "work");
        EXPECT_EQ(Choice.ServerBox()->accessibleName(), "Server");
        EXPECT_EQ(Shown(Dialog), kWork);
        EXPECT_TRUE(Choice.ForgetButton()->isEnabled());
        // The remembered details hold no password, so that is the field left to type and the focus
        // starts there.
        EXPECT_EQ(Dialog.focusWidget(), Dialog.PasswordEdit());
        Choice.ServerBox()->setCurrentIndex(2);
        EXPECT_EQ(Shown(Dialog), kHome);
        Choice.ServerBox()->setCurrentIndex(0); // New server keeps the fields
        EXPECT_EQ(Shown(Dialog), kHome);
        EXPECT_FALSE(Choice.ForgetButton()->isEnabled());
        // Going back to "work" and pressing Return accepts the dialog with that server, which is
        // what the second dialog below must open on.
        Choice.ServerBox()->setCurrentIndex(1);
        QTest::keyClicks(Dialog.PasswordEdit(), "pw");
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    }));
    // The next dialog of the run opens on it with what was accepted, which
    // the window hands it, not with what is remembered.
    TLoginDetails Edited = kWork;
    // The file still says 3307 for "work", so seeing 4000 shows that the details handed in win
    // over the remembered ones.
    Edited.Port = 4000;
    EXPECT_FALSE(Show(Servers, [&Edited](TLoginDialog& Dialog, TServerChoice& Choice) {
        EXPECT_EQ(Choice.ServerBox()->currentText(), "work");
        EXPECT_EQ(Shown(Dialog), Edited);
        Dialog.reject();
    }, Edited));
}

// "Remember this server" under the name it suggests or one typed.
struct TRemembering {
    const char* Name;
    const char* Typed; // null: the name suggested
    const char* RememberedAs;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const TRemembering& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// The fixture is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RememberThisServer : public ServerChoice, public testing::WithParamInterface<TRemembering> {};

TEST_P(RememberThisServer, KeepsTheFieldsButNotThePassword)
{
    const TRemembering& Case = GetParam();
    TServers Servers(File);
    EXPECT_TRUE(Show(Servers, [&Case](TLoginDialog& Dialog, TServerChoice& Choice) {
        EXPECT_EQ(Choice.ServerBox()->currentText(), "New server");
        Dialog.HostEdit()->setText("h.example");
        Dialog.PortEdit()->setText("3310");
        Dialog.UserEdit()->setText("me");
        // The suggestion is built from the fields just set: user "me", host "h.example" and port
        // 3310.
        EXPECT_EQ(Choice.NameEdit()->text(), "me@h.example:3310");
        if (Case.Typed) {
            Choice.NameEdit()->clear();
            QTest::keyClicks(Choice.NameEdit(), Case.Typed);
            Dialog.HostEdit()->setText("h2.example"); // a typed name stays
        }
        Choice.RememberBox()->setChecked(true);
        QTest::keyClicks(Dialog.PasswordEdit(), "pw-typed");
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    }));
    // A second store reads the file afresh, so the checks see what was written and not what
    // Servers holds in memory.
    TServerStore Store(File);
    Store.Load();
    // This must be an ASSERT, as the lines below index the first server.
    ASSERT_EQ(Store.Servers().size(), 1u);
    EXPECT_EQ(Store.Servers()[0].Name, Case.RememberedAs);
    EXPECT_EQ(Store.Servers()[0].Details.Port, 3310u);
    EXPECT_EQ(Store.Servers()[0].Details.Password, "");
    EXPECT_EQ(Servers.Chosen(), Case.RememberedAs); // the next dialog of the run opens on it
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberThisServer,
                         testing::Values(TRemembering{"SuggestedName", nullptr, "me@h.example:3310"},
                                         TRemembering{"TypedName", "staging", "staging"}),
                         [](const testing::TestParamInfo<TRemembering>& Info) { return std::string(Info.param.Name); });

TEST_F(ServerChoice, ForgetRemovesTheServerAtOnceAndCancelWritesNothing)
{
    RememberBoth();
    TServers Servers(File);
    // RememberBoth was given no last used server, so "work" is chosen here for the dialog to open
    // on it.
    Servers.Choose("work");
    EXPECT_FALSE(Show(Servers, [this](TLoginDialog& Dialog, TServerChoice& Choice) {
        Choice.ForgetButton()->click();
        EXPECT_EQ(Items(*Choice.ServerBox()), (QStringList{"New server", "home"}));
        EXPECT_EQ(Shown(Dialog), kWork); // the fields stay, for a new server
        Choice.RememberBox()->setChecked(true);
        Dialog.reject(); // Cancel: nothing is remembered
    }));
    // Forgetting "work" has reached the file although the dialog was cancelled, while the ticked
    // box added nothing: "home" alone is left.
    TServerStore Store(File);
    Store.Load();
    ASSERT_EQ(Store.Servers().size(), 1u);
    EXPECT_EQ(Store.Servers()[0].Name, "home");
}

TEST_F(ServerChoice, AFileThatCannotBeUsedIsSaidInOneLineAndLeftAsItIs)
{
    QFile Out(File);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write("[General]\nVersion=7\n");
    // Closing flushes the text to disk before Servers gets to read the file.
    Out.close();
    TServers Servers(File);
    EXPECT_TRUE(Show(Servers, [](TLoginDialog& Dialog, TServerChoice& Choice) {
        EXPECT_EQ(Items(*Choice.ServerBox()), QStringList{"New server"});
        EXPECT_TRUE(Choice.ProblemNote()->isVisible());
        EXPECT_TRUE(Choice.ProblemNote()->text().contains("newer version")) << Choice.ProblemNote()->text().toStdString();
        EXPECT_EQ(Shown(Dialog), kHome); // the built-in settings
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    }));
    QFile In(File);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    // The dialog was accepted, and still the file has the same bytes as before.
    EXPECT_EQ(In.readAll(), "[General]\nVersion=7\n");
}

TEST_F(ServerChoice, AnOfferFromElsewhereFillsThePasswordAndIsNeverWritten)
{
    TServers Servers(File);
    TLoginDetails FromFiles = kHome;
    // The SSH host and the password set the offer apart from kHome, which Show hands to the
    // dialog, so finding them in the fields proves that the offer filled them.
    FromFiles.SshHost = "bastion";
    FromFiles.Password = "from-the-option-file";
    Servers.AddOffer("From option files", FromFiles);
    Servers.Choose("From option files");
    EXPECT_TRUE(Show(Servers, [&FromFiles](TLoginDialog& Dialog, TServerChoice& Choice) {
        EXPECT_EQ(Items(*Choice.ServerBox()), (QStringList{"New server", "From option files"}));
        EXPECT_EQ(Shown(Dialog), FromFiles);
        EXPECT_FALSE(Choice.ForgetButton()->isEnabled());
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    }));
    EXPECT_FALSE(QFileInfo::exists(File));
}

// The window notes a login to a remembered server, and only one that
// succeeded.
class LastUsed : public ServerChoice, public testing::WithParamInterface<bool> {};

TEST_P(LastUsed, IsTheServerOfTheLastLoginThatSucceeded)
{
    const bool Succeeds = GetParam();
    // This must come before the window is made. The case that succeeds runs first and leaves
    // "fixture" as the last used server, which would make the refused case fail when it expects an
    // empty name.
    QFile::remove(TServerStore::DefaultFile()); // the test process's own, left by an earlier case
    auto W = NewWindow();
    UseLibrary(*W, FIXTURE_CLIENT_LIBRARY);
    HMODULE Module = nullptr;
    ASSERT_EQ(LoadClientLibrary(FIXTURE_CLIENT_LIBRARY, Module), clsReady);
    // The fixture works through ClientLibHandle, so the library has to be loaded by now. Reset
    // comes before Fail, so that each case starts clean and then sets its own failure.
    TFixtureClient Fixture(ClientLibHandle);
    Fixture.Reset();
    if (!Succeeds)
        Fixture.Fail("mysql_real_connect");
    // Remembered through the window's own store, which puts "fixture" at index 1 of the box, after
    // "New server".
    ASSERT_TRUE(W->Servers().Store().Remember("fixture", kHome));
    W->LoginPrompt = [&W](TLoginDetails& Details) { return ShowLoginDialog(W->Widget(), Details, &W->Servers()); };
    OnLoginDialog([](TLoginDialog& Dialog) {
        Dialog.Choice()->ServerBox()->setCurrentIndex(1);
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    });
    W->Button1->Click();
    // The login's outcome is noted while the requests run, so the file is read only after they are
    // done.
    AwaitRequests(*W);
    TServerStore Store(TServerStore::DefaultFile());
    Store.Load();
    EXPECT_EQ(Store.LastUsed(), Succeeds ? "fixture" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LastUsed, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "LoggedIn" : "Refused"; });

} // namespace
