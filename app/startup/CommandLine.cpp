/*
 * Turns the program's arguments into options, and the options into the details of the first login.
 * ParseCommandLine refuses secrets first, then answers help and version, then reads the address
 * and lastly the options, which win over the address. The table from Options() feeds the Qt
 * parser, the help text, the secret checks and TakeOptions alike. FirstLogin then lays the sources
 * over each other in the order LoginSourcesOf gives, and FirstLoginPrefill wraps that in a
 * function that fills a set of login details.
 */
#include "app/startup/CommandLine.h"

#include "app/startup/LoginFields.h"
#include "app/startup/OptionFiles.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <variant>

#include <unistd.h>

namespace {

std::string Bytes(const QString& Text)
{
    const QByteArray Local = Text.toLocal8Bit();
    return std::string(Local.constData(), std::size_t(Local.size()));
}

using TTake = bool (*)(const std::string& Value, TCommandLine& Into, std::string& Why);

// Gives -1 for any other character, which PercentDecoded tests for before it computes with the
// digits.
int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Text with every %XX replaced by its byte. False on a % without two hex
// digits, and on a NUL byte, which no name can hold.
bool PercentDecoded(std::string_view Text, String& Decoded, std::string& Why)
{
    // After a refusal Decoded holds the part read so far, so callers decode into a local and copy
    // it once all is well.
    Decoded.clear();
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '%') {
            Decoded += Text[I];
            continue;
        }
        // The length is tested first, so the digits are read only if both exist: "%4" stops here,
        // with I + 2 equal to the size of 2.
        if (I + 2 >= Text.size() || HexDigit(Text[I + 1]) < 0 || HexDigit(Text[I + 2]) < 0) {
            Why = "a % is followed by two hexadecimal digits";
            return false;
        }
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        const char Byte = char(HexDigit(Text[I + 1]) * 16 + HexDigit(Text[I + 2]));
        if (Byte == '\0') {
            Why = "%00 is in no name";
            return false;
        }
        Decoded += Byte;
        // Skips the two digits; the loop's own step passes the % sign.
        I += 2;
    }
    return true;
}

// HOST[:PORT], HOST an [IPv6] address or a name.
bool ParseHostPort(std::string_view Text, TClientSettings& Settings, std::string& Why)
{
    std::string_view Host = Text;
    std::string_view Port;
    bool HasPort = false;
    if (Text.starts_with('[')) {
        // In "[::1]:3306" the bracket closes at 4, so the host is the three characters from 1 and
        // the port starts at 6. After the bracket only the end or a colon may follow.
        const std::size_t Close = Text.find(']');
        if (Close == std::string_view::npos || (Close + 1 < Text.size() && Text[Close + 1] != ':')) {
            Why = "an IPv6 address is written in brackets, [::1] or [::1]:3306";
            return false;
        }
        // What stands in the brackets is not checked to be an IPv6 address; "[db]" gives the host
        // db.
        Host = Text.substr(1, Close - 1);
        HasPort = Close + 1 < Text.size();
        Port = HasPort ? Text.substr(Close + 2) : std::string_view();
    } else if (const std::size_t Colon = Text.find(':'); Colon != std::string_view::npos) {
        // The first colon splits, so an IPv6 address without brackets is refused: "::1" leaves an
        // empty host, and "fe80::1" leaves ":1" as the port.
        Host = Text.substr(0, Colon);
        Port = Text.substr(Colon + 1);
        HasPort = true;
    }
    String Decoded;
    // Decoded only after the split, so a %3A in the host is part of the name and does not begin a
    // port.
    if (!PercentDecoded(Host, Decoded, Why))
        return false;
    if (Decoded.empty()) {
        Why = "it names no host";
        return false;
    }
    std::uint32_t Number = 0;
    // A colon with nothing behind it, as in "db:", is refused as a bad port and not read as no
    // port.
    if (HasPort && !ParsePortNumber(Port, Number, Why))
        return false;
    // Written only when host and port have both passed, so a refusal leaves Settings as it was.
    // Without a port in the text, Settings.Port keeps its earlier value.
    Settings.Host = Decoded;
    if (HasPort)
        Settings.Port = Number;
    return true;
}

// One row of the option table. A row has Take or Field or neither, never both; TakeOptions skips
// the rows with neither.
struct TOption {
    std::string_view Short; // empty for none
    std::string_view Long;
    std::string_view Value; // the value's name in the help; empty for a flag
    std::string_view Help;
    TTake Take = nullptr;   // null: handled by the parser itself, or a login setting's
    // A login setting's option, read with its parser into the settings.
    const TLoginField* Field = nullptr;
};

