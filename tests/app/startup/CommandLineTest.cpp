// The command line against what the first login dialog is given, and the
// arguments that are refused.
#include "app/startup/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// What the dialog shows with no option and no option file.
const TLoginDetails kBuiltIn{.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .Encryption = mePreferred};

TLoginDetails With(std::function<void(TLoginDetails&)> Change)
{
    TLoginDetails Details = kBuiltIn;
    Change(Details);
    return Details;
}

// Args holds only what follows the program name. The name is put in front here, as the first entry
// of a process's argument list, so that no row's first argument is taken for it.
TCommandLineResult Parse(const std::vector<std::string>& Args)
{
    QStringList Arguments{QStringLiteral("catalogue-browser")};
    for (const std::string& Arg : Args)
        Arguments << QString::fromStdString(Arg);
    return ParseCommandLine(Arguments);
}

// One accepted command line and what must come of it. Database and ConnectTimeout stand apart from
// Shown because they are not compared through TLoginDetails: the database is read from the parsed
// options, the timeout from the TFirstLogin. An empty ConnectTimeout means that no value was
// given, which is not the same as 0.
struct TTaken {
    const char* Name;
    std::vector<std::string> Args;
    TLoginDetails Shown;
    String Database;
    std::optional<std::uint32_t> ConnectTimeout;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TTaken. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const TTaken& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class CommandLineTaken : public testing::TestWithParam<TTaken> {};

// Takes each row through both steps, parsing and then filling the dialog. FirstLogin gets no
// remembered server and an empty list of option files, so the outcome rests on kBuiltIn and the
// arguments alone and not on files of the machine that runs the test.
TEST_P(CommandLineTaken, FillsTheFirstLoginDialog)
{
    const TCommandLineResult Result = Parse(GetParam().Args);
    // An assertion that ends the test, since the options of a refused line say nothing about the
    // dialog. The text is printed to show why the line was refused.
    ASSERT_EQ(Result.Action, TCommandLineAction::Run) << Result.Text;
    const TFirstLogin First = FirstLogin(kBuiltIn, Result.Options, std::nullopt, {});
    EXPECT_EQ(First.Details, GetParam().Shown);
    EXPECT_EQ(Result.Options.Database, GetParam().Database);
    EXPECT_EQ(First.ConnectTimeout, GetParam().ConnectTimeout);
    // Expects every row to name a server except the empty one and the one with --no-defaults
    // alone. So --connect-timeout=7 or --ssl-mode=DISABLED by itself already counts as naming one.
    // A new row whose arguments do not name a server needs this condition widened.
    EXPECT_EQ(Result.Options.NamesServer, !GetParam().Args.empty() && GetParam().Args != std::vector<std::string>{"--no-defaults"});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTaken,
    testing::Values(
        TTaken{"Nothing", {}, kBuiltIn, "", {}},
        TTaken{"NoDefaults", {"--no-defaults"}, kBuiltIn, "", {}},
        TTaken{"ShortOptions", {"-h", "db.example", "-P", "3307", "-u", "ann"},
               With([](auto& D) { D.Host = "db.example", D.Port = 3307, D.User = "ann"; }), "", {}},
        TTaken{"ShortOptionsJoined", {"-hdb.example", "-P3307", "-uann"},
               With([](auto& D) { D.Host = "db.example", D.Port = 3307, D.User = "ann"; }), "", {}},
        TTaken{"LongOptions", {"--host=db.example", "--port", "3307", "--user=ann"},
               With([](auto& D) { D.Host = "db.example", D.Port = 3307, D.User = "ann"; }), "", {}},
        TTaken{"LaterOptionWins", {"-u", "first", "--user=second"}, With([](auto& D) { D.User = "second"; }), "", {}},
        TTaken{"EmptyHostIsTheSocket", {"--host="}, With([](auto& D) { D.Host = ""; }), "", {}},
        TTaken{"SocketAloneMeansLocalhost", {"-S", "/run/mysqld/mysqld.sock"},
               With([](auto& D) { D.Host = "localhost", D.Socket = "/run/mysqld/mysqld.sock"; }), "", {}},
        TTaken{"SocketWithAHost", {"-S", "/tmp/s.sock", "-h", "127.0.0.1"},
               With([](auto& D) { D.Socket = "/tmp/s.sock"; }), "", {}},
        TTaken{"SslModeDisabled", {"--ssl-mode=DISABLED"}, With([](auto& D) { D.Encryption = meOff; }), "", {}},
        TTaken{"SslModeRequiredAnyCase", {"--ssl-mode=required"}, With([](auto& D) { D.Encryption = meRequired; }),
               "", {}},
        TTaken{"SslModeVerifyIdentity", {"--ssl-mode", "VERIFY_IDENTITY", "--ssl-ca=/ca.pem", "--ssl-cert=/c.pem",
                                         "--ssl-key=/k.pem"},
               With([](auto& D) {
                   // VERIFY_IDENTITY is the mode that maps to meVerifyServer. The row also mixes a
                   // value given as a separate word with values joined by an equals sign.
                   D.Encryption = meVerifyServer, D.SslCA = "/ca.pem", D.SslCert = "/c.pem", D.SslKey = "/k.pem";
               }),
               "", {}},
        TTaken{"ConnectTimeout", {"--connect-timeout=7"}, kBuiltIn, "", 7u},
        TTaken{"Ssh", {"--ssh=me@bastion.example:2222"}, With([](auto& D) { D.SshHost = "me@bastion.example:2222"; }),
               "", {}},
        TTaken{"SshAlias", {"--ssh=bastion"}, With([](auto& D) { D.SshHost = "bastion"; }), "", {}},
        TTaken{"SshIpv6", {"--ssh=me@[::1]:22"}, With([](auto& D) { D.SshHost = "me@[::1]:22"; }), "", {}},
        TTaken{"AddressHostOnly", {"mysql://db.example"}, With([](auto& D) { D.Host = "db.example"; }), "", {}},
        TTaken{"AddressWhole", {"mysql://ann@db.example:3307/shop"},
               With([](auto& D) { D.Host = "db.example", D.Port = 3307, D.User = "ann"; }), "shop", {}},
        TTaken{"MariadbSchemeAnyCase", {"MariaDB://db.example/"}, With([](auto& D) { D.Host = "db.example"; }), "", {}},
        TTaken{"AddressIpv6", {"mysql://[::1]:3310/shop"}, With([](auto& D) { D.Host = "::1", D.Port = 3310; }),
               "shop", {}},
        TTaken{"AddressIpv6NoPort", {"mysql://root@[::1]"}, With([](auto& D) { D.Host = "::1"; }), "", {}},
        TTaken{"PercentEncodedUser", {"mysql://ann%40example.com%3Aadmin@db"},
               With([](auto& D) { D.Host = "db", D.User = "ann@example.com:admin"; }), "", {}},
        TTaken{"UserNotUtf8", {"mysql://%FF%FEx@db"}, With([](auto& D) { D.Host = "db", D.User = "\xFF\xFEx"; }), "", {}},
        TTaken{"DatabaseWithABackquote", {"mysql://db/back%60tick"}, With([](auto& D) { D.Host = "db"; }), "back`tick",
               {}},
        TTaken{"DatabaseWithABareBackquote", {"mysql://db/back`tick"}, With([](auto& D) { D.Host = "db"; }),
               "back`tick", {}},
        TTaken{"DatabaseEncodedSlashAndUnicode", {"mysql://db/a%2Fb%20caf%C3%A9"}, With([](auto& D) { D.Host = "db"; }),
               "a/b café", {}},
        TTaken{"PercentInLowerCase", {"mysql://ann%3aadmin@db/a%2fb%20caf%c3%a9"},
               With([](auto& D) { D.Host = "db", D.User = "ann:admin"; }), "a/b café", {}},
        TTaken{"OptionsOverTheAddress", {"mysql://ann@db:3307/shop", "-u", "bob", "-P", "3308"},
               With([](auto& D) { D.Host = "db", D.Port = 3308, D.User = "bob"; }), "shop", {}}),
    [](const testing::TestParamInfo<TTaken>& Info) { return std::string(Info.param.Name); });

// One refused command line. Reason is searched for inside the message, so a row can quote just the
// words that matter, or the whole masked address where the masking is the point.
struct TRefused {
    const char* Name;
    std::vector<std::string> Args;
    const char* Reason; // a part of the one line
};

void PrintTo(const TRefused& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class CommandLineRefused : public testing::TestWithParam<TRefused> {};

// Checks two things beyond the refusal and its reason: the message stays on one line whatever the
// arguments contain, and it does not repeat a password. These are expectations that let the test
// go on, so one run reports each rule that is broken.
TEST_P(CommandLineRefused, SaysWhyInOneLine)
{
    const TCommandLineResult Result = Parse(GetParam().Args);
    EXPECT_EQ(Result.Action, TCommandLineAction::Refuse);
    EXPECT_NE(Result.Text.find(GetParam().Reason), std::string::npos) << Result.Text;
    // The row with an escape character and a newline in its port puts this to the test: each of
    // the two must appear as a question mark, giving 0?[2J?.
    EXPECT_EQ(Result.Text.find('\n'), std::string::npos) << Result.Text;
    // Looks for this one word only, so a row about passwords should use s3cret to be covered. The
    // row with s3/cr@et is not caught here and depends on the *** in its Reason instead.
    EXPECT_EQ(Result.Text.find("s3cret"), std::string::npos) << "a password repeated: " << Result.Text;
}

// Shared by the long and short password options, with the value joined, apart or absent. With -p
// s3cret the value is a word of its own, and it must not turn up in the message either.
constexpr const char* kPasswordWords = "a password is never taken from the command line";
// The same words are expected for --port, for an address and for --ssh. The rows sit on both sides
// of the range, 0 and 65536, and include a leading blank, a sign and an empty port.
constexpr const char* kPortWords = "a port is a number from 1 to 65535";

// Masking reaches to the last @: ann:s3/cr@et@db must be shown as ann:***@db, though the password
// itself holds a slash and an @. It applies to text that is no address as well, such as an unknown
// option or the value of --ssh. VERIFY_CA has a message of its own, while an unknown mode such as
// ON is answered with the list of accepted ones.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineRefused,
    testing::Values(TRefused{"AddressWithPassword", {"mysql://ann:s3cret@db"},
                             "the address mysql://ann:***@db: an address never holds a password"},
                    TRefused{"AddressWithEmptyPassword", {"mysql://ann:@db/shop"},
                             "the address mysql://ann:***@db/shop: an address never holds a password"},
                    TRefused{"AddressWithPasswordOfSlashAndAt", {"mysql://ann:s3/cr@et@db"},
                             "the address mysql://ann:***@db: a port is"},
                    TRefused{"AddressWithControlCharacters", {"mysql://db:0\x1b[2J\n"}, "mysql://db:0?[2J?: a port"},
                    TRefused{"TwoAddressesOneWithPassword", {"mysql://ann:s3cret@a", "mysql://b"},
                             "more than one address: mysql://ann:***@a mysql://b"},
                    TRefused{"SshWithPassword", {"--ssh=ann:s3cret@"}, "--ssh=ann:***@: it names no host"},
                    TRefused{"UnknownOptionWithPassword", {"--ann:s3cret@db"}, "Unknown option 'ann:***@db'"},
                    TRefused{"PasswordOption", {"--password=s3cret"}, kPasswordWords},
                    TRefused{"PasswordOptionAlone", {"--password"}, kPasswordWords},
                    TRefused{"ShortPasswordJoined", {"-ps3cret"}, kPasswordWords},
                    TRefused{"ShortPasswordApart", {"-u", "ann", "-p", "s3cret"}, kPasswordWords},
                    TRefused{"UnknownOption", {"--colour"}, "Unknown option 'colour'"},
                    TRefused{"MissingValue", {"-u"}, "Missing value"},
                    TRefused{"PortZero", {"-P", "0"}, kPortWords},
                    TRefused{"PortTooLarge", {"--port=65536"}, kPortWords},
                    TRefused{"PortNotANumber", {"-P", "mysql"}, kPortWords},
                    TRefused{"PortNegative", {"--port=-1"}, kPortWords},
                    TRefused{"PortWithBlank", {"--port= 3306"}, kPortWords},
                    TRefused{"AddressPortBad", {"mysql://db:99999"}, kPortWords},
                    TRefused{"AddressPortEmpty", {"mysql://db:/shop"}, kPortWords},
                    TRefused{"SslModeVerifyCa", {"--ssl-mode=VERIFY_CA"}, "VERIFY_CA is not a mode of this program"},
                    TRefused{"SslModeUnknown", {"--ssl-mode=ON"}, "DISABLED, PREFERRED, REQUIRED, VERIFY_IDENTITY"},
                    TRefused{"ConnectTimeoutNotANumber", {"--connect-timeout=soon"}, "number of seconds"},
                    TRefused{"NotAnAddress", {"db.example"}, "an address is mysql://"},
                    TRefused{"OtherScheme", {"postgres://db"}, "an address is mysql://"},
                    TRefused{"TwoAddresses", {"mysql://a", "mysql://b"}, "more than one address"},
                    TRefused{"AddressWithoutHost", {"mysql:///shop"}, "names no host"},
                    TRefused{"AddressWithQuery", {"mysql://db/shop?ssl-mode=REQUIRED"}, "no ?options"},
                    TRefused{"AddressBadPercent", {"mysql://db/shop%G1"}, "two hexadecimal digits"},
                    TRefused{"AddressTruncatedPercent", {"mysql://db/shop%4"}, "two hexadecimal digits"},
                    TRefused{"AddressNulByte", {"mysql://db/a%00b"}, "%00"},
                    TRefused{"AddressIpv6Unclosed", {"mysql://[::1/shop"}, "brackets"},
                    TRefused{"SshLikeAnOption", {"--ssh=-oProxyCommand=touch /tmp/x"}, "does not begin with -"},
                    TRefused{"SshWithBlank", {"--ssh=a b"}, "with no blank"},
                    TRefused{"SshWithoutHost", {"--ssh=me@"}, "names no host"},
                    TRefused{"SshBadPort", {"--ssh=bastion:0"}, kPortWords},
                    TRefused{"ServerWithoutName", {"--server="}, "a remembered server has a name"},
                    TRefused{"DefaultsFileMissing", {"--defaults-file=/nonexistent/my.cnf"}, "cannot be read"}),
    [](const testing::TestParamInfo<TRefused>& Info) { return std::string(Info.param.Name); });

TEST(CommandLine, HelpAndVersionAreTheirOwnActions)
{
    EXPECT_EQ(Parse({"--version"}).Action, TCommandLineAction::Version);
    EXPECT_EQ(Parse({"--version"}).Text, std::string("catalogue-browser ") + CATALOGUE_VERSION + "\n");
    // Help is asked for after another option, which shows that it decides the action even when it
    // does not come first.
    const TCommandLineResult Help = Parse({"-u", "ann", "--help"});
    EXPECT_EQ(Help.Action, TCommandLineAction::Help);
    // With 0 as its last argument rfind tries only the start of the text, so a result of 0 means
    // that the text begins with these words.
    EXPECT_EQ(Help.Text.rfind("Usage: catalogue-browser [OPTION]...", 0), 0u) << Help.Text;
}

// Where the first dialog's details come from: the option files only while
// nothing else names a server.
class FirstLoginSources : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side from writing or removing each
        // other's file.
        FFile = (fs::temp_directory_path() / ("first-login-" + std::to_string(getpid()) + ".cnf")).string();
        // The stream is a temporary, closed at the end of this statement, so the contents are on
        // disk before a test reads them. Host, user, password and timeout differ from the built-in
        // values to show where a field came from. No port is given, so 3306 must remain.
        std::ofstream(FFile) << "[client]\nhost=from.file\nuser=filed\npassword=filed pw\nconnect-timeout=9\n";
    }
    void TearDown() override { fs::remove(FFile); }

    // Hands FFile to FirstLogin in place of the default option files. Remembered is passed on as
    // it is, so the name after --server is not looked up here. The check of the action is an
    // EXPECT because an ASSERT can only be used in a function that returns void.
    TFirstLogin From(const std::vector<std::string>& Args, const std::optional<TLoginDetails>& Remembered = {})
    {
        const TCommandLineResult Result = Parse(Args);
        EXPECT_EQ(Result.Action, TCommandLineAction::Run) << Result.Text;
        return FirstLogin(kBuiltIn, Result.Options, Remembered, {FFile});
    }

    std::string FFile;
};

