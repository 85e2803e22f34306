// The program's start and end, as main runs them, with the window pointed at
// the fixture client library: it lists the databases once and closes. The
// fixture's log file then shows the order of the close and the unload.
#include "WindowTestSupport.h"

#include <QTimer>

#include <filesystem>

int main()
{
    const std::filesystem::path Fixture = FIXTURE_CLIENT_LIBRARY;
    RegisterStandardControls();
    Application->Initialize();
    Application->CreateForm(Form1);
    UseLibrary(*Form1, Fixture);
    Form1->LoginPrompt = [](TLoginDetails&) { return true; };
    QTimer::singleShot(0, [] {
        Form1->Button1->Click();
        Form1->Close();
    });
    Application->Run();
    Application->Terminate();
    return 0;
}
