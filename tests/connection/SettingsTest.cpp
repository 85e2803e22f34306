// The connection's settings: defaults, Assign and stored descriptions.
#include "connection/MySQLConnection.h"
#include "platform/StoredDescription.h"

#include <gtest/gtest.h>

namespace {

// Runs Action and passes only if it raises EConvertError with exactly Message as its text. An
// exception of another type is not caught here, so it leaves the helper and GoogleTest fails the
// calling test.
void ExpectConvertError(const std::function<void()>& Action, const std::string& Message)
{
    try {
        Action();
        // FAIL() records a fatal failure and returns from this helper only. The calling test goes
        // on, so its later checks still run.
        FAIL() << "no EConvertError";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.what(), Message);
    }
}

// These values are what the other tests build on: they show that a setting was copied, read or
// written by its difference from the default listed here. A changed default has to be followed
// there too, above all in the full text that WrittenSettingsFollowTheWriteRules expects.
TEST(Settings, NewComponentHasTheDefaults)
{
    TMySQLConnection C(nullptr);
    EXPECT_EQ(C.MySQLversion, mySQLver323);
    EXPECT_EQ(C.ConnectionType, myDirectConnection);
    EXPECT_EQ(C.LibraryPath, "c:\\mysql\\bin");
    EXPECT_FALSE(C.Connected());

    const TMySQLDirectConnect& D = *C.ServerOption()->DirectConnection();
    EXPECT_EQ(D.LibraryName, "libmysql.dll");
    EXPECT_EQ(D.UserName, "root");
    EXPECT_EQ(D.UserPassword, "");
    EXPECT_EQ(D.Host, "127.0.0.1");
    EXPECT_EQ(D.Port, 3306u);
    EXPECT_EQ(D.TimeOut, 30u);
    EXPECT_EQ(D.ReadTimeOut, 0u);
    EXPECT_EQ(D.Encryption, meOff);
    EXPECT_EQ(D.SslCA, "");
    EXPECT_EQ(D.SslCert, "");
    EXPECT_EQ(D.SslKey, "");
    EXPECT_EQ(D.Socket, "");
    EXPECT_EQ(D.SshHost, "");
    EXPECT_EQ(D.SshKeyFile, "");

    const TMyEmbeddedServer& E = *C.ServerOption()->EmbeddedServer();
    EXPECT_EQ(E.LibraryName, "libmysqld.dll");
    EXPECT_EQ(E.DataPath, "");
    EXPECT_EQ(E.LanguagePath, "");
    EXPECT_FALSE(E.Usebdb);
    EXPECT_FALSE(E.UseInnodb);
}

// Every value given to From differs from the default that To starts with, so a field that Assign
// leaves out shows up as a failed check. A new field needs the same: a value other than its
// default here, and a check on To.
TEST(Settings, DirectAssignCopiesAllButTheConnectTimeOut)
{
    TMySQLDirectConnect From, To;
    From.LibraryName = "a.so";
    From.UserName = "u";
    From.UserPassword = "p";
    From.Host = "h";
    From.Port = 1;
    From.TimeOut = 60;
    From.ReadTimeOut = 90;
    From.Encryption = meVerifyServer;
    From.SslCA = "ca.pem";
    From.SslCert = "c.pem";
    From.SslKey = "k.pem";
    From.Socket = "/run/db.sock";
    From.SshHost = "me@bastion:2222";
    From.SshKeyFile = "id_db";
    To.Assign(&From);
    EXPECT_EQ(To.Socket, "/run/db.sock");
    EXPECT_EQ(To.SshHost, "me@bastion:2222");
    EXPECT_EQ(To.SshKeyFile, "id_db");
    EXPECT_EQ(To.Encryption, meVerifyServer);
    EXPECT_EQ(To.SslCA, "ca.pem");
    EXPECT_EQ(To.SslCert, "c.pem");
    EXPECT_EQ(To.SslKey, "k.pem");
    EXPECT_EQ(To.LibraryName, "a.so");
    EXPECT_EQ(To.UserName, "u");
    EXPECT_EQ(To.UserPassword, "p");
    EXPECT_EQ(To.Host, "h");
    EXPECT_EQ(To.Port, 1u);
    // From holds 60, but To keeps the 30 it was constructed with: the connect timeout is the one
    // setting that Assign passes over.
    EXPECT_EQ(To.TimeOut, 30u);
    EXPECT_EQ(To.ReadTimeOut, 90u);

    // Assigning an object to itself must leave its values in place, which an Assign that cleared
    // the target before copying would not do.
    To.Assign(&To);
    EXPECT_EQ(To.UserName, "u");
}

