// The schema tree against a real server: what Build Tree and each
// expansion show, how the items are numbered, and the walk to a place.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "connection/Find.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SchemaTree : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Server().Port();
    }
    static const TestServer& Server() { return TestServer::Shared(); }

    TTreeNode* Database(const char* Name) const { return TopLevel(*W->TreeView1, Name); }

    std::unique_ptr<TForm1> W;
};

void ExpectItem(const TTreeNode& Node, TDBTreeItemKind Kind, std::int32_t Id, std::int32_t ParentId)
{
    const TDBTreeItem& Item = ItemOf(Node);
    EXPECT_EQ(Item.Kind, Kind) << Node.Text();
    EXPECT_EQ(Item.Id, Id) << Node.Text();
    EXPECT_EQ(Item.ParentId, ParentId) << Node.Text();
}

TEST_F(SchemaTree, ItemsAreNumberedInOrderOfMakingAcrossRebuilds)
{
    W->Button4->Click();
    AwaitRequests(*W);
    const Lines Databases = Server().ClientColumn("SHOW DATABASES;");
    const auto N = static_cast<std::int32_t>(Databases.size());
    ASSERT_EQ(W->TreeView1->Items().TopLevelCount(), N);
    for (std::int32_t I = 0; I < N; ++I) {
        const TTreeNode& Node = *W->TreeView1->Items().TopLevelItem(I);
        EXPECT_EQ(Node.Text(), Databases[I]);
        ExpectItem(Node, ikDatabase, I + 1, 0);
        EXPECT_TRUE(Node.HasChildren());
        EXPECT_FALSE(ItemOf(Node).Loaded);
    }

    TTreeNode* Shop = Database(kShopDb);
    Shop->Expand();
    AwaitRequests(*W);
    const Lines Tables = Server().ClientColumn("SHOW TABLES FROM `shop`;");
    ASSERT_EQ(TextsOf(*Shop), Tables);
    for (int I = 0; I < Shop->Count(); ++I)
        ExpectItem(*Shop->Item(I), ikTable, N + 1 + I, ItemOf(*Shop).Id);

    TTreeNode* Orders = Child(*Shop, kOrderLinesTable);
    Orders->Expand();
    AwaitRequests(*W);
    const auto T = static_cast<std::int32_t>(Tables.size());
    ASSERT_EQ(TextsOf(*Orders), (Lines{"fields", "index"}));
    ExpectItem(*Orders->Item(0), ikFieldsGroup, N + T + 1, ItemOf(*Orders).Id);
    ExpectItem(*Orders->Item(1), ikIndexGroup, N + T + 2, ItemOf(*Orders).Id);

    TTreeNode* Fields = Orders->Item(0);
    Fields->Expand();
    AwaitRequests(*W);
    ASSERT_EQ(TextsOf(*Fields), (Lines{"order_id", "line_no", "product", "qty"}));
    for (int I = 0; I < Fields->Count(); ++I) {
        ExpectItem(*Fields->Item(I), ikColumn, N + T + 3 + I, ItemOf(*Fields).Id);
        EXPECT_FALSE(Fields->Item(I)->HasChildren());
    }
    EXPECT_EQ(W->ItemCount(), N + T + 6);

    // A rebuild removes everything and goes on counting.
    W->Button4->Click();
    AwaitRequests(*W);
    EXPECT_EQ(W->TreeView1->Items().Count(), N);
    ExpectItem(*W->TreeView1->Items().TopLevelItem(0), ikDatabase, N + T + 7, 0);
    EXPECT_EQ(W->ItemCount(), 2 * N + T + 6);
}