// The options that are no login setting, in the order --help lists them
// after the login settings'.
const TOption kOwnOptions[] = {
    {"", "server", "NAME", "a remembered server",
     [](const std::string& V, TCommandLine& C, std::string& Why) {
         C.ServerName = V;
         // Set on success too, which does no harm: TakeOptions uses Why only when the function
         // returns false.
         Why = "a remembered server has a name";
         return !V.empty();
     }},
    {"", "defaults-file", "FILE", "take the login settings from this option file only",
     [](const std::string& V, TCommandLine& C, std::string& Why) {
         C.DefaultsFile = V;
         Why = "the file cannot be read";
         // Only asks whether the file can be read at this moment; its contents are read later,
         // through FirstLogin's ReadFiles.
         return access(V.c_str(), R_OK) == 0;
     }},
    {"", "no-defaults", "", "read no option file"},
    {"", "help", "", "show this help and exit"},
    {"", "version", "", "show the version and exit"},
};

// Every option, in the order --help lists them: the login settings' that
// have one, then the program's own.
const std::vector<TOption>& Options()
{
    // Built at the first call and kept, so references to its rows stay valid. The loop goes by
    // reference because each row keeps a pointer to its field.
    static const std::vector<TOption> All = [] {
        std::vector<TOption> List;
        for (const TLoginField& Field : kLoginFields)
            if (!Field.Flag.Long.empty())
                List.push_back({.Short = Field.Flag.Short, .Long = Field.Flag.Long, .Value = Field.Flag.Value,
                                .Help = Field.Flag.Help, .Take = nullptr, .Field = &Field});
        List.insert(List.end(), std::begin(kOwnOptions), std::end(kOwnOptions));
        return List;
    }();
    return All;
}

// A login setting's value, read as its field reads it, into the settings.
bool TakeSetting(const TLoginField& Field, const std::string& Value, TCommandLine& Into, std::string& Why)
{
    // Field.Slots is a variant with one alternative for each type of value, and the visitor is
    // compiled for each: T is that type.
    return std::visit(
        [&](const auto& Slots) {
            using T = typename std::decay_t<decltype(Slots)>::TValue;
            T Taken{};
            if (Slots.Parse) {
                // The parser writes to Taken, so a refused value never reaches the settings.
                if (!Slots.Parse(Value, Taken, Why))
                    return false;
            } else if constexpr (std::is_same_v<T, String>) {
                // A text setting without a parser is taken as it was typed.
                Taken = Value;
            }
            Into.Settings.*Slots.Client = std::move(Taken);
            return true;
        },
        Field.Slots);
}

const char* const kPasswordRefused =
    "a password is never taken from the command line, which other users can read: type it in the login dialog";

// The length goes along because a string_view need not end in a NUL.
QString Latin1(std::string_view Text)
{
    return QString::fromLatin1(Text.data(), qsizetype(Text.size()));
}

QStringList NamesOf(const TOption& Option)
{
    // The long name is present in every row, so the rest of the code asks the parser by that one
    // alone.
    QStringList Names;
    if (!Option.Short.empty())
        Names << Latin1(Option.Short);
    Names << Latin1(Option.Long);
    return Names;
}

std::string HelpText()
{
    std::string Text = "Usage: catalogue-browser [OPTION]... [mysql://[USER@]HOST[:PORT][/DATABASE]]\n"
                       "Browse the catalogue of a MySQL or MariaDB server, read only.\n"
                       "An address (mysql:// or mariadb://) or any option but --no-defaults opens the\n"
                       "login dialog at once, filled from them; a database in the address is selected\n"
                       "after the login. A password is never taken from the command line, which\n"
                       "other users can read: -p, --password and USER:PASSWORD@ are refused.\n\nOptions:\n";
    for (const TOption& Option : Options()) {
        // The text above says that a secret's option is refused.
        if (Option.Field && Option.Field->Secret())
            continue;
        // Both forms bring the long name to the same column: six blanks and two dashes make 8
        // characters, as do "  -", one letter and ", --".
        if (Option.Short.empty())
            Text.append("      --");
        else
            Text.append("  -").append(Option.Short).append(", --");
        Text.append(Option.Long);
        if (!Option.Value.empty())
            Text.append("=").append(Option.Value);
        Text.append("\n      ").append(Option.Help).append("\n");
    }
    return Text;
}

