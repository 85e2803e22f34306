// Logging in through the window to servers that want encryption, with the
// real client library: each encryption mode against a server that requires
// it and one that offers none, accounts that log in with a client
// certificate or ed25519, and the reason the next login dialog gives.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/app/login/LoginDialogDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// What one login through the window gave: what "list database" listed and,
// when the login failed, what the next login prompt was told.
struct TOutcome {
    // LogIn's early return on success leaves MarkedFailed and Reason at these defaults, so they
    // say something only when Connected is false.
    bool Connected = false;
    Lines Listed;
    bool MarkedFailed = false;
    std::string Reason{};
};

// Works in a fresh window each time, so no login state carries over between calls. The first click
// does the real login. Only if that fails is the prompt replaced and the button clicked again,
// because the reason reaches the caller through the details handed to the next prompt.
TOutcome LogIn(const TLoginDetails& Login)
{
    auto W = LoggingInAs(Login);
    W->Button1->Click();
    AwaitRequests(*W);
    // Taken before the second click, so Connected and Listed describe the first attempt alone.
    TOutcome Result{.Connected = W->MySQLConnection1->Connected(), .Listed = ItemsOf(*W->ListBox1)};
    if (Result.Connected)
        return Result;
    // Only reads what the prompt is given and returns false without filling in new details.
    W->LoginPrompt = [&Result](TLoginDetails& Next) {
        Result.MarkedFailed = Next.LastAttemptFailed;
        Result.Reason = Next.FailureReason;
        return false;
    };
    W->Button1->Click();
    AwaitRequests(*W);
    return Result;
}

// SslCert and SslKey stay at their defaults; a test for an account that needs a client certificate
// sets them on the result. An empty CaFile names no authority to check against.
TLoginDetails Account(const TestServer& Server, const std::string& User, const std::string& Password,
                      TMySQLEncryption Encryption, const std::string& CaFile = {})
{
    // LastAttemptFailed starts false, so that a true in TOutcome::MarkedFailed comes from the
    // attempt itself.
    return {.Host = TestServer::Host(), .Port = Server.Port(), .User = User, .Password = Password,
            .LastAttemptFailed = false, .Encryption = Encryption, .SslCA = CaFile};
}

// A refusal whose reason starts with Start (in the client library's words:
// its error number and ": ") and holds Words.
void ExpectRefused(const TOutcome& Outcome, const std::string& Start, const std::string& Words)
{
    EXPECT_FALSE(Outcome.Connected);
    EXPECT_TRUE(Outcome.Listed.empty());
    EXPECT_TRUE(Outcome.MarkedFailed);
    // An empty Start matches every reason. Callers pass "" where the reason is not expected to
    // begin with an error number, and then only Words decides.
    EXPECT_TRUE(Outcome.Reason.starts_with(Start)) << Outcome.Reason;
    EXPECT_NE(Outcome.Reason.find(Words), std::string::npos) << Outcome.Reason;
}

// Must agree with the user and password spelled out in the CREATE USER statement of the next test.
constexpr const char* kReader = "reader";
constexpr const char* kReaderPassword = "r3ad pw";