TEST_F(SchemaTree, IndexGroupsListOneEntryPerIndexedColumn)
{
    W->Button4->Click();
    AwaitRequests(*W);
    TTreeNode* Shop = Database(kShopDb);
    Shop->Expand();
    AwaitRequests(*W);
    TTreeNode* Orders = Child(*Shop, kOrderLinesTable);
    TTreeNode* Notes = Child(*Shop, kNotesTable);
    Orders->Expand();
    AwaitRequests(*W);
    Notes->Expand();
    AwaitRequests(*W);
    Orders->Item(1)->Expand();
    AwaitRequests(*W);
    Notes->Item(1)->Expand();
    AwaitRequests(*W);
    EXPECT_EQ(TextsOf(*Orders->Item(1)), (Lines{"PRIMARY", "PRIMARY", kByProductIndex}));
    EXPECT_EQ(ItemOf(*Orders->Item(1)->Item(0)).Kind, ikIndex);
    EXPECT_EQ(Notes->Item(1)->Count(), 0);
    EXPECT_TRUE(ItemOf(*Notes->Item(1)).Loaded);
}

TEST_F(SchemaTree, NamesLikeTheGroupsAreHandledByTheirKind)
{
    W->Button4->Click();
    AwaitRequests(*W);
    // Database "fields" holds table "index" with a column "fields" and an
    // index "fields"; database "index" holds table "fields".
    TTreeNode* FieldsDb = Database(kFieldsDb);
    FieldsDb->Expand();
    AwaitRequests(*W);
    ASSERT_EQ(TextsOf(*FieldsDb), Lines{kIndexTable});
    TTreeNode* IndexTable = FieldsDb->Item(0);
    IndexTable->Expand();
    AwaitRequests(*W);
    IndexTable->Item(0)->Expand();
    AwaitRequests(*W);
    IndexTable->Item(1)->Expand();
    AwaitRequests(*W);
    EXPECT_EQ(TextsOf(*IndexTable->Item(0)), (Lines{"fields", "index"}));
    EXPECT_EQ(TextsOf(*IndexTable->Item(1)), Lines{kFieldsIndex});

    TTreeNode* IndexDb = Database(kIndexDb);
    IndexDb->Expand();
    AwaitRequests(*W);
    ASSERT_EQ(TextsOf(*IndexDb), Lines{kFieldsTable});
    IndexDb->Item(0)->Expand();
    AwaitRequests(*W);
    IndexDb->Item(0)->Item(0)->Expand();
    AwaitRequests(*W);
    EXPECT_EQ(TextsOf(*IndexDb->Item(0)->Item(0)), Lines{"a"});
}

TEST_F(SchemaTree, OddNamesAndAnEmptyDatabase)
{
    W->Button4->Click();
    AwaitRequests(*W);
    for (const char* Db : {kOddDb, kBacktickDb, kUnicodeDb}) {
        TTreeNode* Node = Database(Db);
        ASSERT_NE(Node, nullptr) << Db;
        Node->Expand();
        AwaitRequests(*W);
        ASSERT_EQ(Node->Count(), 1) << Db;
        TTreeNode* Table = Node->Item(0);
        Table->Expand();
        AwaitRequests(*W);
        Table->Item(0)->Expand();
        AwaitRequests(*W);
        EXPECT_EQ(TextsOf(*Table->Item(0)), Server().ClientColumn(ShowColumnsStatement(Db, Table->Text()))) << Db;
    }
    TTreeNode* Empty = Database(kEmptyDb);
    Empty->Expand();
    AwaitRequests(*W);
    EXPECT_EQ(Empty->Count(), 0);
    EXPECT_TRUE(ItemOf(*Empty).Loaded);
    EXPECT_TRUE(Empty->HasChildren());
}

TEST(SchemaTreeOffline, BuildTreeWithoutAServerEmptiesTheTree)
{
    TestServer Private(true);
    auto W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Private.Port();
    W->Button4->Click();
    AwaitRequests(*W);
    ASSERT_GT(W->TreeView1->Items().Count(), 0);

    // The server goes: an expansion cannot log in again, asks for the login
    // (cancelled here) and leaves its node closed, to ask again when next
    // opened; a rebuild clears the tree, which stays empty.
    TTreeNode* Shop = TopLevel(*W->TreeView1, kShopDb);
    ASSERT_NE(Shop, nullptr);
    Private.Stop();
    int Prompts = 0;
    W->LoginPrompt = [&Prompts](TLoginDetails&) {
        ++Prompts;
        return false;
    };
    Shop->Expand();
    AwaitRequests(*W);
    EXPECT_EQ(Shop->Count(), 0);
    EXPECT_FALSE(Shop->Expanded());
    EXPECT_FALSE(ItemOf(*Shop).Loaded);
    W->Button4->Click();
    AwaitRequests(*W);
    EXPECT_EQ(W->TreeView1->Items().Count(), 0);
    EXPECT_FALSE(W->MySQLConnection1->Connected());
    EXPECT_EQ(Prompts, 2);
}

