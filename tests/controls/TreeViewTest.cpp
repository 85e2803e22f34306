/*
 * Drives the tree view from three sides, its nodes, its Qt model and its widget, and checks that
 * they agree on opening, node text, batched insertion and clearing. The fixture owns one tree and
 * shows its view, because clicks are aimed at rectangles the view has laid out. A test adds nodes,
 * acts by mouse, key or node method, then compares the node's own state with what the model and
 * the view report. A logging handler plays the program that fills nodes on demand, and one
 * parameterized scenario runs through five ways of opening a node.
 */
#include "ModelChecks.h"

#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"
#include "platform/controls/TreeView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Where the view draws a node's expand arrow.
QRect ArrowRect(const TTreeItemView& View, const QModelIndex& Index)
{
    // The item's rectangle starts right of the arrow, so the arrow's cell is the strip one
    // indentation wide before it: with left 40 and indentation 20 it covers x 20 to 39.
    const QRect Item = View.visualRect(Index);
    return {Item.left() - View.indentation(), Item.top(), View.indentation(), Item.height()};
}

class TreeViewTest : public testing::Test {
protected:
    TreeViewTest()
    {
        View.resize(300, 400);
        View.show();
    }

    QModelIndex IndexOf(const TTreeNode* Node) const { return Nodes.Model().IndexOf(*Node); }
    // HasChildren defaults to true so that a node without children can still be opened and fire
    // OnExpanding.
    TTreeNode* AddTop(const String& Text, bool HasChildren = true)
    {
        TTreeNode* Node = Nodes.AddChildObject(nullptr, Text, nullptr);
        Node->SetHasChildren(HasChildren);
        return Node;
    }
    // Opens no batch of its own, so the caller decides whether the children arrive singly or
    // between BeginUpdate and EndUpdate.
    void AddChildren(TTreeNode* Parent, int Count)
    {
        for (int I = 0; I < Count; ++I)
            Nodes.AddChildObject(Parent, "child" + std::to_string(I), nullptr);
    }
    // Whether the user sees the node open: open in the view, its first child laid out.
    bool ShownOpen(const TTreeNode* Node) const
    {
        const QModelIndex I = IndexOf(Node);
        // The expanded flag alone would pass even if the rows were never laid out, hence the look
        // at the first child. A node without children has no Item(0) to ask for, so there the flag
        // decides.
        return View.isExpanded(I) && (Node->Count() == 0 || View.visualRect(IndexOf(Node->Item(0))).isValid());
    }

    QImage ArrowArea(const TTreeNode* Node) const
    {
        return View.viewport()->grab(ArrowRect(View, IndexOf(Node))).toImage();
    }
    void ClickArrow(const TTreeNode* Node) const
    {
        QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, ArrowRect(View, IndexOf(Node)).center());
    }

    // Must stay the first member: the three references below are bound in declaration order and
    // point into it.
    TTreeView Tree{nullptr};
    TTreeNodes& Nodes = Tree.Items();
    TTreeItemView& View = *Tree.View();
    QAbstractItemModel& Model = *View.model();
};

// Records each firing and what the handler saw, and adds children the first time.
struct TExpandingLog {
    int Fired = 0;
    // Sticky: once a firing has found the node already open, later firings cannot clear it.
    bool SawOpen = false;
    int ChildrenToAdd = 3;
    bool Allow = true;

    // The handler keeps a pointer to this log and reads its fields at each firing, so a test may
    // change Allow after assigning it. The log must outlive every expansion of the tree.
    TTVExpandingEvent Handler()
    {
        return [this](TObject*, TTreeNode* Node, bool& AllowExpansion) {
            ++Fired;
            SawOpen = SawOpen || Node->Expanded();
            // Children are added only to an empty node, so a second firing leaves the count at 3
            // instead of making it 6.
            if (Node->Count() == 0) {
                TTreeNodes& Nodes = Node->Owner();
                Nodes.BeginUpdate();
                for (int I = 0; I < ChildrenToAdd; ++I)
                    Nodes.AddChildObject(Node, "child" + std::to_string(I), nullptr);
                Nodes.EndUpdate();
            }
            AllowExpansion = Allow;
        };
    }
};

