#include "app/login/ServerChoice.h"
#include "app/login/LoginDialog.h"
#include "app/startup/LoginFields.h"

#include "platform/controls/DisplayText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

String Bytes(const QString& Text)
{
    const QByteArray Utf8 = Text.toUtf8();
    return String(Utf8.constData(), static_cast<std::size_t>(Utf8.size()));
}

QLabel* NewLine(QWidget* Parent)
{
    auto* Line = new QLabel(Parent);
    Line->setTextFormat(Qt::PlainText);
    Line->setWordWrap(true);
    return Line;
}

} // namespace

bool SameServer(const TLoginDetails& A, const TLoginDetails& B)
{
    bool Same = true;
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (Field.NamesServer() && Slots.Details)
            Same = Same && A.*Slots.Details == B.*Slots.Details;
    });
    return Same;
}

TServers::TServers(QString File) : FStore(std::move(File))
{
}

void TServers::Load()
{
    if (std::exchange(FLoaded, true))
        return;
    FStore.Load();
}

TServerStore& TServers::Store()
{
    Load();
    return FStore;
}

std::vector<TServerOffer> TServers::Offers()
{
    Load();
    AskLazyOffers();
    std::vector<TServerOffer> Offers;
    for (const TRememberedServer& Server : FStore.Servers())
        Offers.push_back({Server.Name, Server.Details, true});
    Offers.insert(Offers.end(), FOthers.begin(), FOthers.end());
    return Offers;
}

void TServers::AddOffer(const String& Label, const TLoginDetails& Details)
{
    FOthers.push_back({Label, Details, false});
}

const TRememberedServer* TServers::Find(const String& Name)
{
    return Store().Find(Name);
}

void TServers::AddOffer(const String& Label, TLazyDetails Details, bool NoneUsed)
{
    FLazyOffers.push_back({Label, std::move(Details), NoneUsed});
}

void TServers::AskLazyOffers()
{
    for (TLazyOffer& Offer : std::exchange(FLazyOffers, {})) {
        const std::optional<TLoginDetails> Details = Offer.Details();
        if (!Details)
            continue;
        AddOffer(Offer.Label, *Details);
        if (Offer.NoneUsed && !FChosen && Store().LastUsed().empty())
            Choose(Offer.Label);
    }
}

void TServers::Choose(const String& Name, bool Fill)
{
    FChosen = Name;
    FFill = Fill && !Name.empty();
}

String TServers::Chosen()
{
    AskLazyOffers();
    if (!FChosen)
        Choose(Store().LastUsed());
    return *FChosen;
}

bool TServers::FillFromChosen()
{
    Chosen();
    return FFill;
}

void TServers::Accepted(const String& Name, bool Remembered)
{
    FChosen = Name;
    FFill = false;
    FLoginTo = Remembered ? Name : String();
}

bool TServers::Forget(const String& Name)
{
    if (!Store().Forget(Name))
        return false;
    FKeyring.Remove(Name);
    if (FLoginTo == Name)
        FLoginTo.clear();
    if (FChosen == Name)
        FChosen = String();
    return true;
}

void TServers::LoggedIn()
{
    if (!FLoginTo.empty())
        Store().LoggedIn(FLoginTo);
}