TEST(Settings, EmbeddedAssignCopiesAllFive)
{
    TMyEmbeddedServer From, To;
    From.LibraryName = "e.so";
    From.DataPath = "d";
    From.LanguagePath = "l";
    From.Usebdb = true;
    From.UseInnodb = true;
    To.Assign(&From);
    EXPECT_EQ(To.LibraryName, "e.so");
    EXPECT_EQ(To.DataPath, "d");
    EXPECT_EQ(To.LanguagePath, "l");
    EXPECT_TRUE(To.Usebdb);
    EXPECT_TRUE(To.UseInnodb);
}

// Callers may hold pointers to the option object and to the two objects inside it. Writing the
// whole option must therefore copy values into the existing objects and never swap in the
// source's, or those pointers would go stale.
TEST(Settings, WritingServerOptionCopiesIntoTheSameObjects)
{
    TMySQLConnection A(nullptr), B(nullptr);
    B.ServerOption()->DirectConnection()->UserName = "other";
    // Neither the default nor a value checked later: the 30 expected in A shows that the connect
    // timeout is also passed over when the copy goes through the enclosing option.
    B.ServerOption()->DirectConnection()->TimeOut = 5;
    B.ServerOption()->EmbeddedServer()->DataPath = "data";

    TMySQLServerOption* Option = A.ServerOption();
    TMySQLDirectConnect* Direct = Option->DirectConnection();
    TMyEmbeddedServer* Embedded = Option->EmbeddedServer();
    A.SetServerOption(B.ServerOption());

    EXPECT_EQ(A.ServerOption(), Option);
    EXPECT_EQ(Option->DirectConnection(), Direct);
    EXPECT_EQ(Option->EmbeddedServer(), Embedded);
    EXPECT_EQ(Direct->UserName, "other");
    EXPECT_EQ(Direct->TimeOut, 30u);
    EXPECT_EQ(Embedded->DataPath, "data");
}

// The message names the class of the source and that of the target, with "nil" in place of the
// source's class for a null pointer. The failed assignments must raise before they touch the
// target, which the user name checked at the end confirms.
TEST(Settings, AssignFromNothingOrAnotherClassRaisesAndChangesNothing)
{
    TMySQLServerOption Option;
    Option.DirectConnection()->UserName = "kept";
    TMyEmbeddedServer Embedded;

    ExpectConvertError([&] { Option.SetDirectConnection(nullptr); },
                       "Cannot assign a nil to a TMySQLDirectConnect");
    ExpectConvertError([&] { Option.SetDirectConnection(&Embedded); },
                       "Cannot assign a TMyEmbeddedServer to a TMySQLDirectConnect");
    ExpectConvertError([&] { Option.Assign(&Embedded); },
                       "Cannot assign a TMyEmbeddedServer to a TMySQLServerOption");
    EXPECT_EQ(Option.DirectConnection()->UserName, "kept");
}

// Wraps Settings in the header and end of a description and applies it to C as it stands, so
// settings that are not named keep their values. Each line in Settings must end with a line break,
// or the closing "end" would run into the last one.
void Read(TMySQLConnection& C, const std::string& Settings)
{
    ApplySettings(C, ParseDescription("object C: TMySQLConnection\n" + Settings + "end\n"), nullptr);
}

