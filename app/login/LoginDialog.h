// The login dialog shown before each attempt to connect: host, port, user
// and password, and how the connection is encrypted, pre-filled from the
// connection's settings.
#pragma once

#include "app/startup/LoginDetails.h"
#include "connection/MySQLConnection.h"
#include "platform/Classes.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TServerChoice;
class TServers;

// A modal dialog over its parent. OK is enabled only while the port is a
// number from 1 to 65535 and every certificate or key file named exists; Enter
// presses OK, Escape cancels. Host, user and the files are bytes: a field
// left as it was shown gives back the bytes it came with, even where they
// are not UTF-8; an edited field gives its text as UTF-8. With host
// "localhost" or no host (the local socket) the encryption fields are
// disabled, as the connection does not use them there; through an SSH host
// they apply, since the server is then reached over TCP. Where no ssh
// program is installed the SSH rows are disabled, with the reason below them.
class TLoginDialog : public QDialog {
public:
    enum TFile : std::uint8_t { fCa, fCert, fKey, fSshKey };

    // With Servers, the dialog offers the remembered servers and remembers
    // them (app/ServerChoice.h).
    TLoginDialog(const TLoginDetails& Details, QWidget* Parent, TServers* Servers = nullptr);

    // Fills every field from Details, the password too.
    void Show(const TLoginDetails& Details);

    // The port typed, or 0 while it is not a number from 1 to 65535.
    std::uint32_t Port() const;
    // Writes the fields into Details; LastAttemptFailed and FailureReason
    // are left as they are.
    void Store(TLoginDetails& Details) const;

    QLineEdit* HostEdit() const { return FHost; }
    QLineEdit* PortEdit() const { return FPort; }
    QLineEdit* UserEdit() const { return FUser; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    QComboBox* EncryptionBox() const { return FEncryption; }
    QLineEdit* FileEdit(TFile File) const { return FFiles[File].Edit; }
    QToolButton* BrowseButton(TFile File) const { return FFiles[File].Browse; }
    QLabel* MissingNote(TFile File) const { return FFiles[File].Missing; }
    QLabel* SocketNote() const { return FSocketNote; }
    QLineEdit* SshHostEdit() const { return FSshHost; }
    QLabel* SshNote() const { return FSshNote; }
    QPushButton* OkButton() const { return FOk; }
    QLabel* FailedLine() const { return FFailed; }
    QLabel* ReasonLine() const { return FReason; }
    // The servers offered, or null for a dialog without them.
    TServerChoice* Choice() const { return FChoice; }

private:
    // A file's field, its button that opens a file chooser and the note
    // shown beside it while the file named does not exist.
    struct TFileField {
        String Shown;
        QLineEdit* Edit = nullptr;
        QToolButton* Browse = nullptr;
        QLabel* Missing = nullptr;
        QStringList Filters; // the chooser's, first the one it starts with
        bool ForEncryption = true; // else for the SSH host
    };

    QWidget* NewFileRow(TFileField& Field, const QString& What);
    QWidget* NewSshKeyRow();
    void Browse(TFileField& Field, const QString& What);
    bool OverSocket() const;
    void Update();

    String FShownHost; // the bytes Host and User came with
    String FShownUser;
    String FShownPassword;
    TMySQLEncryption FShownEncryption; // given back while no item is chosen
    String FShownSshHost;
    // Given back as it came: no row shows it.
    String FShownSocket;
    QLabel* FFailed;
    QLabel* FReason;
    QLineEdit* FHost;
    QLineEdit* FPort;
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QComboBox* FEncryption;
    QLabel* FSocketNote;
    QLineEdit* FSshHost;
    QLabel* FSshNote;
    std::array<TFileField, 4> FFiles;
    QPushButton* FOk = nullptr; // made last: the fields are filled before
    TServerChoice* FChoice = nullptr;
};

// Shows the dialog modally, parented to and centred on Parent (the
// window), offering Servers where given; on OK writes the fields into
// Details and returns true.
bool ShowLoginDialog(QWidget* Parent, TLoginDetails& Details, TServers* Servers = nullptr);
