// Program entry: the command line, then one window, until it is closed.
#include "app/CommandLine.h"
#include "app/OptionFiles.h"
#include "app/Unit1.h"
#include "platform/controls/Application.h"
#include "platform/controls/StandardControls.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Finds a remembered server by name; none is remembered while it is empty.
const TFindRememberedServer FindRememberedServer;

QStringList ArgumentsOf(int Count, char** Values)
{
    QStringList Arguments;
    for (int I = 0; I < Count; ++I)
        Arguments << QString::fromLocal8Bit(Values[I]);
    return Arguments;
}

int Refuse(const std::string& Why)
{
    std::fprintf(stderr, "catalogue-browser: %s\n", Why.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const TCommandLineResult CommandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    switch (CommandLine.Action) {
    case TCommandLineAction::Help:
    case TCommandLineAction::Version:
        std::fputs(CommandLine.Text.c_str(), stdout);
        return 0;
    case TCommandLineAction::Refuse:
        return Refuse(CommandLine.Text);
    case TCommandLineAction::Run:
        break;
    }
    const TCommandLine& Options = CommandLine.Options;
    std::optional<TLoginDetails> Remembered;
    if (!Options.ServerName.empty()) {
        Remembered = FindRememberedServer ? FindRememberedServer(Options.ServerName) : std::nullopt;
        if (!Remembered)
            return Refuse("no remembered server " + Options.ServerName);
    }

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
    Form1->StartWith(FirstLoginPrefill(Options, Remembered, DefaultOptionFiles(),
                                       *Form1->MySQLConnection1->ServerOption()->DirectConnection()),
                     Options.NamesServer, Options.Database);
    Application->Run();
    // The window and its connection go now, while the client library is
    // still loaded; the library itself is unloaded after main returns.
    Application->Terminate();
    return 0;
}