TEST(EncryptedLogin, AServerThatRequiresEncryptionTakesEveryModeButOffAndChecksItsCertificate)
{
    // A server of its own: the test reads global counters, requires encryption of every client and
    // restarts the server with another certificate.
    TestServer Server({.Tls = TServerTls::OwnCertificate, .RequireSecureTransport = true});
    // Inside backticks a doubled backtick stands for one, so the second grant is on a database
    // with a backtick in its name. SHOW DATABASES gives this user only the two granted databases
    // and information_schema.
    Server.Execute("CREATE USER reader@'127.0.0.1' IDENTIFIED BY 'r3ad pw';"
                   "GRANT SELECT ON `shop`.* TO reader@'127.0.0.1';"
                   "GRANT SELECT ON `back``tick`.* TO reader@'127.0.0.1';");
    const Lines Theirs = Server.ClientColumnAs({"--user=reader", "--password=r3ad pw", "--ssl-ca=" + Server.CaFile(),
                                                "--ssl-verify-server-cert"},
                                               "SHOW DATABASES;");
    // Pins the list before it serves as the yardstick. A failed login leaves Listed empty, so an
    // empty Theirs would let failures pass as matches.
    ASSERT_EQ(Theirs, (Lines{kBacktickDb, "information_schema", kShopDb}));

    // The server refuses an unencrypted login as it refuses a wrong password.
    ExpectRefused(LogIn(Account(Server, kReader, kReaderPassword, meOff)), "1045: ", "Access denied");

    // Each reading of the counter is an encrypted login of its own.
    const unsigned long long Before = Server.GlobalStatus("Ssl_finished_accepts");
    // The cost of one reading, measured by reading twice in a row. If the counter gives 10 and
    // then 11, Reading is 1.
    const unsigned long long Reading = Server.GlobalStatus("Ssl_finished_accepts") - Before;
    // Each successful LogIn stops after its first click, so these four modes add exactly four
    // encrypted logins.
    for (const TLoginDetails& Login : {Account(Server, kReader, kReaderPassword, mePreferred),
                                       Account(Server, kReader, kReaderPassword, meRequired),
                                       Account(Server, kReader, kReaderPassword, meRequired, Server.CaFile()),
                                       Account(Server, kReader, kReaderPassword, meVerifyServer, Server.CaFile())})
        EXPECT_EQ(LogIn(Login).Listed, Theirs) << "mode " << int(Login.Encryption);
    // Two readings lie between Before and this value: the one that measured Reading and this one.
    // With Reading 1 and Before 10, the four logins bring the counter to 15 and this reading gives
    // 16, a difference of 6 = 2 * 1 + 4.
    EXPECT_EQ(Server.GlobalStatus("Ssl_finished_accepts") - Before, 2 * Reading + 4);

    // 2026 is the client library's own TLS error, while 1045 above is the server's answer: here
    // the client breaks off before the account is judged.
    ExpectRefused(LogIn(Account(Server, kReader, kReaderPassword, meVerifyServer, Server.OtherCaFile())), "2026: ",
                  "certificate");
    // Comes after the counter checks, because a restart starts the server's status counters
    // afresh. The CA file used next is the one accepted above, so only the server's new
    // certificate can cause the refusal.
    Server.RestartWith(TServerTls::OtherHostCertificate);
    ExpectRefused(LogIn(Account(Server, kReader, kReaderPassword, meVerifyServer, Server.CaFile())), "2026: ",
                  "certificate");
    // Only the check refused it: without it the same server is reached.
    EXPECT_EQ(LogIn(Account(Server, kReader, kReaderPassword, meRequired)).Listed, Theirs);
}

