// The keyring of a build made without qtkeychain: every call answers that
// no keyring can be used, and why.
#include "app/login/Keyring.h"

#include <QTimer>

#include <utility>

namespace {

void Answer(QObject* Context, TKeyring& Keyring, TKeyring::TDone Done)
{
    if (!Done)
        return;
    QTimer::singleShot(0, Context ? Context : &Keyring, [Done = std::move(Done)] {
        TKeyringAnswer Answer;
        Answer.Reason = QStringLiteral("This build of the program has no keyring support (qtkeychain).");
        Done(Answer);
    });
}

} // namespace

TKeyring::TKeyring(QObject* Parent) : QObject(Parent)
{
}

bool TKeyring::Built()
{
    return false;
}

void TKeyring::Read(const String&, QObject* Context, TDone Done)
{
    Answer(Context, *this, std::move(Done));
}

void TKeyring::Store(const String&, const String&, QObject* Context, TDone Done)
{
    Answer(Context, *this, std::move(Done));
}

void TKeyring::Remove(const String&, QObject* Context, TDone Done)
{
    Answer(Context, *this, std::move(Done));
}
