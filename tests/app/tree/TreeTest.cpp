// The schema tree against a real server: what Build Tree and each
// expansion show, and how the items are numbered.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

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
    EXPECT_EQ(Item.Name, Node.Text());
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

} // namespace