using TOpenWay = void (*)(TTreeItemView& View, const QModelIndex& Index, TTreeNode& Node);

struct TOpenCase {
    const char* Name;
    TOpenWay Open;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const TOpenCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// The lambdas capture nothing, which lets them convert to the plain function pointer TOpenWay.
const TOpenCase OpenCases[] = {
    {"ArrowClick",
     [](TTreeItemView& View, const QModelIndex& Index, TTreeNode&) {
         QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, ArrowRect(View, Index).center());
     }},
    {"DoubleClick",
     [](TTreeItemView& View, const QModelIndex& Index, TTreeNode&) {
         // As the user does it: the first click, then the second one as a double click.
         const QPoint Text = View.visualRect(Index).center();
         QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, Text);
         QTest::mouseDClick(View.viewport(), Qt::LeftButton, {}, Text);
     }},
    {"RightKey",
     [](TTreeItemView& View, const QModelIndex& Index, TTreeNode&) {
         // Keys act on the current item, so the node has to be made current first.
         View.setCurrentIndex(Index);
         QTest::keyClick(&View, Qt::Key_Right);
     }},
    {"PlusKey",
     [](TTreeItemView& View, const QModelIndex& Index, TTreeNode&) {
         View.setCurrentIndex(Index);
         QTest::keyClick(&View, Qt::Key_Plus);
     }},
    {"Expand", [](TTreeItemView&, const QModelIndex&, TTreeNode& Node) { Node.Expand(); }},
};

class OpeningTest : public TreeViewTest, public testing::WithParamInterface<TOpenCase> {};

TEST_P(OpeningTest, FiresBeforeTheNodeOpensAndShowsTheChildrenAddedByTheHandler)
{
    // A node above the tested one keeps it out of the first row, so input that lands on the wrong
    // row shows up.
    AddTop("first");
    TTreeNode* Node = AddTop("second");
    TExpandingLog Log;
    Tree.OnExpanding = Log.Handler();

    GetParam().Open(View, IndexOf(Node), *Node);

    // Holds for the double click too: its several mouse events must add up to one expansion.
    EXPECT_EQ(Log.Fired, 1);
    EXPECT_FALSE(Log.SawOpen);
    EXPECT_TRUE(Node->Expanded());
    EXPECT_EQ(Model.rowCount(IndexOf(Node)), 3);
    EXPECT_TRUE(ShownOpen(Node));
}

// The generator's result becomes part of the test's name, so each Name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryWay, OpeningTest, testing::ValuesIn(OpenCases),
                         [](const testing::TestParamInfo<TOpenCase>& Info) { return Info.param.Name; });

TEST_F(TreeViewTest, FiresAgainEachTimeTheNodeReopens)
{
    TTreeNode* Node = AddTop("db");
    TExpandingLog Log;
    Tree.OnExpanding = Log.Handler();

    Node->Expand();
    Node->Collapse();
    EXPECT_FALSE(Node->Expanded());
    EXPECT_FALSE(View.isExpanded(IndexOf(Node)));
    Node->Expand();

    EXPECT_EQ(Log.Fired, 2);
    EXPECT_FALSE(Log.SawOpen);
    EXPECT_EQ(Node->Count(), 3);
    EXPECT_TRUE(ShownOpen(Node));
}

TEST_F(TreeViewTest, ARefusedExpansionLeavesTheNodeClosed)
{
    TTreeNode* Node = AddTop("db");
    TExpandingLog Log;
    Log.Allow = false;
    Tree.OnExpanding = Log.Handler();

    Node->Expand();

    EXPECT_EQ(Log.Fired, 1);
    EXPECT_FALSE(Node->Expanded());
    EXPECT_FALSE(View.isExpanded(IndexOf(Node)));
    // The refused attempt already added the three children; the retry adds none and only lets the
    // node open.
    Log.Allow = true;
    Node->Expand();
    EXPECT_EQ(Log.Fired, 2);
    EXPECT_TRUE(ShownOpen(Node));
}

