// The real window and a real server with a proxy of ours between them (FaultProxy.h), which
// cuts the connection at a spread of byte offsets of the login and of each listing, both ways,
// or lets bytes through slowly. A cut gives a refused login, or a listing sent once more over a
// new connection; never a half list, a crash or a hang. Slow bytes still give every list
// complete.
#include "Catalogue.h"
#include "FaultProxy.h"
#include "RealClient.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <tuple>

namespace {

// The window's exchanges with the server while it browses, in order.
enum TStep { Login, Databases, Tables, Columns, TreeDatabases, TreeTables, Indexes, StepCount };

using TShown = std::array<Lines, StepCount>;  // what each step showed; nothing for Login
using TMarks = std::array<TPassed, StepCount>;  // bytes passed when each step was done

Lines TopLevelTexts(const TTreeView& Tree)
{
    Lines Result;
    for (int I = 0; I < Tree.Items().TopLevelCount(); ++I)
        Result.push_back(Tree.Items().TopLevelItem(I)->Text());
    return Result;
}

// Lists shop and its table order_lines with the three buttons, then opens the same table's
// index group in the tree. A step whose selection or node is missing shows nothing, and the
// next press goes on all the same. Mark(Step) is called once each step is done.
TShown Browse(TForm1& W, const std::function<void(TStep)>& Mark)
{
    TShown Shown;
    Mark(Login);
    W.Button1->Click();
    AwaitRequests(W);
    Shown[Databases] = ItemsOf(*W.ListBox1);
    Mark(Databases);
    if (Select(*W.ListBox1, kShopDb)) {
        W.Button2->Click();
        AwaitRequests(W);
    }
    Shown[Tables] = ItemsOf(*W.ListBox2);
    Mark(Tables);
    if (Select(*W.ListBox2, kOrderLinesTable)) {
        W.Button3->Click();
        AwaitRequests(W);
    }
    Shown[Columns] = ItemsOf(*W.ListBox3);
    Mark(Columns);
    W.Button4->Click();
    AwaitRequests(W);
    Shown[TreeDatabases] = TopLevelTexts(*W.TreeView1);
    Mark(TreeDatabases);
    TTreeNode* Db = TopLevel(*W.TreeView1, kShopDb);
    if (Db) {
        Db->Expand();
        AwaitRequests(W);
    }
    Shown[TreeTables] = Db ? TextsOf(*Db) : Lines{};
    Mark(TreeTables);
    TTreeNode* Table = Db ? Child(*Db, kOrderLinesTable) : nullptr;
    if (Table) {
        Table->Expand();
        AwaitRequests(W);
    }
    TTreeNode* Group = Table ? Child(*Table, "index") : nullptr;
    if (Group) {
        Group->Expand();
        AwaitRequests(W);
    }
    Shown[Indexes] = Group ? TextsOf(*Group) : Lines{};
    Mark(Indexes);
    return Shown;
}

// One seeded server with encryption for the whole test process, started on first use. Its
// certificate names 127.0.0.1, which the proxy's address is too, so the client's check of the
// host name passes through the proxy.
TestServer& TlsServer()
{
    static TestServer Server(TServerSetup{.Tls = TServerTls::OwnCertificate});
    return Server;
}

// How the window reaches the server: which server, and what the login asks for. Every cut
// below runs over each. Slack is how far the end of an exchange may move from one connection
// to the next: the server's signature in an encrypted handshake (ECDSA, DER-encoded) is not
// always the same length, so cuts near a boundary keep that far inside it.
struct TTransport {
    const char* Name;
    TestServer& (*Server)();
    std::function<void(TMySQLDirectConnect&, const TestServer&)> Configure;
    std::size_t Slack;

