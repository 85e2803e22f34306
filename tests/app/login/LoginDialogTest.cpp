// The login dialog on its own, offscreen: what it shows, the port rule, the
// bytes it gives back, and its keys.
#include "tests/app/login/LoginDialogDriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The host is an address, not "localhost", and the port is in range, so a dialog opened on these
// details starts with its encryption fields and OK enabled. Tests change a copy, and compare with
// this one to see that nothing came back.
const TLoginDetails kStored{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .LastAttemptFailed = false};

TEST(LoginDialog, ShowsTheDetailsWithAnEmptyHiddenPasswordAndFocusInIt)
{
    // Both states of the flag are tried, as the failed line keeps its text in either and only its
    // visibility follows the flag.
    for (const bool Failed : {false, true}) {
        TLoginDetails Details = kStored;
        Details.LastAttemptFailed = Failed;
        TLoginDialog Dialog(Details, nullptr);
        Dialog.show();
        // The dialog has to be on screen first: isVisible() is false for a child of a window that
        // is not shown, which would make the check of the failed line fail when the flag is set.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
        EXPECT_EQ(Dialog.windowTitle(), "Log in to a MySQL server");
        EXPECT_EQ(Dialog.HostEdit()->text(), "127.0.0.1");
        EXPECT_EQ(Dialog.PortEdit()->text(), "3306");
        EXPECT_EQ(Dialog.UserEdit()->text(), "root");
        EXPECT_EQ(Dialog.PasswordEdit()->text(), "");
        EXPECT_EQ(Dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Dialog.focusWidget(), Dialog.PasswordEdit());
        EXPECT_TRUE(Dialog.OkButton()->isEnabled());
        EXPECT_EQ(Dialog.FailedLine()->isVisible(), Failed);
        EXPECT_EQ(Dialog.FailedLine()->text(), "The last attempt to log in failed.");
        EXPECT_EQ(Dialog.HostEdit()->accessibleName(), "Host");
        EXPECT_EQ(Dialog.PortEdit()->accessibleName(), "Port");
        EXPECT_EQ(Dialog.UserEdit()->accessibleName(), "User");
        EXPECT_EQ(Dialog.PasswordEdit()->accessibleName(), "Password");
        EXPECT_TRUE(Dialog.HostEdit()->accessibleDescription().contains("localhost"));
    }
}

// One typing into the port field. Text and number are told apart because the field may show digits
// that are no valid port: "70000" stays on show while Port() gives 0.
struct PortCase {
    const char* Typed;
    const char* Shown; // what the field holds after the typing
    std::uint32_t Port; // 0: OK is disabled
};

TEST(LoginDialog, OkIsEnabledOnlyForAPortFrom1To65535AndTypingIsKept)
{
    // The field drops what is not a digit as it is typed, so "33a0-6" leaves 3306, and it takes
    // five digits at most, so "123456" leaves 12345, a valid port. A leading zero stays in the
    // text but not in the number: "03306" gives 3306.
    const PortCase Cases[] = {
        {"1", "1", 1},           {"65535", "65535", 65535}, {"03306", "03306", 3306},
        {"0", "0", 0},           {"70000", "70000", 0},     {"65536", "65536", 0},
        {"", "", 0},             {"33a0-6", "3306", 3306},  {"123456", "12345", 12345},
    };
    TLoginDialog Dialog(kStored, nullptr);
    for (const PortCase& C : Cases) {
        // One dialog serves all the cases, so the digits of the last one must go before the next
        // is typed.
        Dialog.PortEdit()->clear();
        QTest::keyClicks(Dialog.PortEdit(), C.Typed);
        EXPECT_EQ(Dialog.PortEdit()->text(), C.Shown) << C.Typed;
        EXPECT_EQ(Dialog.Port(), C.Port) << C.Typed;
        EXPECT_EQ(Dialog.OkButton()->isEnabled(), C.Port != 0) << C.Typed;
    }
    // A stored port out of range is shown as it is, with OK disabled.
    TLoginDetails Odd = kStored;
    // The largest 32-bit unsigned number. It has ten digits, so it also shows that the limit of
    // five holds for typing and not for a stored value, and a signed conversion on the way would
    // show up as -1.
    Odd.Port = 4294967295u;
    TLoginDialog Shown(Odd, nullptr);
    EXPECT_EQ(Shown.PortEdit()->text(), "4294967295");
    EXPECT_FALSE(Shown.OkButton()->isEnabled());
}