// Reading a description sets the connect timeout, unlike Assign. The numbers are edge cases:
// 4294967295 is the largest 32-bit unsigned value and would not fit a signed one, and port 0 must
// be kept and not replaced by the default 3306.
TEST(Settings, StoredSettingsReachTheOwnedObjectsTimeOutIncluded)
{
    TMySQLConnection C(nullptr);
    TMySQLDirectConnect* Direct = C.ServerOption()->DirectConnection();
    Read(C, "  ConnectionType = myEmbeddedServer\n"
            "  ServerOption.DirectConnection.TimeOut = 4294967295\n"
            "  ServerOption.DirectConnection.Port = 0\n"
            "  ServerOption.DirectConnection.UserPassword = 'secret'\n"
            "  ServerOption.EmbeddedServer.UseInnodb = True\n");
    EXPECT_EQ(C.ServerOption()->DirectConnection(), Direct);
    EXPECT_EQ(C.ConnectionType, myEmbeddedServer);
    EXPECT_EQ(Direct->TimeOut, 4294967295u);
    EXPECT_EQ(Direct->Port, 0u);
    EXPECT_EQ(Direct->UserPassword, "secret");
    EXPECT_TRUE(C.ServerOption()->EmbeddedServer()->UseInnodb);
    // The description names neither of these two, so they still have their defaults.
    EXPECT_EQ(C.MySQLversion, mySQLver323);
    EXPECT_EQ(C.ServerOption()->EmbeddedServer()->DataPath, "");
}

// The whole text is compared, so the order of the lines counts as well. Numbers, names and False
// are written even at their defaults, such as Port = 3306, while empty strings such as DataPath
// are left out. The password is left out although it is set.
TEST(Settings, WrittenSettingsFollowTheWriteRules)
{
    TMySQLConnection C(nullptr);
    C.SetName("MySQLConnection1");
    C.ServerOption()->DirectConnection()->UserPassword = "top secret password";
    const std::string Text = WriteDescription(DescribeComponent(C));

    EXPECT_EQ(Text, "object MySQLConnection1: TMySQLConnection\n"
                    "  ConnectionType = myDirectConnection\n"
                    "  LibraryPath = 'c:\\mysql\\bin'\n"
                    "  ServerOption.DirectConnection.LibraryName = 'libmysql.dll'\n"
                    "  ServerOption.DirectConnection.UserName = 'root'\n"
                    "  ServerOption.DirectConnection.Host = '127.0.0.1'\n"
                    "  ServerOption.DirectConnection.Port = 3306\n"
                    "  ServerOption.DirectConnection.TimeOut = 30\n"
                    "  ServerOption.EmbeddedServer.LibraryName = 'libmysqld.dll'\n"
                    "  ServerOption.EmbeddedServer.Usebdb = False\n"
                    "  ServerOption.EmbeddedServer.UseInnodb = False\n"
                    "end\n");
    EXPECT_EQ(Text.find("secret"), std::string::npos);

    // At its default, mySQLver323, the version has no line in the text above; any other value
    // brings the line in.
    C.MySQLversion = mySQLver50;
    EXPECT_NE(WriteDescription(DescribeComponent(C)).find("  MySQLversion = mySQLver50\n"), std::string::npos);
}

// The read timeout is stored only when it is not the default (0: the client
// library's own), after the connect timeout; a stored one is read back.
TEST(Settings, TheReadTimeOutIsStoredOnlyWhenSetAndReadBack)
{
    TMySQLConnection C(nullptr);
    EXPECT_EQ(WriteDescription(DescribeComponent(C)).find("ReadTimeOut"), std::string::npos);
    Read(C, "  ServerOption.DirectConnection.ReadTimeOut = 60\n");
    EXPECT_EQ(C.ServerOption()->DirectConnection()->ReadTimeOut, 60u);
    // The text searched for spans two lines, so it also fixes the place of the read timeout
    // directly after the connect timeout.
    EXPECT_NE(WriteDescription(DescribeComponent(C))
                  .find("  ServerOption.DirectConnection.TimeOut = 30\n  ServerOption.DirectConnection.ReadTimeOut = 60\n"),
              std::string::npos);
}