TServerChoice::TServerChoice(TLoginDialog& Dialog, TServers& Servers)
    : QObject(&Dialog), FDialog(Dialog), FServers(Servers), FOffers(Servers.Offers())
{
    FServerRow = new QWidget(&Dialog);
    auto* Line = new QHBoxLayout(FServerRow);
    Line->setContentsMargins(0, 0, 0, 0);
    FBox = new QComboBox(FServerRow);
    FBox->addItem(QStringLiteral("New server"), -1);
    for (std::size_t I = 0; I < FOffers.size(); ++I)
        FBox->addItem(DisplayText(FOffers[I].Name), static_cast<int>(I));
    FForget = new QPushButton(QStringLiteral("&Forget"), FServerRow);
    FForget->setAccessibleName(QStringLiteral("Forget this server"));
    Line->addWidget(FBox, 1);
    Line->addWidget(FForget);
    FProblem = NewLine(&Dialog);

    FKeep = new QCheckBox(QStringLiteral("&Keep the password in the keyring"), &Dialog);
    FKeyringNote = NewLine(&Dialog);

    FRememberRow = new QWidget(&Dialog);
    auto* RememberLine = new QHBoxLayout(FRememberRow);
    RememberLine->setContentsMargins(0, 0, 0, 0);
    FRemember = new QCheckBox(QStringLiteral("Re&member this server as"), FRememberRow);
    FName = new QLineEdit(FRememberRow);
    FName->setAccessibleName(QStringLiteral("Name of the server"));
    RememberLine->addWidget(FRemember);
    RememberLine->addWidget(FName, 1);

    ShowProblem(Servers.Store().Problem());
    const String Chosen = Servers.Chosen();
    const auto At = std::find_if(FOffers.begin(), FOffers.end(),
                                 [&Chosen](const TServerOffer& Offer) { return Offer.Name == Chosen; });
    FBox->setCurrentIndex(At == FOffers.end() ? 0 : 1 + static_cast<int>(At - FOffers.begin()));
    OfferChosen(At != FOffers.end() && Servers.FillFromChosen());

    connect(FBox, &QComboBox::currentIndexChanged, this, [this] { OfferChosen(true); });
    connect(FForget, &QPushButton::clicked, this, [this] { Forget(); });
    connect(FRemember, &QCheckBox::toggled, this, [this] { RememberToggled(); });
    connect(FName, &QLineEdit::textEdited, this, [this] { FNameEdited = true; });
    for (QLineEdit* Field : {Dialog.HostEdit(), Dialog.PortEdit(), Dialog.UserEdit()})
        connect(Field, &QLineEdit::textChanged, this, [this] { SuggestName(); });
    for (QLineEdit* Field : {Dialog.HostEdit(), Dialog.PortEdit(), Dialog.UserEdit(), Dialog.SshHostEdit()})
        connect(Field, &QLineEdit::textChanged, this, [this] { OfferKeptPassword(); });
    connect(Dialog.PasswordEdit(), &QLineEdit::textEdited, this, [this] { FFilled = false; });
}

const TServerOffer* TServerChoice::Offered() const
{
    const int Index = FBox->currentData().toInt();
    return Index >= 0 && Index < static_cast<int>(FOffers.size()) ? &FOffers[static_cast<std::size_t>(Index)] : nullptr;
}

// The offer shown in the box is chosen: with Fill its details go into the
// fields; a remembered server's name goes into the name, and the keyring is
// asked for its password.
void TServerChoice::OfferChosen(bool Fill)
{
    const TServerOffer* Offer = Offered();
    // The password kept for the server shown before goes first, out of the
    // field too: the fields may come to name another server.
    if (std::exchange(FFilled, false))
        FDialog.PasswordEdit()->clear();
    FKept.reset();
    if (Offer && Fill)
        FDialog.Show(Offer->Details);
    FNameEdited = false;
    FName->setText(Offer && Offer->Remembered ? DisplayText(Offer->Name) : QString());
    SuggestName();
    FKeep->setChecked(false);
    FAnswered = ++FAsked; // an answer for the server shown before goes nowhere
    if (Offer && Offer->Remembered)
        AskKeyring(Offer->Name);
    else if (FRemember->isChecked())
        AskKeyring({});
    Update();
}

// Unless the person typed a name, a new server is named user@host:port.
void TServerChoice::SuggestName()
{
    const TServerOffer* Offer = Offered();
    if (FNameEdited || (Offer && Offer->Remembered))
        return;
    TLoginDetails Shown;
    FDialog.Store(Shown);
    FName->setText(DisplayText(TServerStore::DefaultName(Shown)));
}

// Asks for the password kept for Server; any read also tells whether a
// keyring answers, which is all that is asked for a server still to be
// remembered (no name). Nothing is asked until a box can use the answer.
void TServerChoice::AskKeyring(const String& Server)
{
    const unsigned Asked = ++FAsked;
    Update();
    FServers.Keyring().Read(Server, this, [this, Asked](const TKeyringAnswer& Answer) {
        if (Asked != FAsked)
            return;
        FAnswered = Asked;
        KeyringAnswered(Answer);
    });
}

void TServerChoice::KeyringAnswered(const TKeyringAnswer& Answer)
{
    FKeyringKnown = true;
    FKeyringUsable = Answer.Available;
    FKeyringReason = Answer.Reason;
    FKept = Answer.Found ? std::optional<String>(Answer.Password) : std::nullopt;
    FKeep->setChecked(Answer.Found);
    OfferKeptPassword();
}

// Whether the fields name the very server the kept password is for: the
// remembered server chosen, its user, host, port, socket and SSH host.
bool TServerChoice::KeptPasswordFits() const
{
    const TServerOffer* Offer = Offered();
    if (!FKept || !Offer || !Offer->Remembered)
        return false;
    TLoginDetails Shown;
    FDialog.Store(Shown);
    return SameServer(Shown, Offer->Details);
}