// An argument as a refusal repeats it: what lies between USER: and the last
// @ (a password, in an address or an SSH host) shows as ***, and a control
// character as ?, so the line neither gives a password away nor plays
// tricks on a terminal.
std::string Shown(std::string_view Argument)
{
    std::string Text(Argument);
    const std::size_t Scheme = Text.find("://");
    // The search for a colon starts behind the scheme, whose own colon would otherwise be taken
    // for the one after the user.
    const std::size_t Start = Scheme == std::string::npos ? 0 : Scheme + 3;
    const std::size_t At = Text.rfind('@');
    const std::size_t Colon = Text.find(':', Start);
    if (At != std::string::npos && At >= Start && Colon < At)
        Text.replace(Colon + 1, At - Colon - 1, "***");
    // Taken as unsigned char, so that the bytes of a UTF-8 character, from 0x80 up, are not
    // negative and do not count as control characters.
    std::replace_if(Text.begin(), Text.end(), [](unsigned char C) { return C < ' ' || C == 0x7f; }, '?');
    return Text;
}

TCommandLineResult Refused(std::string Why)
{
    return {.Action = TCommandLineAction::Refuse, .Options = {}, .Text = std::move(Why)};
}

// A secret's option (-p, --password) in any form, joined to a value or
// not, before a --; looked for before parsing, as a missing value would be
// refused otherwise.
bool NamesSecret(const QStringList& Arguments)
{
    // The first argument is the program's own name.
    for (const QString& Argument : Arguments.mid(1)) {
        if (Argument == QLatin1String("--"))
            return false;
        for (const TOption& Option : Options()) {
            if (!Option.Field || !Option.Field->Secret())
                continue;
            // A test of the beginning, so it also matches an argument meant as another option's
            // value, which is then refused as well. The short name is compared with its case, so
            // -P is not taken for -p.
            if (Argument.startsWith(QLatin1String("--") + Latin1(Option.Long)) ||
                (!Option.Short.empty() && Argument.startsWith(QLatin1Char('-') + Latin1(Option.Short))))
                return true;
        }
    }
    return false;
}

bool SecretGiven(const QCommandLineParser& Parser)
{
    // Asks the parser what each argument was read as, where NamesSecret goes by how the raw
    // argument begins.
    return std::any_of(Options().begin(), Options().end(), [&Parser](const TOption& Option) {
        return Option.Field && Option.Field->Secret() && Parser.isSet(Latin1(Option.Long));
    });
}

// The options given, in the order of Options(); a repeated option's last
// value counts.
bool TakeOptions(const QCommandLineParser& Parser, TCommandLine& Into, std::string& Why)
{
    for (const TOption& Option : Options()) {
        const QString Name = Latin1(Option.Long);
        // Passes over no-defaults, help and version, which have neither Take nor Field and are
        // asked for by name elsewhere.
        if ((!Option.Take && !Option.Field) || !Parser.isSet(Name))
            continue;
        const std::string Value = Bytes(Parser.values(Name).constLast());
        if (!(Option.Field ? TakeSetting(*Option.Field, Value, Into, Why) : Option.Take(Value, Into, Why))) {
            std::string Refusal = "--";
            // Puts the option before the parser's reason: "--port=x: a port is a number from 1 to
            // 65535". The value goes through Shown, as it may be an SSH host with a password in
            // it.
            Refusal.append(Option.Long).append("=").append(Shown(Value)).append(": ").append(Why);
            Why = std::move(Refusal);
            return false;
        }
        // Set by every option taken here, --defaults-file included, which is why LoginSourcesOf
        // looks at DefaultsFile separately.
        Into.NamesServer = true;
    }
    // Read outside the loop, so --no-defaults alone does not set NamesServer.
    Into.NoDefaults = Parser.isSet(QStringLiteral("no-defaults"));
    return true;
}

} // namespace

