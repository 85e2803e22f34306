// Program entry: the command line, then one window, until it is closed.
#include "app/login/ServerChoice.h"
#include "app/startup/CommandLine.h"
#include "app/startup/OptionFiles.h"
#include "app/window/Unit1.h"
#include "platform/controls/Application.h"
#include "platform/controls/StandardControls.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// The dialog's server that the option files give.
const String kFromOptionFiles = "From option files";

// A remembered server's login details by name; read from the file before
// the window exists, so that a name that is not there ends the program.
std::optional<TLoginDetails> FindRememberedServer(const String& Name)
{
    TServerStore Store;
    Store.Load();
    const TRememberedServer* Server = Store.Find(Name);
    return Server ? std::optional(Server->Details) : std::nullopt;
}

// What the dialog's choice starts with: a remembered server named on the
// command line (its fields as the command line fills them), "New server"
// for any other server named there, else the server last used; and the
// option files' server, which the first dialog opens on when no server was
// last used. Option files are read only when the dialog opens, with Read.
void OfferServers(TForm1& Window, const TCommandLine& Options, const TLoginSources& Sources,
                  const TOptionFilesReader& Read)
{
    TServers& Servers = Window.Servers();
    if (!Options.ServerName.empty())
        Servers.Choose(Options.ServerName, /*Fill=*/false);
    else if (Options.NamesServer)
        Servers.Choose({});
    if (!Sources.Reads(TLoginSource::OptionFiles))
        return;
    // The same files as the first dialog's fields, so that the two share one reading.
    const std::vector<std::string> Files = Sources.OptionFiles;
    Servers.AddOffer(
        kFromOptionFiles,
        [Files, &Window, Read]() -> std::optional<TLoginDetails> {
            const TClientSettings Settings = Read(Files).Settings;
            if (Settings == TClientSettings{})
                return std::nullopt;
            // Over the window's own settings, as the fields were first filled.
            TLoginDetails Details = Window.NextLoginDetails();
            Settings.ApplyTo(Details);
            return Details;
        },
        /*NoneUsed=*/!Options.NamesServer);
}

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
    const TLoginSources Sources = LoginSourcesOf(Options, DefaultOptionFiles());
    std::optional<TLoginDetails> Remembered;
    if (Sources.Reads(TLoginSource::RememberedServer)) {
        Remembered = FindRememberedServer(Options.ServerName);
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
    // The first dialog's fields and its "From option files" offer read the files once between them.
    const auto Files = std::make_shared<TOptionFilesOnce>();
    const TOptionFilesReader ReadOnce = [Files](const std::vector<std::string>& Names) { return Files->Read(Names); };
    OfferServers(*Form1, Options, Sources, ReadOnce);
    Form1->StartWith(FirstLoginPrefill(Options, Remembered, DefaultOptionFiles(),
                                       *Form1->MySQLConnection1->ServerOption()->DirectConnection(), ReadOnce),
                     Options.NamesServer, Options.Database);
    Application->Run();
    // The window and its connection go now, while the client library is
    // still loaded; the library itself is unloaded after main returns.
    Application->Terminate();
    return 0;
}