// The kept password fills an empty password field while the fields name its
// server, and is taken back once they name another; one the person has
// typed stays.
void TServerChoice::OfferKeptPassword()
{
    QLineEdit& Password = *FDialog.PasswordEdit();
    const bool Fits = KeptPasswordFits();
    if (Fits && !FFilled && Password.text().isEmpty()) {
        Password.setText(DisplayText(*FKept));
        FFilled = true;
    } else if (!Fits && FFilled) {
        Password.clear();
        FFilled = false;
    }
    Update(Fits);
}

void TServerChoice::RememberToggled()
{
    const TServerOffer* Offer = Offered();
    if (FRemember->isChecked() && !FKeyringKnown && KeyringAnswered() && !(Offer && Offer->Remembered))
        AskKeyring({});
    Update();
}

void TServerChoice::Update()
{
    Update(KeptPasswordFits());
}

// Fits: KeptPasswordFits(), which reads every field of the dialog, as the
// caller has it already.
void TServerChoice::Update(bool Fits)
{
    const TServerOffer* Offer = Offered();
    const bool Remembered = Offer && Offer->Remembered;
    FForget->setEnabled(Remembered);
    // A password is kept only for the server the fields name: the one
    // chosen while they are still its, or the one about to be remembered.
    const bool Elsewhere = FKept.has_value() && Remembered && !Fits;
    FKeep->setEnabled(FKeyringKnown && FKeyringUsable &&
                      ((Remembered && !Elsewhere) || FRemember->isChecked()));
    const QString Note =
        !KeyringAnswered() ? QStringLiteral("Asking the keyring\u2026")
        : Elsewhere        ? QStringLiteral("The kept password is for %1\u2019s server; type the password for this one.")
                                 .arg(DisplayText(Offer->Name))
                           : FKeyringReason;
    FKeyringNote->setText(Note);
    FKeyringNote->setVisible(!Note.isEmpty());
    FKeep->setAccessibleDescription(Note);
}

void TServerChoice::ShowProblem(const QString& Problem)
{
    FProblem->setText(Problem);
    FProblem->setVisible(!Problem.isEmpty());
}

// Removes the server shown from the file and its password from the
// keyring; the fields stay as they are, now for a new server.
void TServerChoice::Forget()
{
    const TServerOffer* Offer = Offered();
    if (!Offer || !Offer->Remembered)
        return;
    if (!FServers.Forget(Offer->Name))
        return ShowProblem(FServers.Store().Problem());
    ShowProblem({});
    const int Index = FBox->currentIndex();
    FBox->setCurrentIndex(0); // New server, without filling the fields
    FBox->removeItem(Index);
    FOffers.erase(FOffers.begin() + (Index - 1));
    for (int Item = 1; Item < FBox->count(); ++Item)
        FBox->setItemData(Item, Item - 1);
}

// The keyring's entry for a server is touched only when it is the server
// of the fields: the one chosen with its details unchanged, or the one just
// remembered with them. A name remembered again with another server's
// details loses the old server's password in the same step.
void TServerChoice::Accepted(const TLoginDetails& Details)
{
    const TServerOffer* Offer = Offered();
    String Server = Offer && Offer->Remembered ? Offer->Name : String();
    bool ForIt = Offer && Offer->Remembered && SameServer(Offer->Details, Details);
    bool Replaced = false; // the name now stands for another server
    if (FRemember->isChecked()) {
        String Name = Bytes(FName->text().trimmed());
        if (Name.empty())
            Name = TServerStore::DefaultName(Details);
        const TRememberedServer* Before = FServers.Store().Find(Name);
        const bool Other = Before && !SameServer(Before->Details, Details);
        if (FServers.Store().Remember(Name, Details)) {
            ForIt = true;
            Replaced = Other;
            Server = std::move(Name);
        }
    }
    FServers.Accepted(Server, !Server.empty());
    if (Server.empty() || !ForIt)
        return;
    if (FKeep->isEnabled() && FKeep->isChecked() && !Details.Password.empty())
        return KeepPassword(Server, Details.Password, Replaced);
    const bool KeptForIt = FKeep->isEnabled() && FKept.has_value() && Offer && Offer->Name == Server;
    if (Replaced || KeptForIt)
        FServers.Keyring().Remove(Server);
}

// Keeps Password for Server. Where the name stood for another server, a
// password that could not be kept takes the old one with it.
void TServerChoice::KeepPassword(const String& Server, const String& Password, bool Replaced)
{
    TKeyring& Keyring = FServers.Keyring();
    if (!Replaced)
        return Keyring.Store(Server, Password);
    Keyring.Store(Server, Password, nullptr, [&Keyring, Server](const TKeyringAnswer& Answer) {
        if (!Answer.Found)
            Keyring.Remove(Server);
    });
}
