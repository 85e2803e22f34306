/*
 * Builds the login form, fills it from a set of login details and reads it back into one. Show
 * keeps the original bytes of each text field beside the text it displays, and Store picks between
 * the two through FieldBytes, so a round trip without edits changes no bytes. Edits to the host,
 * port, SSH host and file fields lead to Update, which alone decides what is enabled, which notes
 * show and whether OK can be pressed. Update does nothing until the OK button exists, which lets
 * the constructor create and fill the fields in stages. ShowLoginDialog runs the whole sequence
 * and hands an accepted login to the server choice.
 */
#include "app/login/LoginDialog.h"

#include "app/login/ServerChoice.h"
#include "connection/SshTunnel.h"
#include "platform/Loader.h"
#include "platform/controls/DisplayText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The bytes a field gives back: those it was shown with while its text is
// still theirs, else its text as UTF-8.
String FieldBytes(const QLineEdit& Edit, const String& Shown)
{
    // The comparison is made on the displayed form, so text that was edited and then typed back
    // also counts as unchanged and returns the original bytes.
    if (Edit.text() == DisplayText(Shown))
        return Shown;
    const QByteArray Bytes = Edit.text().toUtf8();
    return String(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}

// A line drawn as a note, not as a field's label.
QLabel* NewNote(const QString& Text, QWidget* Parent)
{
    auto* Note = new QLabel(Text, Parent);
    // A QLabel guesses the format by default; the SSH note passes in text that is not a literal
    // here, which must not be read as markup.
    Note->setTextFormat(Qt::PlainText);
    QPalette Quiet = Note->palette();
    Quiet.setColor(QPalette::WindowText, Quiet.color(QPalette::PlaceholderText));
    Note->setPalette(Quiet);
    return Note;
}

} // namespace

