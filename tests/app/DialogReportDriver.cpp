// Linked into a build of the program, its main unchanged. Once the login
// dialog is open, this writes what it shows on standard output, one
// "field: value" line each (the password by its length only), cancels it
// and closes the window as a window manager does.
#include "app/LoginDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends a run that hangs, e.g. one whose dialog never opens.
constexpr int kGiveUpMs = 60000;

void Report(const char* Field, const QString& Value)
{
    std::printf("%s: %s\n", Field, Value.toUtf8().constData());
}

void ReportDialog()
{
    auto* Dialog = dynamic_cast<TLoginDialog*>(QApplication::activeModalWidget());
    if (!Dialog)
        return;
    Report("host", Dialog->HostEdit()->text());
    Report("port", Dialog->PortEdit()->text());
    Report("user", Dialog->UserEdit()->text());
    Report("password length", QString::number(Dialog->PasswordEdit()->text().size()));
    Report("encryption", Dialog->EncryptionBox()->currentText());
    Report("CA certificate", Dialog->FileEdit(TLoginDialog::fCa)->text());
    std::fflush(stdout);
    Dialog->reject();
    QTimer::singleShot(0, [] {
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (Window->isVisible() && Window->windowHandle())
                QCoreApplication::postEvent(Window->windowHandle(), new QCloseEvent);
    });
}

void Start()
{
    auto* Watch = new QTimer(QCoreApplication::instance());
    QObject::connect(Watch, &QTimer::timeout, ReportDialog);
    Watch->start(20);
    QTimer::singleShot(kGiveUpMs, [] {
        std::printf("gave up\n");
        std::fflush(stdout);
        std::_Exit(3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