TEST_F(TreeViewTest, TheHasChildrenFlagOffersExpansionOnANodeWithoutChildren)
{
    TTreeNode* Leaf = AddTop("leaf", false);
    TTreeNode* Lazy = AddTop("lazy", false);
    View.visualRect(IndexOf(Lazy)); // the view lays the node out first
    // The flag is set after the layout, so the view has to notice the change on a row it already
    // knows.
    Lazy->SetHasChildren(true);
    TExpandingLog Log;
    Log.ChildrenToAdd = 0;
    Tree.OnExpanding = Log.Handler();

    EXPECT_FALSE(Model.hasChildren(IndexOf(Leaf)));
    EXPECT_TRUE(Model.hasChildren(IndexOf(Lazy)));
    EXPECT_EQ(Model.rowCount(IndexOf(Lazy)), 0);
    // Compares pixels of the two arrow cells: the flag must alter what is drawn, not only what the
    // model answers.
    EXPECT_NE(ArrowArea(Lazy), ArrowArea(Leaf));
    ClickArrow(Leaf);
    ClickArrow(Lazy);
    // The one firing is Lazy's, as the click beside Leaf must do nothing.
    EXPECT_EQ(Log.Fired, 1);
    EXPECT_FALSE(Leaf->Expanded());
    EXPECT_TRUE(Lazy->Expanded());
}

TEST_F(TreeViewTest, NodesAreAppendedWithTheirTextDataAndParent)
{
    int Payload = 0;
    TTreeNode* Db = Nodes.AddChildObject(nullptr, "db", &Payload);
    // The byte 0xff is never valid UTF-8: the node keeps it unchanged, while the model's text
    // shows a replacement character for it.
    TTreeNode* Table = Nodes.AddChildObject(Db, "t\xff", nullptr);
    TTreeNode* Second = Nodes.AddChildObject(Db, "second", nullptr);

    EXPECT_EQ(Db->Parent(), nullptr);
    EXPECT_EQ(Db->Data(), &Payload);
    EXPECT_EQ(Table->Parent(), Db);
    EXPECT_EQ(Db->Count(), 2);
    EXPECT_EQ(Db->Item(1), Second);
    EXPECT_EQ(Second->Index(), 1);
    EXPECT_EQ(Table->Text(), "t\xff");
    EXPECT_TRUE(Model.data(IndexOf(Table)).toString().contains(QChar::ReplacementCharacter));
    EXPECT_EQ(Nodes.Count(), 3);
    EXPECT_EQ(Nodes.TopLevelItem(0), Db);
}

TEST_F(TreeViewTest, ANodeKeepsACopyOfItsTextOrShowsTheStringItIsGiven)
{
    String Copied = "copied";
    const String Shared = "shared";
    TTreeNode* Copy = Nodes.AddChildObject(nullptr, Copied, nullptr);
    TTreeNode* Share = Nodes.AddChildObjectSharingText(Copy, Shared, nullptr);
    Copied = "changed";

    EXPECT_EQ(Copy->Text(), "copied");
    // Compares addresses, so an equal copy would not pass.
    EXPECT_EQ(&Share->Text(), &Shared);
    EXPECT_EQ(Share->Parent(), Copy);
    Copy->Expand();
    EXPECT_EQ(Model.data(IndexOf(Share)).toString(), "shared");
    Nodes.Clear(); // before Shared goes
}

TEST_F(TreeViewTest, AHugeNameIsKeptWholeButDrawnAndReadCut)
{
    // About four million characters, with the invalid byte at the very end, far beyond the 256
    // that are shown before the ellipsis.
    const String Huge = String(4 << 20, 'n') + "\xff";
    TTreeNode* Node = AddTop(Huge);
    AddTop("short");

    EXPECT_EQ(Node->Text(), Huge);
    const QString Cut = QString(256, 'n') + QChar(0x2026);
    EXPECT_EQ(Model.data(IndexOf(Node)).toString(), Cut);
    EXPECT_EQ(AccessibleItemName(View, 0), Cut);
    EXPECT_EQ(AccessibleItemName(View, 1), "short");
}