    friend void PrintTo(const TTransport& Transport, std::ostream* Out) { *Out << Transport.Name; }
};

const TTransport kTransports[] = {
    {"plain", &TestServer::Shared, [](TMySQLDirectConnect&, const TestServer&) {}, 0},
    {"tls", &TlsServer,
     [](TMySQLDirectConnect& Direct, const TestServer& Server) {
         Direct.Encryption = meVerifyServer;
         Direct.SslCA = Server.CaFile();
     },
     8},
};

// A proxy to Transport's server that passes everything, or cuts or delays as asked.
TFaultProxy ProxyTo(const TTransport& Transport, std::optional<TCut> Cut = {}, std::optional<TDelay> Delay = {})
{
    return TFaultProxy(Transport.Server().Port(), Cut, Delay);
}

// A window over Proxy, configured for Transport, its prompt accepting the stored login.
std::unique_ptr<TForm1> WindowThrough(const TFaultProxy& Proxy, const TTransport& Transport)
{
    auto W = NewWindowOn(Proxy.Port());
    Transport.Configure(*W->MySQLConnection1->ServerOption()->DirectConnection(), Transport.Server());
    return W;
}

// One browse through a proxy that passes everything: what it shows, and where each step ends.
struct TReference {
    TShown Shown;
    TMarks Marks;
};

const TReference& Reference(const TTransport& Transport)
{
    static std::map<std::string, TReference> Done;
    auto Found = Done.find(Transport.Name);
    if (Found != Done.end())
        return Found->second;
    TFaultProxy Proxy = ProxyTo(Transport);
    auto W = WindowThrough(Proxy, Transport);
    TReference R;
    R.Shown = Browse(*W, [&](TStep Step) {
        if (Step == Login)  // the connection the first press would make, made on its own
            W->MySQLConnection1->Connect();
        R.Marks[Step] = Proxy.Passed();
    });
    return Done.emplace(Transport.Name, std::move(R)).first->second;
}

// The steps whose exchanges are cut; the tree's own listings of databases and tables repeat
// statements already cut in the lists.
const TStep kCutSteps[] = {Login, Databases, Tables, Columns, Indexes};
const char* const kStepNames[] = {"login", "databases", "tables", "columns", "tree_databases", "tree_tables", "indexes"};

// The first, a middle and the last byte of Step's exchange in Direction, the first and the
// last moved Slack bytes inward (the login's first byte stays: it cannot move).
std::array<std::size_t, 3> CutOffsets(const TMarks& Marks, TStep Step, TDirection Direction, std::size_t Slack)
{
    const auto Way = [Direction](const TPassed& P) { return Direction == TDirection::ToServer ? P.ToServer : P.ToClient; };
    const std::size_t Start = Step == Login ? 0 : Way(Marks[Step - 1]) + Slack;
    const std::size_t End = Way(Marks[Step]) - Slack;
    return {Start, (Start + End) / 2, End - 1};
}

class FaultProxyCuts : public testing::TestWithParam<std::tuple<TTransport, TStep>> {};

TEST_P(FaultProxyCuts, ACutRefusesTheLoginOrLeavesEachListWholeOrEmpty)
{
    const auto& [Transport, Step] = GetParam();
    const TReference& Ref = Reference(Transport);
    ASSERT_EQ(Ref.Shown[Databases], Transport.Server().ClientColumn("SHOW DATABASES;"));
    ASSERT_FALSE(Ref.Shown[Indexes].empty());

    for (TDirection Direction : {TDirection::ToServer, TDirection::ToClient}) {
        for (std::size_t Offset : CutOffsets(Ref.Marks, Step, Direction, Transport.Slack)) {
            SCOPED_TRACE((Direction == TDirection::ToServer ? "to server, " : "to client, ") +
                         std::to_string(Offset) + " bytes");
            TFaultProxy Proxy = ProxyTo(Transport, TCut{Direction, Offset});
            auto W = WindowThrough(Proxy, Transport);
            const TShown Shown = Browse(*W, [](TStep) {});
            // Every step before the cut shows what it always shows. A cut login shows nothing
            // after it. A cut listing is sent once more over a new connection, which the proxy
            // cuts at the same place: each list from there on is whole or empty, never half.
            for (int S = Databases; S < StepCount; ++S) {
                const Lines& Expected = S < Step || (Step != Login && !Shown[S].empty()) ? Ref.Shown[S] : Lines{};
                EXPECT_EQ(Shown[S], Expected) << kStepNames[S];
            }
            EXPECT_TRUE(Step != Login || !W->MySQLConnection1->Connected());
            W->Close();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultProxyCuts, testing::Combine(testing::ValuesIn(kTransports), testing::ValuesIn(kCutSteps)),
                         [](const testing::TestParamInfo<FaultProxyCuts::ParamType>& Info) {
                             return std::string(std::get<0>(Info.param).Name) + "_" +
                                    kStepNames[std::get<1>(Info.param)];
                         });

// A cut that happens once, in the middle of a listing's exchange either way: the listing is
// sent again over a new connection, and every list shows whole.
class FaultProxyCutOnce : public testing::TestWithParam<TStep> {};

TEST_P(FaultProxyCutOnce, TheCutListingIsSentAgainOverANewConnection)
{
    const TStep Step = GetParam();
    const TTransport& Transport = kTransports[0];
    const TReference& Ref = Reference(Transport);
    for (TDirection Direction : {TDirection::ToServer, TDirection::ToClient}) {
        const std::size_t Offset = CutOffsets(Ref.Marks, Step, Direction, Transport.Slack)[1];
        SCOPED_TRACE((Direction == TDirection::ToServer ? "to server, " : "to client, ") + std::to_string(Offset) +
                     " bytes");
        TFaultProxy Proxy = ProxyTo(Transport, TCut{Direction, Offset, true});
        auto W = WindowThrough(Proxy, Transport);
        const TShown Shown = Browse(*W, [](TStep) {});
        for (int S = Databases; S < StepCount; ++S)
            EXPECT_EQ(Shown[S], Ref.Shown[S]) << kStepNames[S];
        EXPECT_TRUE(W->MySQLConnection1->Connected());
        W->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, FaultProxyCutOnce, testing::Values(Databases, Tables, Columns, Indexes),
                         [](const testing::TestParamInfo<TStep>& Info) { return kStepNames[Info.param]; });

class FaultProxyDelays : public testing::TestWithParam<TTransport> {};

TEST_P(FaultProxyDelays, BytesInSmallSlowPiecesGiveEveryListCompleteWhileTheWindowAnswers)
{
    const TReference& Ref = Reference(GetParam());
    TFaultProxy Proxy = ProxyTo(GetParam(), std::nullopt, TDelay{7, 1});
    auto W = WindowThrough(Proxy, GetParam());
    // The window's timers tick while each request waits on the slow bytes.
    const TBusyTicks Ticks(*W);
    int Before = 0;
    EXPECT_EQ(Browse(*W,
                     [&](TStep Step) {
                         if (Step != Login) {
                             EXPECT_GT(Ticks.Count(), Before) << kStepNames[Step];
                         }
                         Before = Ticks.Count();
                     }),
              Ref.Shown);
    EXPECT_TRUE(W->MySQLConnection1->Connected());
}

INSTANTIATE_TEST_SUITE_P(Transports, FaultProxyDelays, testing::ValuesIn(kTransports),
                         [](const testing::TestParamInfo<TTransport>& Info) { return std::string(Info.param.Name); });

} // namespace