TEST(Settings, EncryptionSettingsAreStoredOnlyWhenSetAndReadBack)
{
    TMySQLConnection C(nullptr);
    const std::string Defaults = WriteDescription(DescribeComponent(C));
    EXPECT_EQ(Defaults.find("Encryption"), std::string::npos);
    // The common prefix covers SslCA, SslCert and SslKey in one search.
    EXPECT_EQ(Defaults.find("Ssl"), std::string::npos);

    // The same text serves as input and as expected output, so names, quoting and order must
    // survive the round trip. The space in the first path is part of the value.
    const std::string Stored = "  ServerOption.DirectConnection.Encryption = meVerifyServer\n"
                               "  ServerOption.DirectConnection.SslCA = '/etc/ssl/provider ca.pem'\n"
                               "  ServerOption.DirectConnection.SslCert = 'client.pem'\n"
                               "  ServerOption.DirectConnection.SslKey = 'client-key.pem'\n";
    Read(C, Stored);
    const TMySQLDirectConnect& D = *C.ServerOption()->DirectConnection();
    EXPECT_EQ(D.Encryption, meVerifyServer);
    EXPECT_EQ(D.SslCA, "/etc/ssl/provider ca.pem");
    EXPECT_EQ(D.SslCert, "client.pem");
    EXPECT_EQ(D.SslKey, "client-key.pem");
    EXPECT_NE(WriteDescription(DescribeComponent(C)).find("TimeOut = 30\n" + Stored), std::string::npos);

    // meOff comes first and has to replace the meVerifyServer read above, so a default that is
    // named in a description is applied and not skipped.
    const std::pair<const char*, TMySQLEncryption> Modes[] = {
        {"meOff", meOff}, {"mePreferred", mePreferred}, {"meRequired", meRequired}};
    for (const auto& [Name, Mode] : Modes) {
        Read(C, std::string("  ServerOption.DirectConnection.Encryption = ") + Name + "\n");
        // D still refers to the object inside C, because each Read writes into that object and
        // does not replace it.
        EXPECT_EQ(D.Encryption, Mode) << Name;
    }
}

// The socket and SSH settings: not in a description of the defaults, so
// every stored description stays as it was; read back after the files.
TEST(Settings, SocketAndSshSettingsAreStoredOnlyWhenSetAndReadBack)
{
    TMySQLConnection C(nullptr);
    const std::string Defaults = WriteDescription(DescribeComponent(C));
    EXPECT_EQ(Defaults.find("Socket"), std::string::npos);
    EXPECT_EQ(Defaults.find("Ssh"), std::string::npos);

    const std::string Stored = "  ServerOption.DirectConnection.Socket = '/run/mysqld/mysqld.sock'\n"
                               "  ServerOption.DirectConnection.SshHost = 'me@bastion:2222'\n"
                               "  ServerOption.DirectConnection.SshKeyFile = 'id_db'\n";
    Read(C, Stored);
    const TMySQLDirectConnect& D = *C.ServerOption()->DirectConnection();
    EXPECT_EQ(D.Socket, "/run/mysqld/mysqld.sock");
    EXPECT_EQ(D.SshHost, "me@bastion:2222");
    EXPECT_EQ(D.SshKeyFile, "id_db");
    // With the read timeout and the encryption settings at their defaults, nothing may stand
    // between the connect timeout and the socket.
    EXPECT_NE(WriteDescription(DescribeComponent(C)).find("TimeOut = 30\n" + Stored), std::string::npos);
}

} // namespace