bool ParseAddress(std::string_view Address, TClientSettings& Settings, String& Database, std::string& Why)
{
    // Works on the text from left to right and keeps its findings in locals; Settings and Database
    // change only at the end, once every part has passed.
    const std::size_t SchemeEnd = Address.find("://");
    const std::string_view Scheme = Address.substr(0, SchemeEnd);
    auto Is = [Scheme](std::string_view Name) {
        // The scheme may be in any case, "MySQL" as well as "mysql"; Name must be given in lower
        // case.
        return Scheme.size() == Name.size() &&
               std::equal(Scheme.begin(), Scheme.end(), Name.begin(), [](char A, char B) { return std::tolower(A) == B; });
    };
    if (SchemeEnd == std::string_view::npos || !(Is("mysql") || Is("mariadb"))) {
        Why = "an address is mysql://[USER@]HOST[:PORT][/DATABASE], or the same with mariadb://";
        return false;
    }
    std::string_view Rest = Address.substr(SchemeEnd + 3);
    // Looked for in all that follows the scheme, before decoding, so a database name that holds
    // one of them writes it as %3F or %23.
    if (Rest.find_first_of("?#") != std::string_view::npos) {
        Why = "an address takes no ?options or #fragment; give them as options";
        return false;
    }
    // The first slash ends the host part; without one, substr takes the whole rest.
    const std::size_t Slash = Rest.find('/');
    const std::string_view Authority = Rest.substr(0, Slash);
    // The last @ divides, so in "ann@corp@db" the user is ann@corp and the host db.
    const std::size_t At = Authority.rfind('@');
    TClientSettings Parsed;
    if (At != std::string_view::npos) {
        const std::string_view UserInfo = Authority.substr(0, At);
        // Tested before decoding: a colon that belongs to the user name is written %3A and passes.
        if (UserInfo.find(':') != std::string_view::npos) {
            Why = "an address never holds a password, as other users can read a program's arguments: leave "
                  "out :PASSWORD and type it in the login dialog";
            return false;
        }
        String User;
        if (!PercentDecoded(UserInfo, User, Why))
            return false;
        // An @ with nothing before it gives an empty user, which still counts as given and
        // replaces one from an earlier source.
        Parsed.User = User;
    }
    if (!ParseHostPort(Authority.substr(At == std::string_view::npos ? 0 : At + 1), Parsed, Why))
        return false;
    String Name;
    // All that follows the first slash is the name, further slashes included: "/a/b" names a/b. No
    // slash, or nothing behind it, gives an empty name.
    if (Slash != std::string_view::npos && !PercentDecoded(Rest.substr(Slash + 1), Name, Why))
        return false;
    // Merged, not assigned, so settings that the address leaves out stay as the caller had them.
    Settings.Merge(Parsed);
    Database = Name;
    return true;
}

bool ParseSshHost(std::string_view Text, String& SshHost, std::string& Why)
{
    // Everything up to the blank counts, tabs and line breaks among it, and so does DEL.
    const bool Blanks = std::any_of(Text.begin(), Text.end(), [](unsigned char C) { return C <= ' ' || C == 0x7f; });
    if (Text.empty() || Text.front() == '-' || Blanks) {
        Why = "an SSH host is [USER@]HOST[:PORT], with no blank, and does not begin with -";
        return false;
    }
    const std::size_t At = Text.rfind('@');
    // Parsed only to check the host and port; the result is dropped, and SshHost receives the text
    // as written, user and port included, with any %XX not decoded.
    TClientSettings HostPort;
    if (!ParseHostPort(Text.substr(At == std::string_view::npos ? 0 : At + 1), HostPort, Why))
        return false;
    SshHost = Text;
    return true;
}

TCommandLineResult ParseCommandLine(const QStringList& Arguments)
{
    QCommandLineParser Parser;
    // Reads "-abc" as short options run together or a short option with its value joined on, not
    // as a long option named abc.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // An empty value name makes a flag that takes no value.
    for (const TOption& Option : Options())
        Parser.addOption(QCommandLineOption(NamesOf(Option), QString(), Latin1(Option.Value)));
    // parse() returns false on an error where process() would print it and end the program, so the
    // caller gets the refusal as a result.
    const bool Parsed = Parser.parse(Arguments);
    // Comes before the parse error is reported, so a password option gets its own refusal whatever
    // else is wrong with the line.
    if (NamesSecret(Arguments) || (Parsed && SecretGiven(Parser)))
        return Refused(kPasswordRefused);
    if (!Parsed)
        return Refused(Shown(Bytes(Parser.errorText())) + " (catalogue-browser --help lists the options)");
    // Help and version are answered before the address and the options' values are looked at, so a
    // bad address does not hide them; with both given, help wins.
    if (Parser.isSet(QStringLiteral("help")))
        return {.Action = TCommandLineAction::Help, .Options = {}, .Text = HelpText()};
    if (Parser.isSet(QStringLiteral("version"))) {
        // Written in place: g++ 12 draws a false -Warray-bounds from moving
        // the short string built here.
        TCommandLineResult Version{.Action = TCommandLineAction::Version, .Options = {}, .Text = {}};
        Version.Text.append("catalogue-browser ").append(CATALOGUE_VERSION).append("\n");
        return Version;
    }

    TCommandLineResult Result;
    std::string Why;
    const QStringList Addresses = Parser.positionalArguments();
    // Each address goes through Shown by itself, since the masking looks for the first scheme and
    // the last @ of the text it is given.
    if (Addresses.size() > 1) {
        std::string All;
        for (const QString& Address : Addresses)
            All += (All.empty() ? "" : " ") + Shown(Bytes(Address));
        return Refused("more than one address: " + All);
    }
    if (!Addresses.isEmpty()) {
        const std::string Address = Bytes(Addresses.constFirst());
        // Read before the options, so that they overwrite what the address says of the same
        // setting.
        if (!ParseAddress(Address, Result.Options.Settings, Result.Options.Database, Why))
            return Refused("the address " + Shown(Address) + ": " + Why);
        Result.Options.NamesServer = true;
    }
    if (!TakeOptions(Parser, Result.Options, Why))
        return Refused(Why);
    return Result;
}

