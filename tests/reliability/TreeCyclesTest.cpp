// Many builds of the tree with every kind of expansion, over the fixture
// client library: each build must release the last one's nodes, items and
// results. In the sanitizer build LeakSanitizer reports, when the process
// ends, what was lost; memory that stays reachable but is never released
// shows in any build as growth over the cycles.
#include "mysql/mysql.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/fixture/FixtureClient.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <malloc.h>

#ifdef __SANITIZE_ADDRESS__
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const std::filesystem::path kFixture = FIXTURE_CLIENT_LIBRARY;

constexpr int kCycles = 10000;
constexpr int kNodesPerCycle = 10; // 2 databases, 2 tables, 2 groups, 2 columns, 2 indexes

std::size_t AllocatedBytes()
{
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class TreeCycles : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        UseLibrary(*W, kFixture);
    }
    void TearDown() override
    {
        W.reset();
        FreeClientLibrary();
    }

    // Build Tree, then open the first database, its first table and both of
    // that table's groups. Every listing answers two rows.
    void Cycle()
    {
        TFixtureClient Fixture(ClientLibHandle);
        Fixture.Reset(); // keeps the fixture's log from growing
        Fixture.AddRow({"a", "-", "i"});
        Fixture.AddRow({"b", "-", "j"});
        W->Button4->Click();
        AwaitRequests(*W);
        TTreeNode* Db = W->TreeView1->Items().TopLevelItem(0);
        Db->Expand();
        AwaitRequests(*W);
        TTreeNode* Table = Db->Item(0);
        Table->Expand();
        AwaitRequests(*W);
        Table->Item(0)->Expand();
        AwaitRequests(*W);
        Table->Item(1)->Expand();
        AwaitRequests(*W);
    }

    std::unique_ptr<TForm1> W;
};

TEST_F(TreeCycles, ManyBuildsKeepNothingOfTheEarlierTrees)
{
    W->Button4->Click(); // connects and loads the fixture
    AwaitRequests(*W);
    ASSERT_TRUE(W->MySQLConnection1->Connected());
    const std::int32_t Start = W->ItemCount();

    constexpr int Warmup = 100;
    std::size_t Settled = 0;
    for (int I = 1; I <= kCycles; ++I) {
        Cycle();
        ASSERT_EQ(W->TreeView1->Items().Count(), kNodesPerCycle) << "cycle " << I;
        if (I == Warmup)
            Settled = AllocatedBytes();
    }
    EXPECT_EQ(W->ItemCount(), Start + kCycles * kNodesPerCycle);
    EXPECT_EQ(TextsOf(*W->TreeView1->Items().TopLevelItem(0)->Item(0)->Item(1)), (Lines{"i", "j"}));

    // A node, an item and a result per cycle would be some megabytes by now.
    const std::size_t Now = AllocatedBytes();
    EXPECT_LT(Now, Settled + 256 * 1024) << "grew from " << Settled << " to " << Now << " bytes";
}

} // namespace