// The order matters: every field must exist before Show fills it, and must be filled before
// TServerChoice is made, because that constructor reads the fields, connects to them and may call
// Show again with a remembered server. The OK button comes last.
TLoginDialog::TLoginDialog(const TLoginDetails& Details, QWidget* Parent, TServers* Servers)
    : QDialog(Parent), FShownEncryption(Details.Encryption)
{
    setWindowTitle(QStringLiteral("Log in to a MySQL server"));
    auto* Layout = new QVBoxLayout(this);

    FFailed = new QLabel(QStringLiteral("The last attempt to log in failed."), this);
    FFailed->setVisible(Details.LastAttemptFailed);
    Layout->addWidget(FFailed);
    // The reason is anybody's bytes: shown as plain text, never as markup.
    FReason = new QLabel(DisplayText(Details.FailureReason), this);
    FReason->setTextFormat(Qt::PlainText);
    FReason->setWordWrap(true);
    FReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Both conditions are needed: a reason without a failed attempt stays hidden, and a failure
    // without a reason leaves no blank line.
    FReason->setVisible(Details.LastAttemptFailed && !Details.FailureReason.empty());
    Layout->addWidget(FReason);

    auto* Fields = new QFormLayout;
    Layout->addLayout(Fields);
    FHost = new QLineEdit(this);
    auto* Hint = NewNote(QStringLiteral("\u201Clocalhost\u201D or no host uses the local socket, not the port"), this);
    FHost->setAccessibleDescription(Hint->text());
    FPort = new QLineEdit(this);
    // Five digits hold every port, and also 0 or 70000, which stay as typed
    // while OK is disabled.
    FPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), FPort));
    FPort->setInputMethodHints(Qt::ImhDigitsOnly);
    FUser = new QLineEdit(this);
    FPassword = new QLineEdit(this);
    FPassword->setEchoMode(QLineEdit::Password);
    FEncryption = new QComboBox(this);
    // Each item carries its mode; a mode the list lacks shows no item and
    // goes back as it came.
    for (const TMySQLEncryption Mode : {meOff, mePreferred, meRequired, meVerifyServer})
        FEncryption->addItem(QString::fromUtf8(EncryptionModeName(Mode).data(),
                                               static_cast<qsizetype>(EncryptionModeName(Mode).size())),
                             int(Mode));
    FSocketNote = NewNote(QStringLiteral("Not used over the local socket, which is not encrypted"), this);
    FEncryption->setAccessibleDescription(FSocketNote->text());

    QWidget* CaRow = NewFileRow(FFiles[fCa], QStringLiteral("CA certificate"));
    QWidget* CertRow = NewFileRow(FFiles[fCert], QStringLiteral("client certificate"));
    QWidget* KeyRow = NewFileRow(FFiles[fKey], QStringLiteral("client key"));
    FSshHost = new QLineEdit(this);
    FSshHost->setPlaceholderText(QStringLiteral("[user@]host[:port] or a Host of ~/.ssh/config"));
    QWidget* SshKeyRow = NewSshKeyRow();
    // Where there is no ssh, the note says why the rows are disabled.
    const String NoSsh = NoSshReason();
    FSshNote = NewNote(NoSsh.empty() ? QStringLiteral("Optional: the server is then reached from there")
                                     : DisplayText(NoSsh),
                       this);
    FSshNote->setWordWrap(!NoSsh.empty());
    FSshHost->setAccessibleDescription(FSshNote->text());
    FSshHost->setEnabled(NoSsh.empty());
    // Disabling the row's widget disables its field and button with it, so Update leaves them
    // alone.
    SshKeyRow->setEnabled(NoSsh.empty());
    // The file fields are already connected to Update here, but FOk is still null, so those calls
    // return at once.
    Show(Details);
    // The remembered servers' rows; a server chosen there fills the fields.
    FChoice = Servers ? new TServerChoice(*this, *Servers) : nullptr;

    // The rows appear in the form in this order. Entries taken from FChoice are null in a dialog
    // without servers, and a null Field leaves out the whole row with its note.
    const struct {
        const char* Label; // null: the row has none

        const char* Name; // what a screen reader says
        QWidget* Field;
        QWidget* Row;     // what the form shows: the field, or the field with its button
        QLabel* Note;     // a note on the row below, or null
    } Rows[] = {
        {"&Server:", "Server", FChoice ? FChoice->ServerBox() : nullptr, FChoice ? FChoice->ServerRow() : nullptr,
         FChoice ? FChoice->ProblemNote() : nullptr},
        {"&Host:", "Host", FHost, FHost, Hint},
        {"P&ort:", "Port", FPort, FPort, nullptr},
        {"&User:", "User", FUser, FUser, nullptr},
        {"&Password:", "Password", FPassword, FPassword, nullptr},
        {nullptr, "Keep the password in the keyring", FChoice ? FChoice->KeepBox() : nullptr,
         FChoice ? FChoice->KeepBox() : nullptr, FChoice ? FChoice->KeyringNote() : nullptr},
        {"&Encryption:", "Encryption", FEncryption, FEncryption, FSocketNote},
        {"C&A certificate:", "CA certificate", FFiles[fCa].Edit, CaRow, nullptr},
        {"Client ce&rtificate:", "Client certificate", FFiles[fCert].Edit, CertRow, nullptr},
        {"Client &key:", "Client key", FFiles[fKey].Edit, KeyRow, nullptr},
        {"&SSH host:", "SSH host", FSshHost, FSshHost, FSshNote},
        {"SSH key &file:", "SSH key file", FFiles[fSshKey].Edit, SshKeyRow, nullptr},
        {nullptr, "Remember this server", FChoice ? FChoice->RememberBox() : nullptr,
         FChoice ? FChoice->RememberRow() : nullptr, nullptr},
    };
    for (const auto& Row : Rows) {
        if (!Row.Field)
            continue;
        Row.Field->setAccessibleName(QString::fromLatin1(Row.Name));
        // A row without a label is a check box that carries its own text; the empty string keeps
        // it in the field column.
        if (!Row.Label) {
            Fields->addRow(QString(), Row.Row);
        } else {
            auto* Label = new QLabel(QString::fromLatin1(Row.Label), this);
            // The buddy is set by hand because addRow with a plain string would choose the row's
            // widget, which for a file is only the container, and the label's shortcut has to
            // reach the field inside it.
            Label->setBuddy(Row.Field);
            Fields->addRow(Label, Row.Row);
        }
        // Row rowCount() is one past the last, so the note gets a row of its own. Without servers,
        // Host takes row 0, the count is 1, its note goes to row 1 and Port follows in row 2.
        if (Row.Note)
            Fields->setWidget(Fields->rowCount(), QFormLayout::FieldRole, Row.Note);
    }

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOk = Buttons->button(QDialogButtonBox::Ok);
    FOk->setDefault(true);
    Layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the first filling, so the single Update below settles the state. User,
    // password and encryption mode need no connection, since Update does not read them.
    connect(FPort, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(FHost, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(FSshHost, &QLineEdit::textChanged, this, [this] { Update(); });
    Update();

    FPassword->setFocus();
}

// Builds the field, button and note in one container and stores them in Field. The click handler
// keeps a reference to Field, so it must be an element of FFiles, which lives as long as the
// dialog, and not a temporary. What completes "Choose the ... file".
QWidget* TLoginDialog::NewFileRow(TFileField& Field, const QString& What)
{
    auto* Row = new QWidget(this);
    auto* Line = new QHBoxLayout(Row);
    Line->setContentsMargins(0, 0, 0, 0);
    // Filters set by the caller beforehand are kept; NewSshKeyRow relies on this.
    if (Field.Filters.isEmpty())
        Field.Filters = {QStringLiteral("Certificates and keys (*.pem *.crt *.cer *.key)"),
                         QStringLiteral("All files (*)")};
    Field.Edit = new QLineEdit(Row);
    Field.Browse = new QToolButton(Row);
    Field.Browse->setText(QStringLiteral("Browse\u2026"));
    Field.Browse->setAccessibleName(QStringLiteral("Choose the ") + What + QStringLiteral(" file"));
    Field.Missing = NewNote(QStringLiteral("No such file"), Row);
    Line->addWidget(Field.Edit, 1);
    Line->addWidget(Field.Browse);
    Line->addWidget(Field.Missing);
    connect(Field.Edit, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(Field.Browse, &QToolButton::clicked, this, [this, &Field, What] { Browse(Field, What); });
    return Row;
}

// An SSH key has no usual extension; its chooser starts in ~/.ssh.
QWidget* TLoginDialog::NewSshKeyRow()
{
    TFileField& Field = FFiles[fSshKey];
    Field.Filters = {QStringLiteral("All files (*)")};
    Field.ForEncryption = false;
    return NewFileRow(Field, QStringLiteral("SSH key"));
}

// Opens a file chooser at the file named, or in its folder; the file chosen
// replaces the field's text.
void TLoginDialog::Browse(TFileField& Field, const QString& What)
{
    // For "/etc/ssl/ca.pem" this gives "/etc/ssl". With an empty field, an encryption file leaves
    // the starting folder to Qt.
    const QString Start = !Field.Edit->text().isEmpty() ? QFileInfo(Field.Edit->text()).path()
                          : Field.ForEncryption      ? QString()
                                                     : QDir::homePath() + QStringLiteral("/.ssh");
    QFileDialog Chooser(this, QStringLiteral("Choose the ") + What + QStringLiteral(" file"), Start);
    Chooser.setFileMode(QFileDialog::ExistingFile);
    Chooser.setNameFilters(Field.Filters);
    if (!Field.Edit->text().isEmpty())
        Chooser.selectFile(Field.Edit->text());
    // Setting the text emits textChanged, so Update checks the new file without being called here.
    // Cancel leaves the field as it was.
    if (Chooser.exec() == QDialog::Accepted && !Chooser.selectedFiles().isEmpty())
        Field.Edit->setText(Chooser.selectedFiles().constFirst());
}

void TLoginDialog::Show(const TLoginDetails& Details)
{
    // The bytes are replaced before any text, because setText runs handlers that call FieldBytes
    // at once; with the old bytes still in place, they would take the new text for an edit.
    FShownHost = Details.Host;
    FShownUser = Details.User;
    FShownPassword = Details.Password;
    FShownEncryption = Details.Encryption;
    FShownSocket = Details.Socket;
    FShownSshHost = Details.SshHost;
    FHost->setText(DisplayText(Details.Host));
    FPort->setText(QString::number(Details.Port));
    FUser->setText(DisplayText(Details.User));
    FPassword->setText(DisplayText(Details.Password));
    // For a mode not in the list findData gives -1, which clears the selection; Store then finds
    // no valid data and returns FShownEncryption.
    FEncryption->setCurrentIndex(FEncryption->findData(int(Details.Encryption)));
    FSshHost->setText(DisplayText(Details.SshHost));
    // The order must be that of TFile: CA, certificate, key, SSH key. The assertion below checks
    // only the number of entries, not their order.
    const String* Files[] = {&Details.SslCA, &Details.SslCert, &Details.SslKey, &Details.SshKeyFile};
    static_assert(std::size(Files) == std::tuple_size_v<decltype(FFiles)>);
    for (std::size_t I = 0; I < FFiles.size(); ++I) {
        FFiles[I].Shown = *Files[I];
        FFiles[I].Edit->setText(DisplayText(*Files[I]));
    }
}

std::uint32_t TLoginDialog::Port() const
{
    bool IsNumber = false;
    const uint Value = FPort->text().toUInt(&IsNumber);
    // An empty field fails to parse, and 0 and 70000 parse but fall outside the range, so all
    // three give 0; "00022" gives 22.
    return IsNumber && Value >= 1 && Value <= 65535 ? Value : 0;
}

// TServerChoice also calls this while the person is typing, to suggest a name and compare servers,
// so it must change nothing in the dialog, and the port it writes can be 0.
void TLoginDialog::Store(TLoginDetails& Details) const
{
    Details.Host = FieldBytes(*FHost, FShownHost);
    Details.Port = Port();
    Details.User = FieldBytes(*FUser, FShownUser);
    Details.Password = FieldBytes(*FPassword, FShownPassword);
    const QVariant Mode = FEncryption->currentData();
    Details.Encryption = Mode.isValid() ? static_cast<TMySQLEncryption>(Mode.toInt()) : FShownEncryption;
    Details.SslCA = FieldBytes(*FFiles[fCa].Edit, FFiles[fCa].Shown);
    Details.SslCert = FieldBytes(*FFiles[fCert].Edit, FFiles[fCert].Shown);
    Details.SslKey = FieldBytes(*FFiles[fKey].Edit, FFiles[fKey].Shown);
    // Choosing a remembered server calls Show, which replaces FShownSocket, so this is the socket
    // of the details shown last.
    Details.Socket = FShownSocket;
    Details.SshHost = FieldBytes(*FSshHost, FShownSshHost);
    Details.SshKeyFile = FieldBytes(*FFiles[fSshKey].Edit, FFiles[fSshKey].Shown);
}

// Through an SSH host even "localhost" is reached over TCP, from there.
bool TLoginDialog::OverSocket() const
{
    return IsLocalSocketHost(FieldBytes(*FHost, FShownHost)) && FSshHost->text().isEmpty();
}

// OK needs a port, and every file named where the files are used.
void TLoginDialog::Update()
{
    if (!FOk)
        return;
    const bool Encrypting = !OverSocket();
    FEncryption->setEnabled(Encrypting);
    FSocketNote->setVisible(!Encrypting);
    bool FilesFound = true;
    // The loop has no early exit, as every row's note must be refreshed even after one missing
    // file is found.
    for (TFileField& Field : FFiles) {
        // The SSH key's row is disabled as a whole where there is no ssh.
        const bool Used = Field.ForEncryption ? Encrypting : FSshHost->isEnabled();
        if (Field.ForEncryption) {
            Field.Edit->setEnabled(Encrypting);
            Field.Browse->setEnabled(Encrypting);
        }
        const String File = FieldBytes(*Field.Edit, Field.Shown);
        // A file that is not used never blocks OK: with host "localhost" and no SSH host, a CA
        // path that does not exist shows no note. The file system is asked only for a used,
        // non-empty name, but again on each change that runs Update.
        const bool Missing = Used && !File.empty() && !FileExists(File);
        Field.Missing->setVisible(Missing);
        FilesFound = FilesFound && !Missing;
    }
    FOk->setEnabled(Port() != 0 && FilesFound);
}

bool ShowLoginDialog(QWidget* Parent, TLoginDetails& Details, TServers* Servers)
{
    // A dialog with a parent is centred on it when shown.
    TLoginDialog Dialog(Details, Parent, Servers);
    // Details is written only after this point, so Cancel leaves the caller's values untouched.
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    // Store must come first, since Accepted works from the final details, password included, to
    // remember the server and update the keyring. It also reads the dialog's widgets, so the
    // dialog must still exist.
    Dialog.Store(Details);
    if (Dialog.Choice())
        Dialog.Choice()->Accepted(Details);
    return true;
}