TEST(LoginDialog, FieldsLeftAsTheyWereGiveBackTheirBytesAndEditedOnesUtf8)
{
    // Neither "\xff" nor "caf\xe9" is valid UTF-8. Decoding them for display loses the bytes, so
    // they can come back equal only if the dialog returns the original bytes of a field nobody
    // edited.
    const TLoginDetails Given{.Host = "h\xff", .Port = 3306, .User = "caf\xe9", .Password = "", .LastAttemptFailed = true};
    TLoginDialog Dialog(Given, nullptr);
    TLoginDetails Out = Given;
    Dialog.Store(Out);
    EXPECT_EQ(Out, Given);

    // The name now ends in the UTF-8 form of the same letter, C3 A9 in place of the single byte
    // E9. The host is left alone and must still give back its odd byte, so the choice between old
    // bytes and new text is made for each field by itself.
    Dialog.UserEdit()->setText(QString::fromUtf8("caf\xc3\xa9"));
    Dialog.PasswordEdit()->setText(QString::fromUtf8("p\xc3\xa4ss"));
    Dialog.Store(Out);
    EXPECT_EQ(Out.Host, "h\xff");
    EXPECT_EQ(Out.User, "caf\xc3\xa9");
    EXPECT_EQ(Out.Password, "p\xc3\xa4ss");
    EXPECT_TRUE(Out.LastAttemptFailed);

    // Host and user may be empty.
    Dialog.HostEdit()->clear();
    // An emptied field counts as edited: it gives back an empty string, not the bytes the dialog
    // was opened with.
    Dialog.UserEdit()->clear();
    EXPECT_TRUE(Dialog.OkButton()->isEnabled());
    Dialog.Store(Out);
    EXPECT_EQ(Out.Host, "");
    EXPECT_EQ(Out.User, "");
}

// Shows the dialog over Parent as the window does, and runs Act on it.
bool ShowAndAct(QWidget& Parent, TLoginDetails& Details, std::function<void(TLoginDialog&)> Act)
{
    // The action has to be queued before the dialog is shown, because ShowLoginDialog returns only
    // once the dialog is closed. The timer set here fires inside the dialog's own event loop.
    OnLoginDialog(std::move(Act));
    return ShowLoginDialog(&Parent, Details);
}

TEST(LoginDialog, EnterAcceptsAndEscapeCancels)
{
    QWidget Window;
    Window.resize(696, 480);
    Window.show();

    // Enter alone logs in with the stored settings and an empty password.
    TLoginDetails Details = kStored;
    // Set so that the comparison after Enter also shows that accepting leaves this flag as it was.
    Details.LastAttemptFailed = true;
    QPoint Offset(-1, -1);
    EXPECT_TRUE(ShowAndAct(Window, Details, [&](TLoginDialog& Dialog) {
        Offset = Dialog.frameGeometry().center() - Window.frameGeometry().center();
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    }));
    // Centres are rounded to whole pixels, so a difference of two pixels in all, across and down
    // together, still counts as centred.
    EXPECT_LE(Offset.manhattanLength(), 2) << Offset.x() << "," << Offset.y();
    EXPECT_EQ(Details, (TLoginDetails{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "",
                                      .LastAttemptFailed = true}));

    // Enter does nothing while the port is out of range; Escape cancels and
    // nothing typed comes back.
    TLoginDetails Cancelled = kStored;
    bool StillOpen = false;
    EXPECT_FALSE(ShowAndAct(Window, Cancelled, [&](TLoginDialog& Dialog) {
        Dialog.HostEdit()->setText("elsewhere");
        Dialog.PortEdit()->setText("0");
        QTest::keyClicks(Dialog.PasswordEdit(), "secret");
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
        // Read between the two keys, since Escape closes the dialog. Without that Escape,
        // OnLoginDialog would report the open dialog as a failure and cancel it.
        StillOpen = Dialog.isVisible();
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Escape);
    }));
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(Cancelled, kStored);
}

// --- encryption, files and the reason -----------------------------------------

