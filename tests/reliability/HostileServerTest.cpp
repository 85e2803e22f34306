// Servers that answer with what no real server sends (HostileServer.h), with the real client
// library: the component and the real window never crash, a list ends unchanged or with exactly
// the names that were sent, and a later press behaves as the connection now allows.
#include "HostileServer.h"
#include "RealClient.h"
#include "connection/RequestRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// What a scenario answers with crafted bytes.
enum class TTarget { Login, Databases, Tables, Columns, Indexes };

struct THostileCase {
    const char* Scenario;  // as hostile-server.py names it
    TTarget Target;
    // The names the target listing may append; null where it must leave its list unchanged.
    std::function<Lines()> Complete;
    bool MayStayUnchanged;  // the library may refuse the answer instead
    bool Closes;            // the server ends the connection after its crafted answer

    friend void PrintTo(const THostileCase& Case, std::ostream* Out) { *Out << Case.Scenario; }
};

template <std::size_t N>
Lines Names(const std::array<const char*, N>& Array)
{
    return {Array.begin(), Array.end()};
}

Lines HugeBetween()
{
    return {"alpha", std::string(4 << 20, 'h'), "beta"};
}

Lines Many()
{
    Lines Result;
    char Name[16];
    for (int I = 0; I < 200000; ++I) {
        std::snprintf(Name, sizeof Name, "n%06d", I);
        Result.emplace_back(Name);
    }
    return Result;
}

Lines OddBytes()
{
    // A field is a NUL-terminated text: a name with a NUL in it is listed up to that NUL.
    return {"nul", "\xff\xfe not utf-8", "\xc3\x28", "caf\xc3\xa9", "\x01\x7f"};
}

const THostileCase kCases[] = {
    {"baseline", TTarget::Databases, [] { return Names(kHostileDatabases); }, false, false},
    {"index-one-column", TTarget::Indexes, nullptr, true, false},
    {"index-two-columns", TTarget::Indexes, nullptr, true, false},
    {"index-three-columns", TTarget::Indexes, [] { return Names(kHostileIndexes); }, false, false},
    {"no-result", TTarget::Databases, nullptr, true, false},
    {"null-names", TTarget::Databases, [] { return Lines{"alpha", "", "beta"}; }, false, false},
    {"huge-name", TTarget::Databases, HugeBetween, false, false},
    {"huge-table-name", TTarget::Tables, [] { return Lines{std::string(4 << 20, 'h')}; }, false, false},
    {"odd-bytes", TTarget::Databases, OddBytes, false, false},
    {"many-names", TTarget::Databases, Many, false, false},
    {"cut-in-result", TTarget::Databases, nullptr, true, true},
    {"garbage-after-header", TTarget::Databases, nullptr, true, true},
    // The library may or may not check sequence numbers; either way the list is all or nothing.
    {"wrong-sequence", TTarget::Databases, [] { return Names(kHostileDatabases); }, true, true},
    // Rows shorter than their result: the library may pad them with NULL fields.
    {"short-row", TTarget::Indexes, [] { return Lines{"", ""}; }, true, true},
    {"unknown-auth-method", TTarget::Login, nullptr, true, false},
    {"close-after-handshake", TTarget::Login, nullptr, true, false},
};

std::string CaseName(const testing::TestParamInfo<THostileCase>& Info)
{
    std::string Name = Info.param.Scenario;
    std::replace(Name.begin(), Name.end(), '-', '_');
    return Name;
}