// The one rule that the first dialog's fields, the option files' offer and
// the look-up of --server follow.
TEST_F(FirstLoginSources, AreDecidedByTheCommandLine)
{
    using enum TLoginSource;
    const std::vector<std::string> Defaults = {"/etc/my.cnf", "/home/.my.cnf"};
    // Order runs from the weakest source to the strongest, with the command line last so that its
    // options win. A remembered server takes the place of the window's values and shuts out the
    // option files, even with --defaults-file. --no-defaults also beats --defaults-file, leaving
    // the list of files empty.
    const struct {
        std::vector<std::string> Args;
        std::vector<TLoginSource> Order;
        std::vector<std::string> Files;
    } Cases[] = {
        {{}, {Window, OptionFiles, CommandLine}, Defaults},
        {{"--no-defaults"}, {Window, CommandLine}, {}},
        {{"-u", "bob"}, {Window, CommandLine}, {}},
        {{"mysql://db"}, {Window, CommandLine}, {}},
        {{"-u", "bob", "--defaults-file=" + FFile}, {Window, OptionFiles, CommandLine}, {FFile}},
        {{"--defaults-file=" + FFile, "--no-defaults"}, {Window, CommandLine}, {}},
        {{"--server=kept"}, {RememberedServer, CommandLine}, {}},
        {{"--server=kept", "--defaults-file=" + FFile}, {RememberedServer, CommandLine}, {}},
    };
    // The arguments are printed with each failure because the same lines serve all the cases.
    // FFile has to exist even though only lists of paths are compared, since parsing refuses a
    // --defaults-file that cannot be read.
    for (const auto& Case : Cases) {
        const TCommandLineResult Result = Parse(Case.Args);
        ASSERT_EQ(Result.Action, TCommandLineAction::Run) << Result.Text;
        const TLoginSources Sources = LoginSourcesOf(Result.Options, Defaults);
        EXPECT_EQ(Sources.Order, Case.Order) << testing::PrintToString(Case.Args);
        EXPECT_EQ(Sources.OptionFiles, Case.Files) << testing::PrintToString(Case.Args);
    }
}

