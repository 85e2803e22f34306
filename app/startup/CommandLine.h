// The program's command line, in the spelling of the server's own client:
//
//   catalogue-browser [OPTION]... [mysql://[USER@]HOST[:PORT][/DATABASE]]
//
// A password is never taken from it: other users can read a process's
// arguments.
#pragma once

#include "app/startup/ClientSettings.h"
#include "app/startup/OptionFiles.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    TClientSettings Settings;        // the address's, with the options' over them
    String Database;                 // the address's; empty: none
    String ServerName;               // --server; empty: none
    std::optional<std::string> DefaultsFile;
    bool NoDefaults = false;
    // Any option but --no-defaults, or an address: the login dialog opens
    // at once.
    bool NamesServer = false;
};

enum class TCommandLineAction : std::uint8_t { Run, Help, Version, Refuse };

struct TCommandLineResult {
    TCommandLineAction Action = TCommandLineAction::Run;
    TCommandLine Options;
    // Help and Version: what to print; Refuse: one line that says why,
    // without the program's name.
    std::string Text;
};

// Arguments[0] is the program. Later options win over earlier ones and
// over the address. --defaults-file must name a file that can be read.
TCommandLineResult ParseCommandLine(const QStringList& Arguments);

// mysql://[USER@]HOST[:PORT][/DATABASE] or mariadb://…, the scheme in any
// case; HOST may be [IPv6]; USER, HOST and DATABASE may be percent-encoded.
// False with the reason in Why.
bool ParseAddress(std::string_view Address, TClientSettings& Settings, String& Database, std::string& Why);

// Finds a remembered server's login details by name; none when no server
// has that name.
using TFindRememberedServer = std::function<std::optional<TLoginDetails>(const String& Name)>;

struct TFirstLogin {
    TLoginDetails Details;
    std::optional<std::uint32_t> ConnectTimeout;
    std::vector<std::string> Notes; // the option files'
};

// Where the first login's settings come from, each laid over the ones
// before it.
enum class TLoginSource : std::uint8_t {
    Window,           // the window's own settings
    RememberedServer, // the server --server names, in place of the window's
    OptionFiles,      // the settings of the option files read
    CommandLine,      // the options and the address
};

struct TLoginSources {
    std::vector<TLoginSource> Order;
    std::vector<std::string> OptionFiles; // the files read where Order holds OptionFiles

    bool Reads(TLoginSource Source) const;
};

// The one rule of what a run reads: --server's remembered server, or else
// the window's settings; then the option files (--defaults-file's alone,
// else DefaultFiles), unless --no-defaults is given, a remembered server is,
// or an option or an address names a server without --defaults-file; the
// command line last.
TLoginSources LoginSourcesOf(const TCommandLine& Options, const std::vector<std::string>& DefaultFiles);

// What the first login dialog of the run shows: the sources of
// LoginSourcesOf laid over each other, Base being the window's settings and
// Remembered the details of the server that --server names.
TFirstLogin FirstLogin(TLoginDetails Base, const TCommandLine& Options, const std::optional<TLoginDetails>& Remembered,
                       const std::vector<std::string>& DefaultFiles, const TOptionFilesReader& Read = ReadOptionFiles);

// FirstLogin as the window's first login dialog opens (the option files
// are read then, and only then, with Read), over what it would show. Their
// notes go to standard error; a connect timeout goes into Settings, which
// must outlive the function returned.
std::function<void(TLoginDetails&)> FirstLoginPrefill(TCommandLine Options, std::optional<TLoginDetails> Remembered,
                                                      std::vector<std::string> DefaultFiles,
                                                      TMySQLDirectConnect& Settings,
                                                      TOptionFilesReader Read = ReadOptionFiles);