// A temporary folder with the files ca.pem, client.pem and client-key.pem.
class TCertificateFiles {
public:
    // The files stay empty, as these tests need them only to exist. The check is an EXPECT because
    // gtest's ASSERT macros return from the function, which a constructor does not allow.
    TCertificateFiles()
    {
        for (const char* Name : {"ca.pem", "client.pem", "client-key.pem"}) {
            QFile File(FDir.filePath(QString::fromLatin1(Name)));
            EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        }
    }
    // Joins the name to the folder without looking whether the file is there, so tests also use it
    // for absent files and, with an empty name, for the folder itself.
    String Path(const char* Name) const { return FDir.filePath(QString::fromLatin1(Name)).toStdString(); }

private:
    // Deletes the folder and its files when it is destroyed, so an object of this class must
    // outlive the dialogs that look for the files. The tests declare it before them.
    QTemporaryDir FDir;
};

// The rows that belong to encryption. The SSH key file, fSshKey, is left out, as it goes with the
// SSH host and has tests of its own.
constexpr TLoginDialog::TFile kFiles[] = {TLoginDialog::fCa, TLoginDialog::fCert, TLoginDialog::fKey};

TEST(LoginDialog, ShowsTheModesAndFilesWithTheirButtonsAndGivesThemBack)
{
    const TCertificateFiles Files;
    TLoginDetails Given = kStored;
    Given.Encryption = meRequired;
    Given.SslCA = Files.Path("ca.pem");
    Given.SslCert = Files.Path("client.pem");
    TLoginDialog Dialog(Given, nullptr);

    QStringList Modes;
    for (int I = 0; I < Dialog.EncryptionBox()->count(); ++I)
        Modes << Dialog.EncryptionBox()->itemText(I);
    EXPECT_EQ(Modes, (QStringList{"Off", "Preferred", "Required", "Verify server"}));
    EXPECT_EQ(Dialog.EncryptionBox()->currentText(), "Required");
    EXPECT_EQ(Dialog.EncryptionBox()->accessibleName(), "Encryption");
    // Indexed by the TFile value below, so the order here must be that of fCa, fCert and fKey,
    // counted from 0.
    const char* const Names[] = {"CA certificate", "Client certificate", "Client key"};
    for (const TLoginDialog::TFile File : kFiles) {
        EXPECT_EQ(Dialog.FileEdit(File)->accessibleName(), Names[File]);
        ASSERT_NE(Dialog.BrowseButton(File), nullptr);
        EXPECT_TRUE(Dialog.BrowseButton(File)->isEnabled());
        // The dialog is never shown in this test, so isVisible() would be false for every note.
        // isVisibleTo() asks whether the note would show if the dialog did.
        EXPECT_FALSE(Dialog.MissingNote(File)->isVisibleTo(&Dialog));
    }
    EXPECT_EQ(Dialog.FileEdit(TLoginDialog::fCa)->text().toStdString(), Files.Path("ca.pem"));
    EXPECT_EQ(Dialog.FileEdit(TLoginDialog::fKey)->text(), "");
    // The details name a client certificate but no key: an empty file field does not hold OK back.
    EXPECT_TRUE(Dialog.OkButton()->isEnabled());

    TLoginDetails Out = Given;
    Dialog.Store(Out);
    EXPECT_EQ(Out, Given);
    // Row 3 is "Verify server" in the list checked above.
    Dialog.EncryptionBox()->setCurrentIndex(3);
    Dialog.FileEdit(TLoginDialog::fCert)->clear();
    Dialog.FileEdit(TLoginDialog::fKey)->setText(QString::fromStdString(Files.Path("client-key.pem")));
    Dialog.Store(Out);
    EXPECT_EQ(Out.Encryption, meVerifyServer);
    EXPECT_EQ(Out.SslCA, Files.Path("ca.pem"));
    EXPECT_EQ(Out.SslCert, "");
    EXPECT_EQ(Out.SslKey, Files.Path("client-key.pem"));
}

// A mode given to the dialog, and the item that shows it.
struct TModeCase {
    const char* Name;
    TMySQLEncryption Given;
    const char* Shown; // none for a mode the list lacks

