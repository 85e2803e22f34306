/*
 * Finds the helper program that puts ssh's questions to the user and, inside that helper, shows
 * one question and returns the reply. RunAskPass waits for the dialog and calls WriteAnswer only
 * once it is accepted. A typed answer goes to standard output, while a confirmation is told by the
 * exit code alone.
 */
#include "app/login/AskPass.h"

#include "platform/controls/DisplayText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kProgramName = "catalogue-browser-askpass";

} // namespace

String AskPassProgram()
{
    // Qt needs the application object to exist for this.
    const QString Here = QCoreApplication::applicationDirPath();
    // The program's own folder wins over the configured one, which is taken relative to it.
    for (const QString& Folder : {Here, Here + QStringLiteral("/" CATALOGUE_ASKPASS_FOLDER)}) {
        const QFileInfo File(Folder + QStringLiteral("/") + QString::fromLatin1(kProgramName));
        if (File.isFile() && File.isExecutable())
            return File.absoluteFilePath().toStdString();
    }
    return {};
}

TAskPassDialog::TAskPassDialog(const QString& Prompt, bool Confirm, QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("SSH for the catalogue browser"));
    auto* Layout = new QVBoxLayout(this);
    // ssh's question may quote what a server sent: plain text only.
    FPrompt = new QLabel(Prompt, this);
    FPrompt->setTextFormat(Qt::PlainText);
    FPrompt->setWordWrap(true);
    Layout->addWidget(FPrompt);
    auto* Buttons = new QDialogButtonBox(Confirm ? QDialogButtonBox::Yes | QDialogButtonBox::No
                                                 : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         this);
    // For a confirmation FAnswer stays null, which WriteAnswer relies on.
    if (!Confirm) {
        FAnswer = new QLineEdit(this);
        FAnswer->setAccessibleName(Prompt);
        // The bracket is left open so that "(yes/no)" and "(yes/no/[fingerprint])" both match; any
        // other prompt hides what is typed.
        const bool Question = Prompt.contains(QStringLiteral("(yes/no"));
        FAnswer->setEchoMode(Question ? QLineEdit::Normal : QLineEdit::Password);
        Layout->addWidget(FAnswer);
        FAnswer->setFocus();
    }
    Layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TAskPassDialog::WriteAnswer(std::FILE* Out)
{
    // Nothing to write counts as success, so Yes ends in exit code 0.
    if (!FAnswer)
        return true;
    QByteArray Answer = FAnswer->text().toUtf8();
    FAnswer->clear();
    Answer.append('\n');
    // Flushing here brings out a failure that buffering would otherwise hide until exit.
    const bool Written = std::fwrite(Answer.constData(), 1, std::size_t(Answer.size()), Out) ==
                             std::size_t(Answer.size()) &&
                         std::fflush(Out) == 0;
    Answer.fill('\0');
    return Written;
}

int RunAskPass(int Argc, char** Argv)
{
    // Qt reads options of its own (-stylesheet=FILE, -platform, ...) from
    // the arguments it is given, and ssh's question may quote anybody's
    // words: Qt is given the program's name only, the question is read here.
    std::string Name = kProgramName;
    // QApplication keeps referring to these arguments, so Name, QtArgv and QtArgc must outlive it.
    char* QtArgv[] = {Name.data(), nullptr};
    int QtArgc = 1;
    QApplication Application(QtArgc, QtArgv);
    const QString Prompt = Argc > 1 ? QString::fromLocal8Bit(Argv[1]) : QStringLiteral("Passphrase:");
    // Any other value, or none, gives the answer field.
    TAskPassDialog Dialog(Prompt, qgetenv("SSH_ASKPASS_PROMPT") == "confirm");
    if (Dialog.exec() != QDialog::Accepted)
        return 1;
    return Dialog.WriteAnswer(stdout) ? 0 : 1;
}
