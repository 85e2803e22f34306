#include "app/login/Keyring.h"

#include <qt6keychain/keychain.h>

#include <utility>

namespace {

// The service under which every password of the program is kept.
const QString kService = QStringLiteral("catalogue-browser");

QString Key(const String& Server)
{
    return QString::fromUtf8(Server.data(), static_cast<qsizetype>(Server.size()));
}

TKeyringAnswer AnswerOf(const QKeychain::Job& Job)
{
    TKeyringAnswer Answer;
    switch (Job.error()) {
    case QKeychain::NoError:
        Answer.Available = true;
        Answer.Found = true;
        return Answer;
    case QKeychain::EntryNotFound:
        Answer.Available = true;
        return Answer;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        Answer.Available = true;
        Answer.Reason = Job.errorString();
        return Answer;
    default:
        Answer.Reason = QStringLiteral("No keyring answers: %1").arg(Job.errorString());
        return Answer;
    }
}

// Starts Job; Done gets its answer on Context's thread while Context lives
// (with no context, while the keyring lives). The job has no parent and
// deletes itself once it has ended: the Secret Service's answer reaches the
// job itself, so it must never go before that answer.
void Run(TKeyring& Keyring, QKeychain::Job* Job, QObject* Context, TKeyring::TDone Done,
         std::function<void(QKeychain::Job&, TKeyringAnswer&)> Fill = {})
{
    Job->setAutoDelete(true);
    Job->setInsecureFallback(false); // a password goes to the keyring or nowhere
    QObject::connect(Job, &QKeychain::Job::finished, Context ? Context : &Keyring,
                     [Done = std::move(Done), Fill = std::move(Fill)](QKeychain::Job* Ended) {
                         TKeyringAnswer Answer = AnswerOf(*Ended);
                         if (Answer.Found && Fill)
                             Fill(*Ended, Answer);
                         if (Done)
                             Done(Answer);
                     });
    Job->start();
}

} // namespace

TKeyring::TKeyring(QObject* Parent) : QObject(Parent)
{
}

bool TKeyring::Built()
{
    return true;
}

void TKeyring::Read(const String& Server, QObject* Context, TDone Done)
{
    auto* Job = new QKeychain::ReadPasswordJob(kService);
    Job->setKey(Key(Server));
    Run(*this, Job, Context, std::move(Done), [](QKeychain::Job& Ended, TKeyringAnswer& Answer) {
        const QByteArray Password = static_cast<QKeychain::ReadPasswordJob&>(Ended).binaryData();
        Answer.Password.assign(Password.constData(), static_cast<std::size_t>(Password.size()));
    });
}

void TKeyring::Store(const String& Server, const String& Password, QObject* Context, TDone Done)
{
    auto* Job = new QKeychain::WritePasswordJob(kService);
    Job->setKey(Key(Server));
    Job->setBinaryData(QByteArray(Password.data(), static_cast<qsizetype>(Password.size())));
    Run(*this, Job, Context, std::move(Done));
}

void TKeyring::Remove(const String& Server, QObject* Context, TDone Done)
{
    auto* Job = new QKeychain::DeletePasswordJob(kService);
    Job->setKey(Key(Server));
    Run(*this, Job, Context, std::move(Done));
}
