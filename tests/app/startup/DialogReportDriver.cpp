// Linked into a build of the program, its main unchanged. Once the login
// dialog is open, this writes what it shows on standard output, one
// "field: value" line each (the password by its length only), cancels it
// and closes the window as a window manager does.
#include "app/login/LoginDialog.h"

#include "tests/app/ReportDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

using report::Line;

void ReportDialog()
{
    auto* Dialog = dynamic_cast<TLoginDialog*>(QApplication::activeModalWidget());
    if (!Dialog)
        return;
    Line("host", Dialog->HostEdit()->text());
    Line("port", Dialog->PortEdit()->text());
    Line("user", Dialog->UserEdit()->text());
    Line("password length", QString::number(Dialog->PasswordEdit()->text().size()));
    Line("encryption", Dialog->EncryptionBox()->currentText());
    Line("CA certificate", Dialog->FileEdit(TLoginDialog::fCa)->text());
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
    report::Watch(ReportDialog);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