TEST(SchemaTreeOffline, BuildTreeBeforeAnyConnectionWhenUnreachable)
{
    TestServer Private(false);
    auto W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Private.Port();
    Private.Stop();
    W->Button4->Click();
    AwaitRequests(*W);
    EXPECT_EQ(W->TreeView1->Items().Count(), 0);
    EXPECT_FALSE(W->MySQLConnection1->Connected());
}

// The walk finds each level by its kind: in database "fields" the table
// "index" holds a column and an index both called "fields"; in database
// "index" the table "fields" holds the column "a". Each walk starts from an
// empty tree, which it builds.
class Walking : public SchemaTree, public testing::WithParamInterface<TTreePlace> {};

TEST_P(Walking, ReachesThePlaceByKindWhateverTheNamesSay)
{
    const TTreePlace& Place = GetParam();
    ASSERT_EQ(W->TreeView1->Items().Count(), 0);
    TWalk Walk;
    Walk.Select = Place;
    Walk.Words = TWalkWords::NotInTree;
    Walk.BuildFirst = true;
    W->TreeWalk().Start(std::move(Walk));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W->TreeWalk().Busy(); }, 60000));
    const TTreeNode* Selected = W->TreeView1->Selected();
    ASSERT_NE(Selected, nullptr);
    EXPECT_EQ(PlaceOf(*Selected), Place);
    if (const std::optional<TDBTreeItemKind> Group = GroupOf(Place.Kind); Group && Place.Kind != *Group) {
        EXPECT_EQ(ItemOf(*Selected->Parent()).Kind, *Group);
    }
    EXPECT_EQ(W->Requests().Status().Message()->text().contains("is not in the tree"), false);
}

INSTANTIATE_TEST_SUITE_P(Places, Walking,
                         testing::Values(TTreePlace{ikColumn, kFieldsDb, kIndexTable, "fields"},
                                         TTreePlace{ikIndex, kFieldsDb, kIndexTable, kFieldsIndex},
                                         TTreePlace{ikIndexGroup, kFieldsDb, kIndexTable, {}},
                                         TTreePlace{ikFieldsGroup, kIndexDb, kFieldsTable, {}},
                                         TTreePlace{ikColumn, kIndexDb, kFieldsTable, "a"},
                                         TTreePlace{ikTable, kIndexDb, kFieldsTable, {}}),
                         [](const testing::TestParamInfo<TTreePlace>& Info) {
                             return "Case" + std::to_string(Info.index);
                         });

// F5 pressed while a walk is under way, between two of its steps (no request
// out, no names going in): the refresh waits for the walk, which ends where
// it was going.
TEST_F(SchemaTree, ARefreshWhileAWalkIsUnderWayLeavesTheWalkItsWay)
{
    bool Pressed = false;
    QObject::connect(&W->TreeView1->Items().Model(), &QAbstractItemModel::rowsInserted, W->TreeView1->View(),
                     [this, &Pressed] {
                         if (!std::exchange(Pressed, true))
                             W->Refresh(*W->TreeView1);
                     },
                     Qt::QueuedConnection);
    W->Reveal(TFoundRow{kShopDb, kOrderLinesTable, "qty", {}, true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W->TreeWalk().Busy() && !W->Busy(); }, 60000));
    EXPECT_TRUE(Pressed);
    ASSERT_NE(W->TreeView1->Selected(), nullptr);
    EXPECT_EQ(PlaceOf(*W->TreeView1->Selected()), (TTreePlace{ikColumn, kShopDb, kOrderLinesTable, "qty"}));
}