TEST_F(TreeViewTest, ABatchOfChildrenOfOneNodeIsOneInsertion)
{
    TTreeNode* Db = AddTop("db");
    QSignalSpy Inserted(&Model, &QAbstractItemModel::rowsInserted);
    Nodes.BeginUpdate();
    AddChildren(Db, 100000);
    EXPECT_EQ(Inserted.count(), 0);
    Nodes.EndUpdate();

    ASSERT_EQ(Inserted.count(), 1);
    // The signal's arguments are parent, first row and last row; rows count from 0, so 100000
    // children end at 99999.
    EXPECT_EQ(Inserted[0][0].value<QModelIndex>(), IndexOf(Db));
    EXPECT_EQ(Inserted[0][2].toInt(), 99999);
    EXPECT_EQ(Model.rowCount(IndexOf(Db)), 100000);
}

TEST_F(TreeViewTest, ClearRemovesEveryNodeAtOnce)
{
    TTreeNode* Db = AddTop("db");
    AddChildren(Db, 5);
    Db->Expand();
    QSignalSpy Reset(&Model, &QAbstractItemModel::modelReset);

    Nodes.Clear();

    EXPECT_EQ(Reset.count(), 1);
    EXPECT_EQ(Nodes.Count(), 0);
    EXPECT_EQ(Nodes.TopLevelCount(), 0);
    EXPECT_EQ(Model.rowCount(), 0);
    EXPECT_EQ(AddTop("again")->Index(), 0);
    EXPECT_EQ(Model.rowCount(), 1);
}

TEST_F(TreeViewTest, AHandlerMayRemoveEveryNode)
{
    TTreeNode* Db = AddTop("db");
    // The node whose event is firing is itself removed here, so Db must not be used after Expand
    // returns; the test looks only at counts.
    Tree.OnExpanding = [this](TObject*, TTreeNode*, bool& Allow) {
        Nodes.Clear();
        Allow = false;
    };
    Db->Expand();
    EXPECT_EQ(Nodes.Count(), 0);
    EXPECT_EQ(Model.rowCount(), 0);
}

TEST_F(TreeViewTest, TheModelStaysConsistentAsTheTreeGrowsLevelByLevel)
{
    TModelChecks Checks(&Model);
    Tree.OnExpanding = [this](TObject*, TTreeNode* Node, bool&) {
        if (Node->Count() > 0)
            return;
        Nodes.BeginUpdate();
        for (int I = 0; I < 4; ++I) {
            // Appended, not prefixed: g++ 12 at -O3 wrongly warns (-Wrestrict) on "n" + text.
            TTreeNode* Child = Nodes.AddChildObject(Node, std::string("n").append(std::to_string(I)), nullptr);
            Child->SetHasChildren(true);
        }
        Nodes.EndUpdate();
    };
    // The second round rebuilds on a model that has just been cleared, so leftovers from the first
    // would show in the final count.
    for (int Build = 0; Build < 2; ++Build) {
        Nodes.Clear();
        Nodes.BeginUpdate();
        TTreeNode* Db = AddTop("db");
        TTreeNode* Other = AddTop("other");
        // The parent here is a child of Db, and Db was itself added in this still open batch, so
        // three levels arrive together.
        AddChildren(Nodes.AddChildObject(Db, "nested in the same batch", nullptr), 3);
        Nodes.EndUpdate();
        Db->Expand();
        Db->Item(0)->Expand();
        Other->Expand();
        Other->Item(2)->Expand();
        Other->Collapse();
        Other->Expand();
    }
    // Only the second round counts: db and other, the nested node, its 3 children, 4 under other
    // and 4 under other's third child, 14 in all. Reopening other adds none.
    EXPECT_EQ(Nodes.Count(), 2 + 1 + 3 + 4 + 4);
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

} // namespace