TEST(EncryptedLogin, AccountsWithAClientCertificateOrEd25519ListWhatTheServersClientLists)
{
    // Without the seeded catalogue, the databases made below are the only ones to grant on.
    TestServer Server({.Seed = false, .Tls = TServerTls::OwnCertificate, .RequireSecureTransport = true,
                       .Ed25519 = true});
    Server.Execute("CREATE DATABASE cert_db; CREATE DATABASE ed_db;"
                   "CREATE USER holder@'127.0.0.1' IDENTIFIED BY 'h pw' REQUIRE X509;"
                   "GRANT SELECT ON cert_db.* TO holder@'127.0.0.1';"
                   "CREATE USER edwin@'127.0.0.1' IDENTIFIED VIA ed25519 USING PASSWORD('ed pw');"
                   "GRANT SELECT ON ed_db.* TO edwin@'127.0.0.1';");
    const std::string Ca = "--ssl-ca=" + Server.CaFile();

    const Lines Holders = Server.ClientColumnAs({"--user=holder", "--password=h pw", Ca,
                                                 "--ssl-cert=" + Server.ClientCertFile(),
                                                 "--ssl-key=" + Server.ClientKeyFile()},
                                                "SHOW DATABASES;");
    ASSERT_EQ(Holders, (Lines{"cert_db", "information_schema"}));
    TLoginDetails Holder = Account(Server, "holder", "h pw", meVerifyServer, Server.CaFile());
    // The password is right; REQUIRE X509 alone makes the server refuse. The same details then
    // succeed once certificate and key are added, which shows that both reach the server.
    ExpectRefused(LogIn(Holder), "1045: ", "Access denied");
    Holder.SslCert = Server.ClientCertFile();
    Holder.SslKey = Server.ClientKeyFile();
    EXPECT_EQ(LogIn(Holder).Listed, Holders);

    const Lines Edwins = Server.ClientColumnAs({"--user=edwin", "--password=ed pw", Ca}, "SHOW DATABASES;");
    ASSERT_EQ(Edwins, (Lines{"ed_db", "information_schema"}));
    EXPECT_EQ(LogIn(Account(Server, "edwin", "ed pw", meVerifyServer, Server.CaFile())).Listed, Edwins);
    // The ed25519 login must work without a CA file too, not only when the server's certificate is
    // verified.
    EXPECT_EQ(LogIn(Account(Server, "edwin", "ed pw", meRequired)).Listed, Edwins);
}

// The catalogue statements this server has run so far.
unsigned long long CatalogueStatements(const TestServer& Server)
{
    // Callers compare two sums for equality, which relies on reading a status counter adding
    // nothing to these four.
    unsigned long long Sum = 0;
    for (const char* Counter : {"Com_show_databases", "Com_show_tables", "Com_show_fields", "Com_show_keys"})
        Sum += Server.GlobalStatus(Counter);
    return Sum;
}

TEST(EncryptedLogin, OnAServerWithoutEncryptionOnlyPreferredLogsIn)
{
    // The counters are global: a server of its own, which no other test process lists on.
    const TestServer Server(false);
    // Runs before the first count, because this SHOW DATABASES would itself raise
    // Com_show_databases.
    const Lines Theirs = Server.ClientColumn("SHOW DATABASES;");
    const unsigned long long Before = CatalogueStatements(Server);
    ExpectRefused(LogIn(Account(Server, "root", "", meRequired)), "", "offers no encryption");
    ExpectRefused(LogIn(Account(Server, "root", "", meVerifyServer)), "", "SSL");
    // An unchanged sum shows that neither refused login went on to list anything over an
    // unencrypted session.
    EXPECT_EQ(CatalogueStatements(Server), Before);

    EXPECT_EQ(LogIn(Account(Server, "root", "", mePreferred)).Listed, Theirs);
    // One more than before: the single SHOW DATABASES behind the button, now over an unencrypted
    // session.
    EXPECT_EQ(CatalogueStatements(Server), Before + 1);
}

// Every text that the login dialog shows or gives to assistive technology.
Lines TextsOf(const TLoginDialog& Dialog)
{
    // The title is taken here because findChildren returns the descendants and not the dialog
    // itself.
    Lines Texts{Dialog.windowTitle().toStdString()};
    for (const QWidget* Widget : Dialog.findChildren<QWidget*>()) {
        for (const QString& Text : {Widget->toolTip(), Widget->accessibleName(), Widget->accessibleDescription(),
                                    Widget->whatsThis()})
            Texts.push_back(Text.toStdString());
        if (const auto* Label = qobject_cast<const QLabel*>(Widget))
            Texts.push_back(Label->text().toStdString());
        // text() gives the real content even where the field shows dots, so a password filled into
        // a masked field is found as well.
        if (const auto* Edit = qobject_cast<const QLineEdit*>(Widget))
            Texts.push_back(Edit->text().toStdString());
        if (const auto* Button = qobject_cast<const QAbstractButton*>(Widget))
            Texts.push_back(Button->text().toStdString());
        // Takes every entry, not just the current one.
        if (const auto* Choice = qobject_cast<const QComboBox*>(Widget))
            for (int I = 0; I < Choice->count(); ++I)
                Texts.push_back(Choice->itemText(I).toStdString());
    }
    return Texts;
}

