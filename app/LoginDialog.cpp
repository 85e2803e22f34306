/*
 * Asks for the host, port, user and password of a MySQL login and hands them back only when the
 * user accepts. ShowLoginDialog builds the dialog from the details, runs it modally and calls
 * Store after OK, so a cancel changes nothing. The dialog keeps the host and user bytes it came
 * with, because the fields hold only display text, which may not convert back to the same bytes.
 * Port is the single reading of the port field: it decides whether OK is enabled and what Store
 * writes.
 */
#include "app/LoginDialog.h"

#include "platform/controls/DisplayText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The bytes a field gives back: those it was shown with while its text is
// still theirs, else its text as UTF-8.
String FieldBytes(const QLineEdit& Edit, const String& Shown)
{
    // The texts are compared, not whether the user typed, so an edit that is undone by hand also
    // gives back the original bytes.
    if (Edit.text() == DisplayText(Shown))
        return Shown;
    const QByteArray Bytes = Edit.text().toUtf8();
    return String(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}

} // namespace

TLoginDialog::TLoginDialog(const TLoginDetails& Details, QWidget* Parent)
    : QDialog(Parent), FShownHost(Details.Host), FShownUser(Details.User)
{
    setWindowTitle(QStringLiteral("Log in to a MySQL server"));
    auto* Layout = new QVBoxLayout(this);

    FFailed = new QLabel(QStringLiteral("The last attempt to log in failed."), this);
    FFailed->setVisible(Details.LastAttemptFailed);
    Layout->addWidget(FFailed);

    auto* Fields = new QFormLayout;
    Layout->addLayout(Fields);
    FHost = new QLineEdit(DisplayText(Details.Host), this);
    auto* Hint = new QLabel(QStringLiteral("\u201Clocalhost\u201D uses the local socket, not the port"), this);
    QPalette Quiet = Hint->palette(); // drawn as a note, not as a field's label
    Quiet.setColor(QPalette::WindowText, Quiet.color(QPalette::PlaceholderText));
    Hint->setPalette(Quiet);
    FHost->setAccessibleDescription(Hint->text());
    FPort = new QLineEdit(QString::number(Details.Port), this);
    // Five digits hold every port, and also 0 or 70000, which stay as typed
    // while OK is disabled.
    FPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), FPort));
    FPort->setInputMethodHints(Qt::ImhDigitsOnly);
    FUser = new QLineEdit(DisplayText(Details.User), this);
    FPassword = new QLineEdit(this);
    FPassword->setEchoMode(QLineEdit::Password);

    const struct {
        const char* Label;
        const char* Name; // what a screen reader says
        QLineEdit* Edit;
    } Rows[] = {{"&Host:", "Host", FHost}, {"P&ort:", "Port", FPort},
                {"&User:", "User", FUser}, {"&Password:", "Password", FPassword}};
    for (const auto& Row : Rows) {
        auto* Label = new QLabel(QString::fromLatin1(Row.Label), this);
        Label->setBuddy(Row.Edit);
        Row.Edit->setAccessibleName(QString::fromLatin1(Row.Name));
        Fields->addRow(Label, Row.Edit);
        // rowCount() is read after addRow, so it is the row just past the host's: the host is row
        // 0, the hint goes into row 1 under the field, and the port is then appended as row 2.
        if (Row.Edit == FHost)
            Fields->setWidget(Fields->rowCount(), QFormLayout::FieldRole, Hint);
    }

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOk = Buttons->button(QDialogButtonBox::Ok);
    FOk->setDefault(true);
    Layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FPort, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // The starting text was set before the connection above, so no signal has come for it; without
    // this call a starting port of 0 would leave OK enabled.
    UpdateOk();

    FPassword->setFocus();
}

std::uint32_t TLoginDialog::Port() const
{
    bool IsNumber = false;
    // Empty text fails to parse and gives 0; "70000" parses but is out of range and gives 0 too;
    // "3306" gives 3306.
    const uint Value = FPort->text().toUInt(&IsNumber);
    return IsNumber && Value >= 1 && Value <= 65535 ? Value : 0;
}

void TLoginDialog::Store(TLoginDetails& Details) const
{
    Details.Host = FieldBytes(*FHost, FShownHost);
    Details.Port = Port();
    Details.User = FieldBytes(*FUser, FShownUser);
    // The password field starts empty, so there are no earlier bytes to keep and its text is
    // always written as UTF-8.
    const QByteArray Password = FPassword->text().toUtf8();
    Details.Password.assign(Password.constData(), static_cast<std::size_t>(Password.size()));
}

void TLoginDialog::UpdateOk()
{
    FOk->setEnabled(Port() != 0);
}

bool ShowLoginDialog(QWidget* Parent, TLoginDetails& Details)
{
    // A dialog with a parent is centred on it when shown.
    TLoginDialog Dialog(Details, Parent);
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    Dialog.Store(Details);
    return true;
}
