// Linked into a build of the prompt program, its main unchanged. Once the
// prompt is open, this writes what it shows on standard output, one
// "what: value" line each (the window's title, the prompt, the application's
// style sheet), and cancels it.
#include "app/AskPass.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends a run that hangs, e.g. one whose prompt never opens.
constexpr int kGiveUpMs = 60000;

void Report(const char* What, const QString& Value)
{
    std::printf("%s: %s\n", What, Value.toUtf8().constData());
}

void ReportPrompt()
{
    auto* Dialog = dynamic_cast<TAskPassDialog*>(QApplication::activeModalWidget());
    if (!Dialog || !Dialog->isVisible())
        return;
    Report("title", Dialog->windowTitle());
    Report("prompt", Dialog->PromptLabel()->text());
    Report("style sheet", qApp->styleSheet());
    std::fflush(stdout);
    Dialog->reject();
}

void Start()
{
    auto* Watch = new QTimer(QCoreApplication::instance());
    QObject::connect(Watch, &QTimer::timeout, ReportPrompt);
    Watch->start(20);
    QTimer::singleShot(kGiveUpMs, [] {
        std::printf("gave up\n");
        std::fflush(stdout);
        std::_Exit(3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
