// The login dialog on its own, offscreen: what it shows, the port rule, the
// bytes it gives back, and its keys.
#include "LoginDialogDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The port is in range, so OK starts enabled; tests that need other details change a copy.
const TLoginDetails kStored{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .LastAttemptFailed = false};

TEST(LoginDialog, ShowsTheDetailsWithAnEmptyHiddenPasswordAndFocusInIt)
{
    // Both rounds expect the same dialog except for the failure line, whose text is set either way
    // and only its visibility follows the flag.
    for (const bool Failed : {false, true}) {
        TLoginDetails Details = kStored;
        Details.LastAttemptFailed = Failed;
        TLoginDialog Dialog(Details, nullptr);
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
        EXPECT_EQ(Dialog.windowTitle(), "Log in to a MySQL server");
        EXPECT_EQ(Dialog.HostEdit()->text(), "127.0.0.1");
        EXPECT_EQ(Dialog.PortEdit()->text(), "3306");
        EXPECT_EQ(Dialog.UserEdit()->text(), "root");
        EXPECT_EQ(Dialog.PasswordEdit()->text(), "");
        EXPECT_EQ(Dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        // focusWidget() names the child that holds the focus within this window, so the check does
        // not need the window to be the active one.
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

struct PortCase {
    const char* Typed;
    const char* Shown; // what the field holds after the typing
    std::uint32_t Port; // 0: OK is disabled
};

TEST(LoginDialog, OkIsEnabledOnlyForAPortFrom1To65535AndTypingIsKept)
{
    // "33a0-6" loses its letter and dash and leaves 3306; "123456" loses its sixth digit and
    // leaves 12345. 65536 has five digits, so it can be typed in full and only the range rules it
    // out.
    const PortCase Cases[] = {
        {"1", "1", 1},           {"65535", "65535", 65535}, {"03306", "03306", 3306},
        {"0", "0", 0},           {"70000", "70000", 0},     {"65536", "65536", 0},
        {"", "", 0},             {"33a0-6", "3306", 3306},  {"123456", "12345", 12345},
    };
    TLoginDialog Dialog(kStored, nullptr);
    for (const PortCase& C : Cases) {
        Dialog.PortEdit()->clear();
        // Typed key by key, so that what the field refuses is refused for each character.
        QTest::keyClicks(Dialog.PortEdit(), C.Typed);
        EXPECT_EQ(Dialog.PortEdit()->text(), C.Shown) << C.Typed;
        EXPECT_EQ(Dialog.Port(), C.Port) << C.Typed;
        EXPECT_EQ(Dialog.OkButton()->isEnabled(), C.Port != 0) << C.Typed;
    }
    // A stored port out of range is shown as it is, with OK disabled.
    TLoginDetails Odd = kStored;
    // The largest 32-bit value has ten digits, more than typing allows, so a stored port must
    // reach the field uncut.
    Odd.Port = 4294967295u;
    TLoginDialog Shown(Odd, nullptr);
    EXPECT_EQ(Shown.PortEdit()->text(), "4294967295");
    EXPECT_FALSE(Shown.OkButton()->isEnabled());
}

TEST(LoginDialog, FieldsLeftAsTheyWereGiveBackTheirBytesAndEditedOnesUtf8)
{
    // Neither \xff nor a final \xe9 is valid UTF-8, so a trip through QString would lose them.
    // Store has to give back the bytes it was given for a field whose text is unchanged.
    const TLoginDetails Given{.Host = "h\xff", .Port = 3306, .User = "caf\xe9", .Password = "", .LastAttemptFailed = true};
    TLoginDialog Dialog(Given, nullptr);
    TLoginDetails Out = Given;
    Dialog.Store(Out);
    EXPECT_EQ(Out, Given);

    // setText leaves the line edit's modified flag off and emits no textEdited, so Store must
    // notice the change without them. The name grows from four bytes to five, as é takes two in
    // UTF-8.
    Dialog.UserEdit()->setText(QString::fromUtf8("caf\xc3\xa9"));
    Dialog.PasswordEdit()->setText(QString::fromUtf8("p\xc3\xa4ss"));
    Dialog.Store(Out);
    EXPECT_EQ(Out.Host, "h\xff");
    EXPECT_EQ(Out.User, "caf\xc3\xa9");
    EXPECT_EQ(Out.Password, "p\xc3\xa4ss");
    EXPECT_TRUE(Out.LastAttemptFailed);

    // Host and user may be empty.
    Dialog.HostEdit()->clear();
    // An emptied field counts as edited: it gives back an empty string, not the bytes it started
    // with.
    Dialog.UserEdit()->clear();
    EXPECT_TRUE(Dialog.OkButton()->isEnabled());
    Dialog.Store(Out);
    EXPECT_EQ(Out.Host, "");
    EXPECT_EQ(Out.User, "");
}

// Shows the dialog over Parent as the window does, and runs Act on it.
bool ShowAndAct(QWidget& Parent, TLoginDetails& Details, std::function<void(TLoginDialog&)> Act)
{
    // Act is handed over first because ShowLoginDialog returns only with the user's answer; Act
    // therefore has to end the dialog itself.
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
    Details.LastAttemptFailed = true;
    QPoint Offset(-1, -1);
    EXPECT_TRUE(ShowAndAct(Window, Details, [&](TLoginDialog& Dialog) {
        Offset = Dialog.frameGeometry().center() - Window.frameGeometry().center();
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    }));
    // Both axes are added up, which leaves a pixel each for the rounding of a centre when a size
    // is even.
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
        // Read between the two keys, since the dialog is closed by the time ShowAndAct returns.
        StillOpen = Dialog.isVisible();
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Escape);
    }));
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(Cancelled, kStored);
}

} // namespace