bool TLoginSources::Reads(TLoginSource Source) const
{
    return std::find(Order.begin(), Order.end(), Source) != Order.end();
}

TLoginSources LoginSourcesOf(const TCommandLine& Options, const std::vector<std::string>& DefaultFiles)
{
    // Order runs from the weakest source to the strongest. A plain start gives Window,
    // OptionFiles, CommandLine; an address alone gives Window, CommandLine; a remembered server
    // gives RememberedServer, CommandLine.
    TLoginSources Sources;
    const bool Remembered = !Options.ServerName.empty();
    Sources.Order.push_back(Remembered ? TLoginSource::RememberedServer : TLoginSource::Window);
    // Option files are read when nothing on the command line names a server, or when
    // --defaults-file asks for one. A remembered server or --no-defaults rules them out even then.
    if (!Remembered && !Options.NoDefaults && (Options.DefaultsFile || !Options.NamesServer)) {
        Sources.Order.push_back(TLoginSource::OptionFiles);
        Sources.OptionFiles = Options.DefaultsFile ? std::vector<std::string>{*Options.DefaultsFile} : DefaultFiles;
    }
    Sources.Order.push_back(TLoginSource::CommandLine);
    return Sources;
}

TFirstLogin FirstLogin(TLoginDetails Base, const TCommandLine& Options, const std::optional<TLoginDetails>& Remembered,
                       const std::vector<std::string>& DefaultFiles, const TOptionFilesReader& ReadFiles)
{
    TFirstLogin First;
    // The switch below acts in the order of this list, so each source overwrites what the ones
    // before it set. The first entry fills Details whole; the later ones change only the settings
    // they give.
    const TLoginSources Sources = LoginSourcesOf(Options, DefaultFiles);
    for (const TLoginSource Source : Sources.Order) {
        switch (Source) {
        case TLoginSource::Window:
            First.Details = Base;
            break;
        case TLoginSource::RememberedServer:
            // The program ends before the window when no server has the name.
            First.Details = Remembered ? *Remembered : Base;
            break;
        case TLoginSource::OptionFiles: {
            // Called only when the option files are among the sources; otherwise no file is read.
            TOptionFileRead Read = ReadFiles(Sources.OptionFiles);
            Read.Settings.ApplyTo(First.Details);
            First.ConnectTimeout = Read.Settings.ConnectTimeout;
            First.Notes = std::move(Read.Notes);
            break;
        }
        case TLoginSource::CommandLine:
            Options.Settings.ApplyTo(First.Details);
            // -S alone asks for the socket, which is used with the host
            // "localhost". An option file's socket does not: stock files
            // name the socket's place in [client] for any program, not a
            // choice of server.
            if (Options.Settings.Socket && !Options.Settings.Host)
                First.Details.Host = kLocalSocketHost;
            // Replaced only when given, so an option file's timeout stands otherwise.
            if (Options.Settings.ConnectTimeout)
                First.ConnectTimeout = Options.Settings.ConnectTimeout;
            break;
        }
    }
    return First;
}

std::function<void(TLoginDetails&)> FirstLoginPrefill(TCommandLine Options, std::optional<TLoginDetails> Remembered,
                                                      std::vector<std::string> DefaultFiles,
                                                      TMySQLDirectConnect& Settings, TOptionFilesReader Read)
{
    // All but Settings is moved into the function, which can therefore outlive the arguments;
    // Settings is held by reference and must exist for as long as the function may be called.
    return [Options = std::move(Options), Remembered = std::move(Remembered), DefaultFiles = std::move(DefaultFiles),
            &Settings, Read = std::move(Read)](TLoginDetails& Details) {
        // Details goes in as the base, so each call starts from what the caller filled in.
        TFirstLogin First = FirstLogin(Details, Options, Remembered, DefaultFiles, Read);
        for (const std::string& Note : First.Notes)
            std::fprintf(stderr, "catalogue-browser: %s\n", Note.c_str());
        // If no source gives a timeout, the one already in Settings stays.
        if (First.ConnectTimeout)
            Settings.TimeOut = *First.ConnectTimeout;
        Details = std::move(First.Details);
    };
}