// Before plus what the case allows, or a failure message naming what was found.
testing::AssertionResult UnchangedOrComplete(const THostileCase& Case, const Lines& Before, const Lines& After)
{
    if (Case.MayStayUnchanged && After == Before)
        return testing::AssertionSuccess();
    if (Case.Complete) {
        Lines Expected = Before;
        const Lines Sent = Case.Complete();
        Expected.insert(Expected.end(), Sent.begin(), Sent.end());
        if (After == Expected)
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << Case.Scenario << ": the list holds " << After.size()
                                       << " names, neither unchanged nor the complete listing";
}

class HostileServerComponent : public testing::TestWithParam<THostileCase> {};

// The crafted answer's listing into a list that holds "kept".
Lines ListTarget(TMySQLConnection& C, TTarget Target)
{
    TStringList List;
    List.Add("kept");
    switch (Target) {
    case TTarget::Login:
    case TTarget::Databases:
        C.ListDatabases(&List);
        break;
    case TTarget::Tables:
        C.ListTables("alpha", &List);
        break;
    case TTarget::Columns:
        C.ListColumns("alpha", "t1", &List);
        break;
    case TTarget::Indexes:
        C.ListIndexes("alpha", "t1", &List);
        break;
    }
    return List.Items();
}

TEST_P(HostileServerComponent, ListsAllOrNothingAndGoesOnAsTheConnectionAllows)
{
    const THostileCase& Case = GetParam();
    THostileServer Server(Case.Scenario);
    auto C = NewConnection(Server.Port());

    const bool LoggedIn = C->Connect();
    EXPECT_EQ(LoggedIn, Case.Target != TTarget::Login);
    EXPECT_TRUE(UnchangedOrComplete(Case, {"kept"}, ListTarget(*C, Case.Target)));

    // A later listing: the catalogue while the connection lasts, nothing once it is gone.
    TStringList Tables;
    C->ListTables("alpha", &Tables);
    const bool Alive = LoggedIn && !Case.Closes;
    if (Case.Target != TTarget::Tables) {
        EXPECT_EQ(Tables.Items(), Alive ? Names(kHostileTables) : Lines{});
    }
    EXPECT_EQ(C->Connect(), LoggedIn);  // a refused login stays refused
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileServerComponent, testing::ValuesIn(kCases), CaseName);

class HostileServerWindow : public testing::TestWithParam<THostileCase> {
protected:
    // Presses and selects its way to the target listing, as a user would; returns what the
    // list or tree shows for it.
    Lines ShowTarget(TForm1& W, TTarget Target)
    {
        if (Target == TTarget::Indexes)
            return TreeIndexes(W);
        W.Button1->Click();
        AwaitRequests(W);
        if (Target == TTarget::Databases || Target == TTarget::Login)
            return ItemsOf(*W.ListBox1);
        if (!Select(*W.ListBox1, "alpha"))
            return {"alpha not listed"};
        W.Button2->Click();
        AwaitRequests(W);
        if (Target == TTarget::Tables)
            return ItemsOf(*W.ListBox2);
        if (!Select(*W.ListBox2, "t1"))
            return {"t1 not listed"};
        W.Button3->Click();
        AwaitRequests(W);
        return ItemsOf(*W.ListBox3);
    }

    static Lines TreeIndexes(TForm1& W)
    {
        W.Button4->Click();
        AwaitRequests(W);
        TTreeNode* Db = TopLevel(*W.TreeView1, "alpha");
        if (!Db)
            return {"alpha not listed"};
        Db->Expand();
        AwaitRequests(W);
        TTreeNode* Table = Child(*Db, "t1");
        if (!Table)
            return {"t1 not listed"};
        Table->Expand();
        AwaitRequests(W);
        TTreeNode* Group = Child(*Table, "index");
        if (!Group)
            return {"no index group"};
        Group->Expand();
        AwaitRequests(W);
        return TextsOf(*Group);
    }

    static Lines TopLevelTexts(const TTreeView& Tree)
    {
        Lines Result;
        for (int I = 0; I < Tree.Items().TopLevelCount(); ++I)
            Result.push_back(Tree.Items().TopLevelItem(I)->Text());
        return Result;
    }
};

TEST_P(HostileServerWindow, ShowsAllOrNothingAndStaysUsable)
{
    const THostileCase& Case = GetParam();
    THostileServer Server(Case.Scenario);
    auto W = NewWindowOn(Server.Port());
    int Prompts = 0;
    W->LoginPrompt = [&Prompts](TLoginDetails&) {
        ++Prompts;
        return true;
    };

    const Lines Shown = ShowTarget(*W, Case.Target);
    EXPECT_TRUE(UnchangedOrComplete(Case, {}, Shown));

    // A later press: "Build Tree" lists the databases again, over the same connection while it
    // lasts, else over a new one, which gets the same answers.
    W->Button4->Click();
    AwaitRequests(*W);
    const Lines Databases = Case.Target == TTarget::Databases ? Shown : Names(kHostileDatabases);
    EXPECT_EQ(TopLevelTexts(*W->TreeView1), Case.Target != TTarget::Login ? Databases : Lines{});
    // Each press without a connection asks for a login again.
    EXPECT_EQ(Prompts, Case.Target == TTarget::Login ? 2 : 1);

    W->Close();
    W.reset();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileServerWindow, testing::ValuesIn(kCases), CaseName);

// A definition is one row with its text. Any other answer fails with the reason, and the result
// keeps what it held before the request: nothing of a failed answer is taken.
TEST(HostileServerDefinition, IsOneRowWithItsTextOrFailsLeavingTheResultAsItWas)
{
    const struct {
        const char* Scenario;
        const char* Definition; // null: the result keeps its own
        const char* Reason;
    } Cases[] = {
        {"baseline", "x", ""},
        {"definition-twice", nullptr, "The server's answer has 2 rows; a definition has one."},
        {"definition-none", nullptr, "The server's answer has 0 rows; a definition has one."},
        {"definition-null", nullptr, "The server sent no definition, or one longer than 64 MiB."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Scenario);
        THostileServer Server(Case.Scenario);
        auto C = NewConnection(Server.Port());
        ASSERT_TRUE(C->Connect());
        TListingResult Result;
        Result.Names = {"kept"};
        Result.Definition = "kept";
        C->Requests().Call([&Result](TSession& Session) {
            Session.List(TListingRequest::Definition("alpha", "t1", false), Result);
        });
        EXPECT_EQ(Result.Failure.Reason, Case.Reason);
        EXPECT_EQ(Result.Definition, Case.Definition ? Case.Definition : "kept");
        EXPECT_EQ(Result.Names, Case.Definition ? std::vector<String>{} : std::vector<String>{"kept"});
    }
}

// A server whose greeting offers no encryption, offers it only to the first connection, or that
// asks for a login method that sends the password as typed after the login packet. What each
// mode sends it, with the real client library: never the password, and no login packet where
// the session would not be encrypted under a mode that must encrypt.
struct TEncryptionCase {
    const char* Name;
    const char* Scenario;
    TMySQLEncryption Mode;
    Lines Arrived;      // what the server got, in order
    const char* Words;  // in the reason; null: the login succeeds

    friend void PrintTo(const TEncryptionCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class HostileServerEncryption : public testing::TestWithParam<TEncryptionCase> {};

TEST_P(HostileServerEncryption, SendsNeitherThePasswordNorALoginThatTheModeForbids)
{
    const TEncryptionCase& Case = GetParam();
    THostileServer Server(Case.Scenario);
    auto C = NewConnection(Server.Port());
    C->ServerOption()->DirectConnection()->Encryption = Case.Mode;
    C->ServerOption()->DirectConnection()->UserPassword = "Hunter2-typed";

    EXPECT_EQ(C->Connect(), Case.Words == nullptr);
    EXPECT_EQ(Server.Arrived(), Case.Arrived);
    for (const std::string& Line : Server.Noted())
        EXPECT_EQ(Line.find("Hunter2"), std::string::npos) << Line;
    if (Case.Words) {
        EXPECT_NE(C->ConnectError().find(Case.Words), std::string::npos) << C->ConnectError();
        TStringList List;
        C->ListDatabases(&List);
        EXPECT_EQ(Server.Arrived(), Case.Arrived); // and no statement after it
    }
}

const char* const kOffersNone =
    "offers no encryption, which encryption \u201CRequired\u201D asks for; the login was not sent.";
// The client library's refusal of a server that offers no encryption, or gives none after the
// SSL request.
const char* const kNoTls = "2026: ";
const char* const kClearTextRefused =
    "The server asked to switch to a login method that the program does not allow here. It allows "
    "mysql_native_password,client_ed25519,auth_gssapi_client; a method that sends the password as typed only over "
    "the local socket or with encryption \u201CVerify server\u201D. The password was not sent.";

INSTANTIATE_TEST_SUITE_P(
    Modes, HostileServerEncryption,
    testing::Values(
        TEncryptionCase{"Off", "baseline", meOff, {"login"}, nullptr},
        TEncryptionCase{"Preferred", "baseline", mePreferred, {"login"}, nullptr},
        TEncryptionCase{"Required", "baseline", meRequired, {}, kOffersNone},
        TEncryptionCase{"VerifyServer", "baseline", meVerifyServer, {}, kNoTls},
        // The relay reads the greeting on the connection that carries the login: the server's
        // change of answer for a later connection is never asked for.
        TEncryptionCase{"OffOfferedOnce", "encryption-offered-once", meOff, {"login"}, nullptr},
        TEncryptionCase{"PreferredOfferedOnce", "encryption-offered-once", mePreferred, {"ssl-request"}, kNoTls},
        TEncryptionCase{"RequiredOfferedOnce", "encryption-offered-once", meRequired, {"ssl-request"}, kNoTls},
        TEncryptionCase{"VerifyServerOfferedOnce", "encryption-offered-once", meVerifyServer, {"ssl-request"},
                        kNoTls},
        TEncryptionCase{"OffClearPassword", "switch-to-clear-password", meOff, {"login"}, kClearTextRefused},
        TEncryptionCase{"PreferredClearPassword", "switch-to-clear-password", mePreferred, {"login"},
                        kClearTextRefused},
        TEncryptionCase{"RequiredClearPassword", "switch-to-clear-password", meRequired, {}, kOffersNone},
        TEncryptionCase{"VerifyServerClearPassword", "switch-to-clear-password", meVerifyServer, {}, kNoTls},
        TEncryptionCase{"OffDialog", "switch-to-dialog", meOff, {"login"}, kClearTextRefused},
        TEncryptionCase{"PreferredDialog", "switch-to-dialog", mePreferred, {"login"}, kClearTextRefused},
        // Named in the greeting: refused before the login packet, and named.
        TEncryptionCase{"OffClearPasswordInTheGreeting", "greeting-clear-password", meOff, {},
                        "The server asked for the login method \u201Cmysql_clear_password\u201D, which would send the "
                        "password as typed; the program allows it only over the local socket or with encryption "
                        "\u201CVerify server\u201D. The password was not sent."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A socket file left in the settings is not where a login to a host over the network goes:
// the greeting that encryption "Required" judges is the named host's.
TEST(HostileServerEncryption, ALoginToAHostIgnoresASocketFileLeftInTheSettings)
{
    THostileServer Server("baseline");
    auto C = NewConnection(Server.Port());
    TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
    ASSERT_FALSE(IsLocalSocketHost(Direct.Host)) << Direct.Host;
    Direct.Encryption = meRequired;
    Direct.Socket = "/no-such-folder/mysqld.sock";
    EXPECT_FALSE(C->Connect());
    EXPECT_NE(C->ConnectError().find(kOffersNone), std::string::npos) << C->ConnectError();
}

// A server that asks for a file of the client's machine in answer to a statement: the login
// never offers local files, and none comes back.
TEST(HostileServerLocalFile, IsNeitherOfferedNorSent)
{
    THostileServer Server("local-file-request");
    auto C = NewConnection(Server.Port());
    ASSERT_TRUE(C->Connect());
    TStringList List;
    C->ListDatabases(&List);
    EXPECT_TRUE(List.Items().empty());
    const Lines Noted = Server.Noted();
    ASSERT_EQ(Noted.size(), 2u);
    const unsigned long Flags = std::stoul(Noted[0].substr(Noted[0].find(": ") + 2), nullptr, 16);
    EXPECT_EQ(Flags & 0x80, 0u) << Noted[0]; // CLIENT_LOCAL_FILES
    EXPECT_EQ(Noted[1], "local-file-bytes: 0");
}

} // namespace
