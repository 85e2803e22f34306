// Program entry: one window, until it is closed.
#include "app/Unit1.h"
#include "platform/controls/Application.h"
#include "platform/controls/StandardControls.h"

#include <QGuiApplication>

#include <cstdio>

int main()
{
    RegisterStandardControls();
    try {
        Application->Initialize();
        // A Wayland desktop matches the window to packaging/catalogue-browser.desktop by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("catalogue-browser"));
        Application->CreateForm(Form1);
    } catch (const EReadError& E) {
        // Only a damaged build can get here: the description is built in.
        std::fprintf(stderr, "catalogue-browser: the window's description: %s\n", E.what());
        return 1;
    }
    Application->Run();
    // The window and its connection go now, while the client library is
    // still loaded; the library itself is unloaded after main returns.
    Application->Terminate();
    return 0;
}