// A walk whose listing fails, is cancelled, or whose tree is built again
// under it ends (and says why, where it says anything), on a server of its
// own whose database walk_gone(t(a)) can go.
struct TWalkEndCase {
    const char* Name;
    bool Link;      // a definition's link to the table, else Find's walk to its column
    enum { Fails, Cancelled, Rebuilt } How;
    const char* Words; // the status line's at the end; null: the place is reached
};

void PrintTo(const TWalkEndCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class WalkEnding : public testing::TestWithParam<TWalkEndCase> {
protected:
    static void SetUpTestSuite() { Own = new TestServer(false); }
    static void TearDownTestSuite()
    {
        delete Own;
        Own = nullptr;
    }
    static TestServer* Own;
};

TestServer* WalkEnding::Own = nullptr;

TEST_P(WalkEnding, EndsWithItsWordsAndNeverHangs)
{
    const TWalkEndCase& Case = GetParam();
    Own->Execute("CREATE DATABASE IF NOT EXISTS walk_gone; CREATE TABLE IF NOT EXISTS walk_gone.t (a INT);");
    auto W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Own->Port();
    W->Show();
    W->Button4->Click();
    AwaitRequests(*W);
    ASSERT_NE(TopLevel(*W->TreeView1, "walk_gone"), nullptr);

    // What the walk says; a rebuild's own listing covers it on the status
    // line at once.
    std::string Heard;
    W->TreeWalk().Say = [&Heard, Say = W->TreeWalk().Say](const QString& Words) {
        Heard = Words.toStdString();
        Say(Words);
    };
    if (Case.How == TWalkEndCase::Fails)
        Own->Execute("DROP DATABASE walk_gone;");
    else
        Own->Pause();
    if (Case.Link)
        W->TreeWalk().Reveal("walk_gone", "t");
    else
        W->Reveal(TFoundRow{"walk_gone", "t", "a", {}, true});
    // The words are looked at as the walk ends: what the server answers
    // later has words of its own.
    const auto Ended = [&] { return QTest::qWaitFor([&] { return !W->TreeWalk().Busy(); }, 60000); };
    if (Case.How != TWalkEndCase::Fails) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return W->Requests().Status().CancelButton()->isVisible(); }, 30000));
        if (Case.How == TWalkEndCase::Cancelled) {
            QTest::mouseClick(W->Requests().Status().CancelButton(), Qt::LeftButton);
        } else {
            W->Button4Click(nullptr); // its button waits for the request; the handler goes on
        }
        if (Case.Words) {
            EXPECT_TRUE(Ended());
        }
        Own->Resume();
    }
    ASSERT_TRUE(Ended());
    const std::string Said = W->Requests().Status().Message()->text().toStdString();
    if (Case.Words) {
        EXPECT_EQ(Heard, Case.Words);
        if (Case.How != TWalkEndCase::Rebuilt) {
            EXPECT_EQ(Said, Case.Words);
        }
    } else {
        EXPECT_EQ(Heard, "");
        ASSERT_NE(W->TreeView1->Selected(), nullptr) << Said;
        EXPECT_EQ(PlaceOf(*W->TreeView1->Selected()), (TTreePlace{ikColumn, "walk_gone", "t", "a"}));
    }
    AwaitRequests(*W);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkEnding,
    testing::Values(TWalkEndCase{"FindFails", false, TWalkEndCase::Fails, "`walk_gone`.`t`.`a` is not in the tree."},
                    TWalkEndCase{"LinkFails", true, TWalkEndCase::Fails,
                                 "The table `t` is not among the tables of `walk_gone` in the tree."},
                    TWalkEndCase{"FindCancelled", false, TWalkEndCase::Cancelled,
                                 "`walk_gone`.`t`.`a` is not in the tree."},
                    TWalkEndCase{"LinkCancelled", true, TWalkEndCase::Cancelled,
                                 "The tables of `walk_gone` were not listed."},
                    TWalkEndCase{"FindRebuilt", false, TWalkEndCase::Rebuilt, nullptr},
                    TWalkEndCase{"LinkRebuilt", true, TWalkEndCase::Rebuilt,
                                 "The tree was built again before the table could be shown."}),
    [](const testing::TestParamInfo<TWalkEndCase>& Info) { return std::string(Info.param.Name); });

} // namespace
