/*
 * Asks for a password in a modal Qt dialog labelled user@host:port, and returns whether it was
 * accepted.
 */
#include "app/PasswordPrompt.h"

#include <QInputDialog>
#include <QLineEdit>

bool AskPassword(const String& User, const String& Host, std::uint32_t Port, String& Password)
{
    const QString Login = QString::fromUtf8(User) + '@' + QString::fromUtf8(Host) + ':' + QString::number(Port);
    bool Accepted = false;
    const QString Text = QInputDialog::getText(nullptr, QStringLiteral("Password"),
                                               QStringLiteral("Password for %1:").arg(Login),
                                               QLineEdit::Password, QString(), &Accepted);
    // An empty text confirmed with OK counts as an answer too.
    if (Accepted)
        Password = Text.toStdString();
    return Accepted;
}