    // gtest finds this function by the argument's type and prints the case's name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const TModeCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// Used twice: each entry is a parameter of the test, and inside the test the entries with a Shown
// text are chosen one after another. Name becomes part of a test name, where a space is not
// allowed, hence "VerifyServer" beside "Verify server".
const TModeCase kModeCases[] = {
    {"Off", meOff, "Off"},
    {"Preferred", mePreferred, "Preferred"},
    {"Required", meRequired, "Required"},
    {"VerifyServer", meVerifyServer, "Verify server"},
    {"Unknown", static_cast<TMySQLEncryption>(9), ""},
};

class EncryptionBox : public testing::TestWithParam<TModeCase> {};

// Each item carries its mode, whatever its row: the mode given shows as its
// name and comes back unchanged, and every item chosen by its name gives its
// mode. A mode the list lacks shows no item and comes back as it was.
TEST_P(EncryptionBox, ShowsTheModeGivenAndGivesBackTheModeChosen)
{
    const TModeCase& Case = GetParam();
    TLoginDetails Given = kStored;
    Given.Encryption = Case.Given;
    TLoginDialog Dialog(Given, nullptr);
    QComboBox& Box = *Dialog.EncryptionBox();
    EXPECT_EQ(Box.currentText(), Case.Shown);
    // Starts from kStored and not from Given, so the mode given has to come from the dialog and
    // cannot simply be left over in Out.
    TLoginDetails Out = kStored;
    Dialog.Store(Out);
    EXPECT_EQ(Out.Encryption, Case.Given);

    for (const TModeCase& Chosen : kModeCases) {
        // The mode the list lacks has no item to choose.
        if (!*Chosen.Shown)
            continue;
        // findText gives -1 for a text that is not there. The assertion stops the test then, as
        // setting row -1 would just clear the choice.
        const int Row = Box.findText(Chosen.Shown);
        ASSERT_GE(Row, 0) << Chosen.Shown;
        Box.setCurrentIndex(Row);
        Dialog.Store(Out);
        EXPECT_EQ(Out.Encryption, Chosen.Given) << Chosen.Shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EncryptionBox, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<TModeCase>& Info) { return std::string(Info.param.Name); });

TEST(LoginDialog, ANamedFileThatDoesNotExistDisablesOkWithANoteBesideIt)
{
    const TCertificateFiles Files;
    TLoginDialog Dialog(kStored, nullptr);
    for (const TLoginDialog::TFile File : kFiles) {
        for (const String& Missing : {Files.Path("absent.pem"), Files.Path("")}) { // a folder is no file
            Dialog.FileEdit(File)->setText(QString::fromStdString(Missing));
            EXPECT_FALSE(Dialog.OkButton()->isEnabled()) << Missing;
            // Checks all three notes each time, so a note beside the wrong field fails too. This
            // needs the other fields empty, which is why each pass ends by clearing its own.
            for (const TLoginDialog::TFile Other : kFiles)
                EXPECT_EQ(Dialog.MissingNote(Other)->isVisibleTo(&Dialog), Other == File);
        }
        // ca.pem is accepted in every field, the key's included, and it is empty: the dialog asks
        // whether the file exists, not what it holds.
        Dialog.FileEdit(File)->setText(QString::fromStdString(Files.Path("ca.pem")));
        EXPECT_TRUE(Dialog.OkButton()->isEnabled());
        Dialog.FileEdit(File)->clear();
        EXPECT_TRUE(Dialog.OkButton()->isEnabled());
        EXPECT_FALSE(Dialog.MissingNote(File)->isVisibleTo(&Dialog));
    }
}

TEST(LoginDialog, TheLocalSocketDisablesTheEncryptionFieldsWithANote)
{
    TLoginDetails Given = kStored;
    // An absent file makes OK tell whether the encryption fields count: disabled for a TCP host,
    // enabled for the local socket, and disabled again once the host is remote.
    Given.SslCA = "/no/such/ca.pem";
    TLoginDialog Dialog(Given, nullptr);
    EXPECT_FALSE(Dialog.OkButton()->isEnabled());
    EXPECT_FALSE(Dialog.SocketNote()->isVisibleTo(&Dialog));

    // "localhost" and no host at all are the local socket.
    for (const char* Host : {"localhost", ""}) {
        SCOPED_TRACE(Host);
        Dialog.HostEdit()->setText(Host);
        EXPECT_FALSE(Dialog.EncryptionBox()->isEnabled());
        for (const TLoginDialog::TFile File : kFiles) {
            EXPECT_FALSE(Dialog.FileEdit(File)->isEnabled());
            EXPECT_FALSE(Dialog.BrowseButton(File)->isEnabled());
        }
        EXPECT_TRUE(Dialog.SocketNote()->isVisibleTo(&Dialog));
        EXPECT_FALSE(Dialog.MissingNote(TLoginDialog::fCa)->isVisibleTo(&Dialog));
        EXPECT_TRUE(Dialog.OkButton()->isEnabled()); // the files are not used there
        EXPECT_EQ(Dialog.focusWidget(), Dialog.PasswordEdit());

        // Only the whole name means the local socket, not a name that begins with it. The absent
        // CA file, kept in its field all the while, counts again.
        Dialog.HostEdit()->setText("localhost.example");
        EXPECT_TRUE(Dialog.EncryptionBox()->isEnabled());
        EXPECT_TRUE(Dialog.FileEdit(TLoginDialog::fKey)->isEnabled());
        EXPECT_FALSE(Dialog.SocketNote()->isVisibleTo(&Dialog));
        EXPECT_FALSE(Dialog.OkButton()->isEnabled());
    }
}

// --- the SSH host ---------------------------------------------------------------

TEST(LoginDialog, TheSshRowsGiveBackTheirValuesAndMakeLocalhostRemote)
{
    const TCertificateFiles Files;
    TLoginDetails Given = kStored;
    // Without an SSH host this name would mean the local socket and disable encryption, as it does
    // at the end of the test once the SSH host is cleared.
    Given.Host = "localhost";
    Given.SshHost = "me@bastion:2222";
    Given.SshKeyFile = Files.Path("client-key.pem");
    Given.Socket = "/run/db.sock"; // no row of its own: it goes back as it came
    TLoginDialog Dialog(Given, nullptr);
    EXPECT_EQ(Dialog.SshHostEdit()->accessibleName(), "SSH host");
    EXPECT_EQ(Dialog.FileEdit(TLoginDialog::fSshKey)->accessibleName(), "SSH key file");
    // Holds only where an ssh program is found on the PATH, so the machine that runs this test
    // needs one.
    EXPECT_TRUE(Dialog.SshHostEdit()->isEnabled());
    EXPECT_TRUE(Dialog.BrowseButton(TLoginDialog::fSshKey)->isEnabled());
    // "localhost" is the SSH host's own, reached over TCP: encryption applies.
    EXPECT_TRUE(Dialog.EncryptionBox()->isEnabled());
    EXPECT_FALSE(Dialog.SocketNote()->isVisibleTo(&Dialog));
    TLoginDetails Out = kStored;
    Dialog.Store(Out);
    EXPECT_EQ(Out.SshHost, "me@bastion:2222");
    EXPECT_EQ(Out.SshKeyFile, Files.Path("client-key.pem"));
    EXPECT_EQ(Out.Socket, "/run/db.sock"); // no field: given back as it came

    Dialog.FileEdit(TLoginDialog::fSshKey)->setText(QString::fromStdString(Files.Path("absent-key")));
    EXPECT_FALSE(Dialog.OkButton()->isEnabled());
    EXPECT_TRUE(Dialog.MissingNote(TLoginDialog::fSshKey)->isVisibleTo(&Dialog));
    Dialog.FileEdit(TLoginDialog::fSshKey)->clear();
    EXPECT_TRUE(Dialog.OkButton()->isEnabled());
    Dialog.SshHostEdit()->clear();
    EXPECT_FALSE(Dialog.EncryptionBox()->isEnabled()); // the local socket again
}

TEST(LoginDialog, WithoutSshTheSshRowsAreDisabledWithTheReason)
{
    const QByteArray Path = qgetenv("PATH");
    // The dialog looks for ssh while it is being constructed, so the changed PATH has to cover
    // only that line. It is put back before the first check, so that later tests in this process
    // find their programs again.
    qputenv("PATH", "/nonexistent-folder");
    TLoginDetails Given = kStored;
    Given.SshHost = "bastion";
    TLoginDialog Dialog(Given, nullptr);
    qputenv("PATH", Path);
    EXPECT_FALSE(Dialog.SshHostEdit()->isEnabled());
    EXPECT_FALSE(Dialog.FileEdit(TLoginDialog::fSshKey)->isEnabled());
    EXPECT_FALSE(Dialog.BrowseButton(TLoginDialog::fSshKey)->isEnabled());
    EXPECT_TRUE(Dialog.SshNote()->text().startsWith("No ssh program was found"));
    EXPECT_EQ(Dialog.SshHostEdit()->accessibleDescription(), Dialog.SshNote()->text());
    TLoginDetails Out = kStored;
    Dialog.Store(Out);
    EXPECT_EQ(Out.SshHost, "bastion"); // kept as it came
}

TEST(LoginDialog, TheReasonIsPlainWrappedTextUnderTheFailedLine)
{
    TLoginDetails Given = kStored;
    // Holds what could go wrong on display: tags and an entity that rich text would interpret, a
    // byte that is not UTF-8, and 300 letters without a space. The tags and "&amp;" must appear as
    // written, and the byte as U+FFFD, which is EF BF BD in UTF-8.
    Given.FailureReason = "2005: Unknown server host '<b>\xff</b>&amp;" + std::string(300, 'x') + "'";
    for (const bool Failed : {false, true}) {
        Given.LastAttemptFailed = Failed;
        TLoginDialog Dialog(Given, nullptr);
        EXPECT_EQ(Dialog.ReasonLine()->isVisibleTo(&Dialog), Failed);
        EXPECT_EQ(Dialog.ReasonLine()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(Dialog.ReasonLine()->wordWrap());
        EXPECT_EQ(Dialog.ReasonLine()->text(),
                  QString::fromUtf8("2005: Unknown server host '<b>\xEF\xBF\xBD</b>&amp;") + QString(300, 'x') + "'");
    }
    // LastAttemptFailed is still true from the loop's second pass, so the failed line shows here
    // while the empty reason does not.
    Given.FailureReason.clear();
    TLoginDialog NoReason(Given, nullptr);
    EXPECT_TRUE(NoReason.FailedLine()->isVisibleTo(&NoReason));
    EXPECT_FALSE(NoReason.ReasonLine()->isVisibleTo(&NoReason));
}

TEST(LoginDialog, BrowseOpensAFileChooserWhoseChoiceFillsTheField)
{
    const TCertificateFiles Files;
    TLoginDialog Dialog(kStored, nullptr);
    // Cancelling comes first, while the field is still empty. After a choice, the field would hold
    // a path and the check for an empty text would not fit.
    for (const bool Choose : {false, true}) {
        bool Opened = false;
        // Queued before the click, because click() returns only when the chooser is closed. That
        // also keeps the captured variables alive until the action has run.
        QTimer::singleShot(0, [&] {
            auto* Chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            Opened = Chooser != nullptr;
            if (!Chooser)
                return;
            if (!Choose)
                return Chooser->reject();
            Chooser->selectFile(QString::fromStdString(Files.Path("client.pem")));
            static_cast<QDialog*>(Chooser)->accept(); // QFileDialog::accept, which is protected there
        });
        Dialog.BrowseButton(TLoginDialog::fCert)->click();
        EXPECT_TRUE(Opened);
        EXPECT_EQ(Dialog.FileEdit(TLoginDialog::fCert)->text().toStdString(), Choose ? Files.Path("client.pem") : "");
    }
}

// Every way a person answers the dialog.
struct Answer {
    const char* Name;
    std::function<void(TLoginDialog&)> Act; // after typing a password
    bool Accepted;
};

TEST(LoginDialog, EachWayOfAnsweringDoesWhatItSays)
{
    // Key_Enter is the key of the number pad. The main Return key has its own test above.
    const Answer Answers[] = {
        {"OkClicked", [](TLoginDialog& D) { QTest::mouseClick(D.OkButton(), Qt::LeftButton); }, true},
        {"Enter", [](TLoginDialog& D) { QTest::keyClick(D.PasswordEdit(), Qt::Key_Enter); }, true},
        {"CancelClicked",
         [](TLoginDialog& D) {
             auto* Box = D.findChild<QDialogButtonBox*>();
             QTest::mouseClick(Box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         },
         false},
        {"Escape", [](TLoginDialog& D) { QTest::keyClick(D.PasswordEdit(), Qt::Key_Escape); }, false},
        {"Closed", [](TLoginDialog& D) { D.close(); }, false},
    };
    QWidget Window;
    Window.show();
    for (const Answer& A : Answers) {
        TLoginDetails Details = kStored;
        // Differs from the mode chosen in the dialog below, so a cancelled dialog that still wrote
        // its fields back would be noticed.
        Details.Encryption = mePreferred;
        const bool Accepted = ShowAndAct(Window, Details, [&](TLoginDialog& Dialog) {
            QTest::keyClicks(Dialog.PasswordEdit(), "secret");
            // The mode serves as a row number here, which works only while the row of "Required"
            // equals the value of meRequired.
            Dialog.EncryptionBox()->setCurrentIndex(meRequired);
            A.Act(Dialog);
        });
        EXPECT_EQ(Accepted, A.Accepted) << A.Name;
        EXPECT_EQ(Details.Password, A.Accepted ? "secret" : "") << A.Name;
        EXPECT_EQ(Details.Encryption, A.Accepted ? meRequired : mePreferred) << A.Name;
    }
}

} // namespace
