// The login dialog shown before each attempt to connect: host, port, user
// and password, pre-filled from the connection's settings.
#pragma once

#include "connection/MySQLConnection.h"
#include "platform/Classes.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// What the login dialog shows and gives back.
struct TLoginDetails {
    String Host;
    std::uint32_t Port = 0;
    String User;
    String Password;                // starts empty; written on OK
    bool LastAttemptFailed = false; // shown as one line above the fields
    TMySQLEncryption Encryption = meOff;
    // Initialised here so that the details can be given by their first
    // fields alone.
    String CaFile{};                // empty: the system's trusted authorities
    String CertFile{};
    String KeyFile{};
    String FailureReason{};         // shown under that line; bytes, any

    friend bool operator==(const TLoginDetails&, const TLoginDetails&) = default;
};

// Returns false on Cancel, leaving Details as they came.
using TLoginPrompt = std::function<bool(TLoginDetails& Details)>;

// A modal dialog over its parent. OK is enabled only while the port is a
// number from 1 to 65535; Enter presses OK, Escape cancels. Host and user
// are bytes: a field left as it was shown gives back the bytes it came with,
// even where they are not UTF-8; an edited field gives its text as UTF-8.
class TLoginDialog : public QDialog {
public:
    TLoginDialog(const TLoginDetails& Details, QWidget* Parent);

    // The port typed, or 0 while it is not a number from 1 to 65535.
    std::uint32_t Port() const;
    // Writes the fields into Details; LastAttemptFailed is left as it is.
    void Store(TLoginDetails& Details) const;

    QLineEdit* HostEdit() const { return FHost; }
    QLineEdit* PortEdit() const { return FPort; }
    QLineEdit* UserEdit() const { return FUser; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    QPushButton* OkButton() const { return FOk; }
    QLabel* FailedLine() const { return FFailed; }

private:
    void UpdateOk();

    String FShownHost; // the bytes Host and User came with
    String FShownUser;
    QLabel* FFailed;
    QLineEdit* FHost;
    QLineEdit* FPort;
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QPushButton* FOk;
};

// Shows the dialog modally, parented to and centred on Parent (the
// window); on OK writes the fields into Details and returns true.
bool ShowLoginDialog(QWidget* Parent, TLoginDetails& Details);
