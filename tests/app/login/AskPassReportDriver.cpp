// Linked into a build of the prompt program, its main unchanged. Once the
// prompt is open, this writes what it shows on standard output, one
// "what: value" line each (the window's title, the prompt, the application's
// style sheet), and cancels it.
#include "app/login/AskPass.h"

#include "tests/app/ReportDriver.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

namespace {

using report::Line;

void ReportPrompt()
{
    auto* Dialog = dynamic_cast<TAskPassDialog*>(QApplication::activeModalWidget());
    if (!Dialog || !Dialog->isVisible())
        return;
    Line("title", Dialog->windowTitle());
    Line("prompt", Dialog->PromptLabel()->text());
    Line("style sheet", qApp->styleSheet());
    std::fflush(stdout);
    Dialog->reject();
}

void Start()
{
    report::Watch(ReportPrompt);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
