// The tree view's rows found by position: against a plain walk of the open
// nodes, as nodes open and close, as rows arrive and as a filter changes
// them, and at the end of a node with many children.
#include "ModelChecks.h"

#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"
#include "platform/controls/TreeView.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

class TreeItemViewTest : public testing::Test {
protected:
    TreeItemViewTest()
    {
        View.resize(200, 300);
        View.show();
        // Names are appended, not prefixed: g++ 12 at -O3 wrongly warns (-Wrestrict) on "n" + text.
        // db0(t0(fields(c0,c1,c2),index(i0)),t1,t2), db1(), db2(t0..t4(fields(c0..c2),index(i0)))
        for (int D = 0; D < 3; ++D) {
            TTreeNode* Db = Add(nullptr, std::string("db").append(std::to_string(D)));
            for (int T = 0; T < (D == 1 ? 0 : D == 0 ? 3 : 5); ++T) {
                TTreeNode* Table = Add(Db, std::string("t").append(std::to_string(T)));
                TTreeNode* Fields = Add(Table, "fields");
                for (int C = 0; C < 3; ++C)
                    Add(Fields, std::string("c").append(std::to_string(C)));
                Add(Add(Table, "index"), "i0");
            }
        }
    }

    TTreeNode* Add(TTreeNode* Parent, const std::string& Text)
    {
        TTreeNode* Node = Nodes.AddChildObject(Parent, Text, nullptr);
        Node->SetHasChildren(true);
        return Node;
    }
    // The node at a path of child positions from the top.
    TTreeNode* At(std::initializer_list<int> Path) const
    {
        TTreeNode* Node = nullptr;
        for (const int I : Path)
            Node = Node ? Node->Item(I) : Nodes.TopLevelItem(I);
        return Node;
    }
    // Every row shown, top to bottom, as a tree view would lay them out.
    void Walk(const QModelIndex& Parent, std::vector<QModelIndex>& Rows) const
    {
        for (int Row = 0; Row < Model.rowCount(Parent); ++Row) {
            const QModelIndex Index = Model.index(Row, 0, Parent);
            Rows.push_back(Index);
            if (View.isExpanded(Index))
                Walk(Index, Rows);
        }
    }
    // The view's rows agree with the walk both ways, and the scroll bar
    // spans them all.
    void ExpectRowsAsWalked() const
    {
        std::vector<QModelIndex> Rows;
        Walk({}, Rows);
        ASSERT_EQ(View.rowCount(), static_cast<int>(Rows.size()));
        for (int Row = 0; Row < View.rowCount(); ++Row) {
            ASSERT_EQ(View.indexAtRow(Row), Rows[static_cast<std::size_t>(Row)]) << "row " << Row;
            ASSERT_EQ(View.rowOf(Rows[static_cast<std::size_t>(Row)]), Row);
        }
        EXPECT_FALSE(View.indexAtRow(View.rowCount()).isValid());
        EXPECT_FALSE(View.indexAtRow(-1).isValid());
        const int Page = View.viewport()->height() / View.rowHeight();
        EXPECT_EQ(View.verticalScrollBar()->maximum(), std::max(0, View.rowCount() - Page));
    }

    TTreeView Tree{nullptr};
    TTreeNodes& Nodes = Tree.Items();
    TTreeItemView& View = *Tree.View();
    QAbstractItemModel& Model = *View.model();
};

struct TOpenSet {
    const char* Name;
    std::vector<std::vector<int>> Open; // paths, opened in this order
    friend void PrintTo(const TOpenSet& Case, std::ostream* Out) { *Out << Case.Name; }
};

const TOpenSet OpenSets[] = {
    {"NoneOpen", {}},
    {"FirstTop", {{0}}},
    {"LastTop", {{2}}},
    {"AnEmptyNode", {{1}}},
    {"DeepInTheFirst", {{0}, {0, 0}, {0, 0, 0}, {0, 0, 1}}},
    {"DeepInTheMiddleOfTheLast", {{2}, {2, 2}, {2, 2, 1}, {2, 3}, {2, 3, 0}}},
    {"ChildrenOpenedBeforeTheirParents", {{2, 4, 0}, {2, 4}, {2}, {0, 2}, {0}}},
    {"OpenUnderAClosedParent", {{0, 1}, {2}, {2, 0}}},
    {"EveryTopAndSomeBelow", {{0}, {1}, {2}, {0, 1}, {0, 1, 1}, {2, 4}, {2, 4, 0}}},
};

class RowMappingTest : public TreeItemViewTest, public testing::WithParamInterface<TOpenSet> {};

TEST_P(RowMappingTest, RowsAndIndexesAgreeWithAWalkOfTheOpenNodes)
{
    TModelChecks Checks(&Model);
    for (const std::vector<int>& Path : GetParam().Open) {
        TTreeNode* Node = nullptr;
        for (const int I : Path)
            Node = Node ? Node->Item(I) : Nodes.TopLevelItem(I);
        View.expand(Nodes.Model().IndexOf(*Node)); // as a node under a closed one is, too
    }
    ExpectRowsAsWalked();
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OpenSets, RowMappingTest, testing::ValuesIn(OpenSets),
                         [](const testing::TestParamInfo<TOpenSet>& Info) { return Info.param.Name; });

