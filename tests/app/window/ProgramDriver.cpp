// Linked into a build of the program whose window names the fixture client
// library; main stays as it is. Once the program's event loop runs, this
// plays its user: presses "list database" and answers the login dialog by
// typing a password and Enter, presses it again after the fixture has been
// given rows, and closes the window as a window manager does, with a close
// event to its native window. It reports the dialogs it answered and the
// names the window showed on standard output.
//
// The binding's loader is replaced by the platform's with one addition: when
// the binding releases the client library and the library is really gone
// from the process, "library unloaded" is appended to the fixture's log
// file. The fixture's own "unload" line cannot tell that: its destructor runs
// at process exit too.
#include "app/login/ServerChoice.h"
#include "app/window/Unit1.h"
#include "mysql/LibraryLoader.h"
#include "mysql/mysql.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/fixture/FixtureClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <dlfcn.h>
#include <link.h>

namespace {

const char* const kPassword = "typed secret";
// Ends a run that hangs, e.g. on a dialog that does not take Enter.
constexpr int kGiveUpMs = 60000;

int DialogsAnswered = 0;

void Report(const std::string& Line)
{
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
}

// The file the loader opened for Module; empty if unknown.
std::string FileOf(HMODULE Module)
{
    link_map* Map = nullptr;
    return dlinfo(Module, RTLD_DI_LINKMAP, &Map) == 0 && Map && Map->l_name ? Map->l_name : "";
}

bool StillLoaded(const std::string& File)
{
    void* Module = dlopen(File.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (Module)
        dlclose(Module);
    return Module != nullptr;
}

void FreeAndNote(HMODULE Module)
{
    const std::string File = FileOf(Module);
    FreeLibrary(Module);
    const char* Log = std::getenv("FIXTURE_LOG_FILE");
    if (Log && !File.empty() && !StillLoaded(File))
        std::ofstream(Log, std::ios::app) << "library unloaded\n";
}

const TLibraryLoader NotingLoader{&LoadLibrary, &GetProcAddress, &FreeAndNote, &FileExists};

// What the keyring rows show, once the keyring has answered; false while
// it has not.
bool UseKeyring(TServerChoice& Choice)
{
    const bool Remember = std::getenv("DRIVER_REMEMBER");
    if (Remember && !Choice.RememberBox()->isChecked()) {
        Choice.RememberBox()->setChecked(true); // which asks the keyring
        return false;
    }
    if (!Choice.KeyringAnswered())
        return false;
    if (Remember && Choice.KeepBox()->isEnabled())
        Choice.KeepBox()->setChecked(true);
    Report(std::string("keyring: ") + (Choice.KeepBox()->isEnabled() ? "usable" : "disabled") +
           (Choice.KeyringNote()->isVisibleTo(Choice.KeepBox()->parentWidget()) ? ", a reason shown" : ""));
    return true;
}

// Types the password where the open dialog has its focus, then Enter.
void AnswerLoginDialog()
{
    QWidget* Dialog = QApplication::activeModalWidget();
    if (!Dialog)
        return;
    auto* Login = dynamic_cast<TLoginDialog*>(Dialog);
    const bool KeyringAsked = std::getenv("DRIVER_REMEMBER") || std::getenv("DRIVER_ENTER_ONLY");
    if (KeyringAsked && Login && Login->Choice() && !UseKeyring(*Login->Choice()))
        return; // again on the next tick
    ++DialogsAnswered;
    if (std::getenv("DRIVER_ENTER_ONLY") && Login) {
        Report(std::string("password filled: ") + (Login->PasswordEdit()->text().isEmpty() ? "no" : "yes"));
        QTest::keyClick(Login->PasswordEdit(), Qt::Key_Return);
        return;
    }
    QWidget* Field = Dialog->focusWidget() ? Dialog->focusWidget() : Dialog;
    QTest::keyClicks(Field, kPassword);
    QTest::keyClick(Field, Qt::Key_Return);
}

void Press(TButton& Button)
{
    QTest::mouseClick(Button.Widget(), Qt::LeftButton);
}

void Play()
{
    Press(*Form1->Button1); // logs in through the dialog; the fixture has no rows yet
    AwaitRequests(*Form1);
    TFixtureClient Fixture(ClientLibHandle);
    Fixture.AddRow({"first"});
    Fixture.AddRow({"second"});
    Press(*Form1->Button1);
    AwaitRequests(*Form1);

    Report("desktop file name: " + QGuiApplication::desktopFileName().toStdString());
    Report("login dialogs: " + std::to_string(DialogsAnswered));
    for (int I = 0; I < Form1->ListBox1->Items().Count(); ++I)
        Report("ListBox1: " + Form1->ListBox1->Items().Get(I));
    QCoreApplication::postEvent(Form1->Widget()->windowHandle(), new QCloseEvent);
}

void Start()
{
    SetClientLibLoader(NotingLoader);
    auto* Answerer = new QTimer(QCoreApplication::instance());
    QObject::connect(Answerer, &QTimer::timeout, AnswerLoginDialog);
    Answerer->start(20);
    QTimer::singleShot(kGiveUpMs, [] {
        Report("gave up");
        std::_Exit(2);
    });
    // Runs once the event loop does, with the window shown.
    QTimer::singleShot(0, Play);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