TEST_F(FirstLoginSources, DefaultFilesOnlyWhenNoServerIsNamed)
{
    const TFirstLogin Nothing = From({});
    EXPECT_EQ(Nothing.Details, With([](auto& D) { D.Host = "from.file", D.User = "filed", D.Password = "filed pw"; }));
    EXPECT_EQ(Nothing.ConnectTimeout, 9u);
    EXPECT_EQ(From({"--no-defaults"}).Details, kBuiltIn);
    // A server named: its password is not the file's to give.
    EXPECT_EQ(From({"-h", "other.example"}).Details, With([](auto& D) { D.Host = "other.example"; }));
    // The file's timeout of 9 must not leak in either: once an address names the server, nothing
    // is taken from the default files.
    EXPECT_EQ(From({"mysql://other.example"}).ConnectTimeout, std::nullopt);
}

TEST_F(FirstLoginSources, DefaultsFileThenTheOptions)
{
    // A file named outright is still read although -u names a server. Only the user is replaced,
    // so bob is paired with the password from the file.
    EXPECT_EQ(From({"--defaults-file=" + FFile, "-u", "bob", "--connect-timeout=3"}).Details,
              With([](auto& D) { D.Host = "from.file", D.User = "bob", D.Password = "filed pw"; }));
    EXPECT_EQ(From({"--defaults-file=" + FFile, "--connect-timeout=3"}).ConnectTimeout, 3u);
    EXPECT_EQ(From({"--defaults-file=" + FFile, "--no-defaults"}).Details, kBuiltIn);
}

TEST_F(FirstLoginSources, RememberedServerThenTheOptions)
{
    // Differs from kBuiltIn in host, port, user, encryption and CA file, so a field wrongly left
    // at its built-in value shows up. The option file named below must add nothing: neither
    // from.file nor its password may appear.
    const TLoginDetails Remembered{.Host = "kept.example", .Port = 3400, .User = "kept", .Password = "",
                                   .Encryption = meVerifyServer,
                                   .SslCA = "/kept-ca.pem"};
    TLoginDetails Expected = Remembered;
    Expected.User = "bob";
    EXPECT_EQ(From({"--server", "kept", "-u", "bob", "--defaults-file=" + FFile}, Remembered).Details, Expected);
}

} // namespace