TEST_F(TreeItemViewTest, ClosingAndOpeningInTheMiddleMovesOnlyTheRowsBelow)
{
    for (TTreeNode* Node : {At({0}), At({2}), At({2, 1}), At({2, 1, 0}), At({2, 3})})
        Node->Expand();
    const QModelIndex Last = Nodes.Model().IndexOf(*At({2, 4}));
    const int Before = View.rowOf(Last);
    const QModelIndex First = Nodes.Model().IndexOf(*At({0, 2}));
    const int FirstRow = View.rowOf(First);

    At({2, 1})->Collapse();
    ExpectRowsAsWalked();
    EXPECT_EQ(View.rowOf(Last), Before - 2 - 3); // its two groups and the open group's three columns
    EXPECT_EQ(View.rowOf(Nodes.Model().IndexOf(*At({2, 1, 0, 0}))), -1);
    EXPECT_EQ(View.rowOf(First), FirstRow);
    At({2, 1})->Expand();
    ExpectRowsAsWalked();
    EXPECT_EQ(View.rowOf(Last), Before); // its open group is open again
}

TEST_F(TreeItemViewTest, RowsArrivingUnderAnOpenNodeShowInPlace)
{
    At({0})->Expand();
    At({1})->Expand(); // empty, between two others
    At({2})->Expand();
    const int Shown = View.rowCount();
    Nodes.BeginUpdate();
    for (int I = 0; I < 1000; ++I)
        Nodes.AddChildObject(At({1}), std::string("new").append(std::to_string(I)), nullptr);
    Nodes.EndUpdate();
    At({1})->SetLoading(true); // a "Loading…" row after them

    ExpectRowsAsWalked();
    EXPECT_EQ(View.rowCount(), Shown + 1001);
    EXPECT_EQ(View.indexAtRow(View.rowOf(Nodes.Model().IndexOf(*At({1}))) + 1).data().toString(), "new0");
    At({1})->SetLoading(false);
    ExpectRowsAsWalked();
}

TEST_F(TreeItemViewTest, AFilterChangesTheRowsOfOpenNodesAndEscapeBringsThemBack)
{
    TModelChecks Checks(&Model);
    for (TTreeNode* Node : {At({0}), At({0, 0}), At({0, 0, 0}), At({2}), At({2, 4})})
        Node->Expand();
    Tree.SetSelected(At({2, 4, 0, 2}));
    const int Unfiltered = View.rowCount();

    QTest::keyClicks(&View, "c2");
    while (Nodes.Model().FilterBusy())
        QCoreApplication::processEvents();
    ExpectRowsAsWalked();
    // Every table shows for its c2. Selecting a node opened the nodes above it,
    // so below db0 t0 fields c2 t1 t2 come db2, its five tables, t4's fields and c2.
    EXPECT_EQ(View.rowCount(), 14);
    EXPECT_EQ(Tree.Selected(), At({2, 4, 0, 2}));

    QTest::keyClick(&Tree.FilterField()->Edit(), Qt::Key_Escape);
    ExpectRowsAsWalked();
    EXPECT_EQ(View.rowCount(), Unfiltered);
    EXPECT_TRUE(At({2, 4})->Expanded());
    EXPECT_EQ(Tree.Selected(), At({2, 4, 0, 2}));
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

TEST_F(TreeItemViewTest, TheLastOfManyChildrenCanBeScrolledToAndSelected)
{
    constexpr int Many = 200000;
    TTreeNode* Db = At({1});
    Nodes.BeginUpdate();
    for (int I = 0; I < Many; ++I)
        Nodes.AddChildObject(Db, std::string("table_").append(std::to_string(I)), nullptr);
    Nodes.EndUpdate();
    Db->Expand();
    TTreeNode* LastChild = Db->Item(Many - 1);

    View.setFocus();
    View.setCurrentIndex(Nodes.Model().IndexOf(*Db));
    QTest::keyClick(&View, Qt::Key_End);
    EXPECT_EQ(Tree.Selected(), At({2})); // the last row: the last database
    QTest::keyClick(&View, Qt::Key_Up);
    EXPECT_EQ(Tree.Selected(), LastChild);

    const QRect Last = View.visualRect(Nodes.Model().IndexOf(*LastChild));
    EXPECT_TRUE(View.viewport()->rect().contains(Last));
    EXPECT_EQ(View.indexAt(Last.center()), Nodes.Model().IndexOf(*LastChild));
    EXPECT_EQ(View.verticalScrollBar()->maximum(), View.rowCount() - View.viewport()->height() / View.rowHeight());
    View.scrollToTop();
    EXPECT_FALSE(View.viewport()->rect().intersects(View.visualRect(Nodes.Model().IndexOf(*LastChild))));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, View.visualRect(Nodes.Model().IndexOf(*At({0}))).center());
    EXPECT_EQ(Tree.Selected(), At({0}));
    View.scrollToBottom();
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, Last.center());
    EXPECT_EQ(Tree.Selected(), LastChild);
}

} // namespace