// The fragment must lie within a single text; one split over two widgets is not found.
bool AnyContains(const Lines& Texts, const std::string& Fragment)
{
    return std::any_of(Texts.begin(), Texts.end(),
                       [&Fragment](const std::string& Text) { return Text.find(Fragment) != std::string::npos; });
}

struct TFailure {
    const char* Name;
    std::string Host;
    unsigned Port; // 0: the shared server's
    std::string Password;
    TMySQLEncryption Encryption;
    const char* Start; // how the reason starts
    const char* Words; // what it holds, and the dialog shows
};

TEST(LoginFailureReason, EachFailureShowsItsReasonAndNeverThePassword)
{
    const TestServer& Server = TestServer::Shared();
    // Must equal the password in the statement below. It is unusual enough not to turn up in a
    // dialog by chance.
    const std::string Typed = "Typed-s3cret pw";
    Server.Execute("CREATE OR REPLACE USER typist@'127.0.0.1' IDENTIFIED BY 'Typed-s3cret pw';");
    // The host under .invalid can never resolve, as that top-level domain is reserved. The
    // wrong-password case carries its own password, so the leak checks look for what was actually
    // sent.
    const TFailure Failures[] = {
        {"wrong password", TestServer::Host(), 0, "Wrong-s3cret pw", meOff, "1045: ",
         "Access denied for user 'typist'@'127.0.0.1'"},
        {"closed port", TestServer::Host(), 1, Typed, meOff, "2002: ", "Can't connect to server on '127.0.0.1'"},
        {"unknown host", "no-such-host.invalid", 0, Typed, meOff, "2005: ", "Unknown server host"},
        {"encryption refused", TestServer::Host(), 0, Typed, meRequired, "", "offers no encryption"},
    };
    for (const TFailure& Failure : Failures) {
        SCOPED_TRACE(Failure.Name);
        // A Port of 0 becomes the shared server's; the closed-port case keeps its 1.
        auto W = LoggingInAs({.Host = Failure.Host, .Port = Failure.Port ? Failure.Port : Server.Port(),
                              .User = "typist", .Password = Failure.Password, .LastAttemptFailed = false,
                              .Encryption = Failure.Encryption});
        W->MySQLConnection1->ServerOption()->DirectConnection()->TimeOut = 5;
        W->Button1->Click();
        AwaitRequests(*W);
        ASSERT_FALSE(W->MySQLConnection1->Connected());
        const std::string Reason = W->MySQLConnection1->ConnectError();
        EXPECT_TRUE(Reason.starts_with(Failure.Start)) << Reason;
        EXPECT_NE(Reason.find(Failure.Words), std::string::npos) << Reason;
        EXPECT_EQ(Reason.find(Failure.Password), std::string::npos) << Reason;

        // The next attempt shows the real dialog.
        W->LoginPrompt = [&W](TLoginDetails& Details) { return ShowLoginDialog(W->Widget(), Details); };
        Lines Shown;
        // Registered before the click, since the dialog holds up the login until it is closed. The
        // texts are copied out while it still exists, and reject() then lets the click finish.
        OnLoginDialog([&Shown](TLoginDialog& Dialog) {
            Shown = TextsOf(Dialog);
            Dialog.reject();
        });
        W->Button1->Click();
        AwaitRequests(*W);
        // Also proves that the dialog appeared: with Shown empty, the password check after it
        // would pass without having looked at anything.
        EXPECT_TRUE(AnyContains(Shown, Failure.Words));
        EXPECT_FALSE(AnyContains(Shown, Failure.Password));
    }
}

} // namespace
