// The servers the login dialog offers and remembers. TServers, owned by the
// window, holds the remembered servers, other servers offered beside them,
// which one the next dialog opens with, and the keyring. TServerChoice is
// the dialog's part of it: the "Server" row at the top ("New server", the
// remembered servers, the others) with "Forget", "Keep the password in the
// keyring" under the password, and "Remember this server" with its name.
#pragma once

#include "app/login/Keyring.h"
#include "app/login/ServerStore.h"
#include "app/startup/LoginDetails.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class TLoginDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A server the dialog offers: a remembered one (its name), or one from
// elsewhere, shown by its label (e.g. "From option files"). The details of
// one from elsewhere may hold a password; it fills the dialog's field and
// is never written anywhere.
struct TServerOffer {
    String Name;
    TLoginDetails Details;
    bool Remembered = false;
};

// Whether A and B reach the same server as the same user: alike in each
// login field that names the server (user, host, port, socket and SSH
// host). A kept password belongs to these, not to the name it is kept under.
bool SameServer(const TLoginDetails& A, const TLoginDetails& B);

class TServers {
public:
    explicit TServers(QString File = TServerStore::DefaultFile());
    TServers(const TServers&) = delete;
    TServers& operator=(const TServers&) = delete;

    // What the dialog lists after "New server": the remembered servers in
    // their order, then the offers added. The file is read on first use.
    std::vector<TServerOffer> Offers();
    // Offers Details under Label after the remembered servers.
    void AddOffer(const String& Label, const TLoginDetails& Details);
    // Offers what Details gives under Label, asked for when the dialog
    // first lists its servers (none: no offer). With NoneUsed, the first
    // dialog opens on it when no server was last used and none was chosen.
    using TLazyDetails = std::function<std::optional<TLoginDetails>()>;
    void AddOffer(const String& Label, TLazyDetails Details, bool NoneUsed);
    // The server remembered under Name, or null; reads the file on first use.
    const TRememberedServer* Find(const String& Name);
    // The next dialog opens with the server offered under Name, its fields
    // filled from it; an empty name opens it on "New server" with the
    // details it is given. Unless this is called, the first dialog of the
    // run opens with the server last logged in to. Without Fill, the
    // dialog shows Name chosen but keeps the details it is given.
    void Choose(const String& Name, bool Fill = true);
    // The name of the offer the next dialog opens with ("" for New
    // server), and whether the dialog's fields are filled from it.
    String Chosen();
    bool FillFromChosen();

    // The dialog was answered with OK on the offer Name ("" for New server;
    // Remembered whether it is a remembered server): later dialogs open on
    // it, with the details as accepted.
    void Accepted(const String& Name, bool Remembered);
    // A login with the details last accepted has succeeded: a remembered
    // server becomes the one last used.
    void LoggedIn();
    // The remembered server of the details last accepted; empty for none.
    const String& AcceptedServer() const { return FLoginTo; }
    // Forgets the remembered server Name and the password kept for it; false
    // with the store's problem when it could not.
    bool Forget(const String& Name);

    TServerStore& Store();
    TKeyring& Keyring() { return FKeyring; }

private:
    void Load();

    TServerStore FStore;
    bool FLoaded = false;
    std::vector<TServerOffer> FOthers;
    struct TLazyOffer {
        String Label;
        TLazyDetails Details;
        bool NoneUsed = false;
    };
    std::vector<TLazyOffer> FLazyOffers; // asked once, on first use
    void AskLazyOffers();
    std::optional<String> FChosen; // unset: the last used, once loaded
    bool FFill = true;
    String FLoginTo; // the remembered server of the details last accepted
    TKeyring FKeyring;
};

class TServerChoice : public QObject {
public:
    // Dialog's fields are filled through its Show and read through its
    // Store; the widgets go into its rows.
    TServerChoice(TLoginDialog& Dialog, TServers& Servers);

    QComboBox* ServerBox() const { return FBox; }
    QWidget* ServerRow() const { return FServerRow; }
    QPushButton* ForgetButton() const { return FForget; }
    QLabel* ProblemNote() const { return FProblem; }
    QCheckBox* KeepBox() const { return FKeep; }
    QLabel* KeyringNote() const { return FKeyringNote; }
    QCheckBox* RememberBox() const { return FRemember; }
    QLineEdit* NameEdit() const { return FName; }
    QWidget* RememberRow() const { return FRememberRow; }
    // False while the keyring has not yet answered for the server shown.
    bool KeyringAnswered() const { return FAnswered == FAsked; }

    // OK was pressed and the fields are in Details: remembers the server if
    // asked, keeps or removes its password, and tells the servers.
    void Accepted(const TLoginDetails& Details);

private:
    const TServerOffer* Offered() const;
    void OfferChosen(bool Fill);
    void Forget();
    void AskKeyring(const String& Server);
    void KeyringAnswered(const TKeyringAnswer& Answer);
    bool KeptPasswordFits() const;
    void OfferKeptPassword();
    void KeepPassword(const String& Server, const String& Password, bool Replaced);
    void RememberToggled();
    void Update();
    void Update(bool Fits);
    void SuggestName();
    void ShowProblem(const QString& Problem);

    TLoginDialog& FDialog;
    TServers& FServers;
    std::vector<TServerOffer> FOffers;
    QComboBox* FBox;
    QWidget* FServerRow;
    QPushButton* FForget;
    QLabel* FProblem;
    QCheckBox* FKeep;
    QLabel* FKeyringNote;
    QCheckBox* FRemember;
    QLineEdit* FName;
    QWidget* FRememberRow;
    bool FNameEdited = false;   // the person typed a name: it is kept
    // What the keyring's last answer said of it.
    bool FKeyringKnown = false;
    bool FKeyringUsable = false;
    QString FKeyringReason;
    std::optional<String> FKept; // the password the keyring holds for the chosen server
    bool FFilled = false;       // the password field holds it, not one typed
    unsigned FAsked = 0;        // counts the keyring reads; only the last one's answer counts
    unsigned FAnswered = 0;     // the last read answered
};
