// Type to filter a list box and a tree view: the field, what shows, the
// selection, the keys, and items that arrive while a filter is open.
#include "ModelChecks.h"
#include "TestForms.h"

#include "platform/controls/FilterField.h"
#include "platform/controls/ListModel.h"
#include "platform/controls/NameFilter.h"
#include "platform/controls/SlicedWork.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

class FilterTest : public testing::Test {
protected:
    FilterTest()
    {
        Form.Show();
        List.View()->setAccessibleName("Tables");
        Tree.View()->setAccessibleName("Schema");
    }

    void Fill(const Names& Items)
    {
        TUpdateGuard Batch(List.Items());
        for (const std::string& Item : Items)
            List.Items().Add(Item);
    }
    // What the list shows, top to bottom.
    Names Shown() const
    {
        Names Result;
        QAbstractItemModel& Model = *List.View()->model();
        for (int Row = 0; Row < Model.rowCount(); ++Row)
            Result.push_back(Model.index(Row, 0).data().toString().toStdString());
        return Result;
    }
    std::string Selected() const { return List.ItemIndex() < 0 ? "" : List.Items().Get(List.ItemIndex()); }
    void Type(QWidget* Widget, const char* Keys) { QTest::keyClicks(Widget, QString::fromUtf8(Keys)); }
    void Key(QWidget* Widget, int Key, Qt::KeyboardModifiers Modifiers = {})
    {
        QTest::keyClick(Widget, Qt::Key(Key), Modifiers);
    }
    // Runs matching that goes on over several turns of the event loop to its end.
    void Settle() const
    {
        const auto& Model = static_cast<const TListModel&>(*List.View()->model());
        while (Model.FilterBusy())
            QCoreApplication::processEvents();
    }

    TTestForm Form{nullptr};
    TListBox& List = *Form.ListBox1;
    TTreeView& Tree = *Form.TreeView1;
    TFilterField& Field = *List.FilterField();
    QLineEdit& Edit = Field.Edit();
};

TEST_F(FilterTest, TypingOpensTheFieldWhichFiltersAndSaysHowMuchItHides)
{
    Fill({"orders", "order_lines", "customers", "Notes", "ORDINAL"});
    const QRect Before = List.View()->geometry();
    EXPECT_FALSE(Field.isVisible());
    Form.Widget()->activateWindow(); // so that focus is real
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    List.View()->setFocus();

    Type(List.View(), "ord");
    EXPECT_TRUE(Field.isVisible());
    EXPECT_EQ(Edit.text(), "ord");
    EXPECT_TRUE(Edit.hasFocus()); // typing goes on in the field
    EXPECT_EQ(Form.Widget()->focusWidget(), &Edit);
    EXPECT_EQ(Shown(), (Names{"orders", "order_lines", "ORDINAL"}));
    EXPECT_EQ(Field.Summary().text(), "3 of 5");
    EXPECT_EQ(List.View()->accessibleDescription(), "3 of 5");
    EXPECT_EQ(Edit.accessibleName(), "Filter Tables");
    // The view and the field share the view's own rectangle.
    EXPECT_EQ(List.View()->geometry().topLeft(), Before.topLeft());
    EXPECT_EQ(List.View()->width(), Before.width());
    EXPECT_EQ(Field.geometry().top(), List.View()->geometry().bottom() + 1);
    EXPECT_EQ(Field.geometry().bottom(), Before.bottom());

    Type(&Edit, "x");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Field.Summary().text(), "No match among 5");

    Key(&Edit, Qt::Key_Escape);
    EXPECT_FALSE(Field.isVisible());
    EXPECT_EQ(Edit.text(), "");
    EXPECT_EQ(Shown().size(), 5u);
    EXPECT_EQ(List.View()->geometry(), Before);
    EXPECT_EQ(List.View()->accessibleDescription(), "");

    Key(List.View(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Field.isVisible());
    EXPECT_EQ(Edit.text(), "");
    EXPECT_EQ(Field.Summary().text(), "5 of 5");

    // What an input method composes in the view is typed too.
    Key(&Edit, Qt::Key_Escape);
    QInputMethodEvent Composed;
    Composed.setCommitString("NOT");
    QCoreApplication::sendEvent(List.View(), &Composed);
    EXPECT_EQ(Edit.text(), "NOT");
    EXPECT_EQ(Shown(), Names{"Notes"});
}

TEST_F(FilterTest, KeepsTheSelectedItemWhileItShowsElseSelectsTheFirstMatch)
{
    Fill({"orders", "order_lines", "customers", "notes"});
    List.SetItemIndex(2); // customers
    Type(List.View(), "s");
    EXPECT_EQ(Selected(), "customers");
    Type(&Edit, "\b\bor"); // customers has no "or": the first match
    EXPECT_EQ(Edit.text(), "or");
    EXPECT_EQ(Selected(), "orders");
    EXPECT_EQ(List.ItemIndex(), 0);

    List.SetItemIndex(1);
    EXPECT_EQ(Selected(), "order_lines");
    List.SetItemIndex(2); // hidden: selects none
    EXPECT_EQ(List.ItemIndex(), -1);
    List.SetItemIndex(1);
    Type(&Edit, "zz");
    EXPECT_EQ(List.ItemIndex(), -1); // nothing matches
    Type(&Edit, "\b\b");
    EXPECT_EQ(Selected(), "orders");
    QTest::keyClick(&Edit, Qt::Key_Down);
    EXPECT_EQ(Selected(), "order_lines");

    Key(&Edit, Qt::Key_Escape);
    EXPECT_EQ(Selected(), "order_lines");
    EXPECT_EQ(List.ItemIndex(), 1);
    EXPECT_EQ(List.View()->currentIndex().row(), 1);
}

// Keys a window may bind for itself (here Escape, as a running request's
// Cancel does) keep their nearer meaning in the field.
TEST_F(FilterTest, TheFieldsKeysComeBeforeTheWindowsShortcuts)
{
    Fill({"alpha", "beta", "gamma"});
    int Cancelled = 0;
    QShortcut Cancel(QKeySequence(Qt::Key_Escape), Form.Widget());
    QObject::connect(&Cancel, &QShortcut::activated, [&Cancelled] { ++Cancelled; });
    Form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    std::vector<std::string> Copied;
    auto* Copy = new QAction(List.View());
    Copy->setShortcut(QKeySequence::Copy);
    Copy->setShortcutContext(Qt::WidgetShortcut);
    List.View()->addAction(Copy);
    QObject::connect(Copy, &QAction::triggered, [&] { Copied.push_back(Selected()); });

    Type(List.View(), "a");
    Key(&Edit, Qt::Key_Down);
    EXPECT_EQ(Selected(), "beta");
    Key(&Edit, Qt::Key_C, Qt::ControlModifier); // no text selected: the view's copy
    EXPECT_EQ(Copied, Names{"beta"});
    Edit.selectAll();
    Key(&Edit, Qt::Key_C, Qt::ControlModifier); // the field's own copy
    EXPECT_EQ(Copied.size(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a");
    Key(&Edit, Qt::Key_Return);
    EXPECT_TRUE(Field.isVisible());

    Key(&Edit, Qt::Key_Escape);
    EXPECT_EQ(Cancelled, 0);
    EXPECT_FALSE(Field.isVisible());
    Key(List.View(), Qt::Key_Escape);
    EXPECT_EQ(Cancelled, 1);
}

TEST_F(FilterTest, ItemsThatArriveAreFilteredToo)
{
    TModelChecks Checks(List.View()->model());
    Fill({"a1", "b1"});
    Type(List.View(), "A");
    List.Clear(); // a new listing into the filtered list
    Fill({"b2", "a2", "c2", "a3"});
    EXPECT_EQ(Shown(), (Names{"a2", "a3"}));
    EXPECT_EQ(List.ItemIndex(), -1); // arriving items select nothing
    List.Items().Add("xa");
    List.Items().Add("x");
    EXPECT_EQ(Shown(), (Names{"a2", "a3", "xa"}));
    EXPECT_EQ(Field.Summary().text(), "3 of 6");
    List.SetItemIndex(4);
    EXPECT_EQ(Selected(), "xa");
    Key(&Edit, Qt::Key_Escape);
    EXPECT_EQ(Shown(), (Names{"b2", "a2", "c2", "a3", "xa", "x"}));
    EXPECT_EQ(Selected(), "xa");
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

// A megabyte pasted, a name of 4 MB, bytes that are no UTF-8, an empty list:
// each has an outcome, soon.
TEST_F(FilterTest, AnyInputHasADefinedOutcome)
{
    const String Huge = String(4 << 20, 'a') + "Z";
    Fill({Huge, "\xff\xfe", "plain"});
    Field.Open();
    Edit.setText(QString(1 << 20, 'A')); // as a paste: the field keeps the first 256 characters
    Settle();
    EXPECT_EQ(Edit.text().size(), TFilterField::MaxLength);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Selected() == Huge); // not printed if not
    Edit.setText("*z");
    Settle();
    EXPECT_TRUE(Selected() == Huge);
    Edit.setText(QString(QChar::ReplacementCharacter));
    Settle();
    EXPECT_EQ(Selected(), "\xff\xfe");
    List.Clear();
    EXPECT_EQ(Field.Summary().text(), "0 of 0");
    EXPECT_TRUE(Shown().empty());
}

// However the text changes (grown, shortened, replaced, a pattern), and
// whatever arrives meanwhile, the rows end as a fresh match would have them.
// Matching runs in the least slices here, so that all of it is seen midway.
TEST_F(FilterTest, RowsAgreeWithAFreshMatchAfterEveryChange)
{
    const auto Saved = TSlicedWork::SliceLength;
    TSlicedWork::SliceLength = std::chrono::microseconds(0);
    TModelChecks Checks(List.View()->model());
    Names Items;
    for (int I = 0; I < 40000; ++I) {
        std::string Name = I % 3 ? "t\xc3\xa4" "ble_" : "Table_";
        Items.push_back(Name += std::to_string(I));
    }
    Fill(Items);
    Field.Open();
    const char* Texts[] = {"1", "12", "123", "1234", "12", "2", "t*9", "T?BLE_7*", "\xc3\x84", "", "99"};
    for (const char* Text : Texts) {
        Edit.setText(QString::fromUtf8(Text));
        if (std::string(Text) == "123")
            List.Items().Add("x123"); // arrives while matching
        Settle();
        const TNameFilter Filter(QString::fromUtf8(Text));
        Names Expected;
        for (int I = 0; I < List.Items().Count(); ++I)
            if (Filter.Matches(List.Items().Get(I)))
                Expected.push_back(QString::fromUtf8(List.Items().Get(I)).toStdString());
        ASSERT_EQ(Shown(), Expected) << Text;
    }
    // A listing that clears the list midway through matching.
    Edit.setText("5");
    List.Clear();
    Fill({"5", "6", "55"});
    Settle();
    EXPECT_EQ(Shown(), (Names{"5", "55"}));
    TSlicedWork::SliceLength = Saved;
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

// --- when the field is made ----------------------------------------------

// Whether the field's widgets were there at its view's first paint.
class TFirstPaintWatch : public QObject {
public:
    explicit TFirstPaintWatch(TFilterField& Field) : FField(Field) {}
    int Paints = 0;
    bool MadeAtFirstPaint = false;

protected:
    bool eventFilter(QObject* /*Watched*/, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && Paints++ == 0)
            MadeAtFirstPaint = FField.findChild<QLineEdit*>() != nullptr;
        return false;
    }

private:
    TFilterField& FField;
};

// The window's first paint does not wait for the fields: each is made on
// the turn after its view's first paint, clear button and all, before any
// filter can open.
TEST(FilterFieldMaking, EachFieldIsMadeOnTheTurnAfterItsViewsFirstPaint)
{
    TTestForm Form{nullptr};
    for (TFilterField* Field : {Form.ListBox1->FilterField(), Form.TreeView1->FilterField()})
        EXPECT_EQ(Field->findChild<QLineEdit*>(), nullptr);
    TFirstPaintWatch ListWatch(*Form.ListBox1->FilterField()), TreeWatch(*Form.TreeView1->FilterField());
    Form.ListBox1->View()->installEventFilter(&ListWatch);
    Form.TreeView1->View()->installEventFilter(&TreeWatch);
    Form.Show();
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ListWatch.Paints == 0 || TreeWatch.Paints == 0) && std::chrono::steady_clock::now() < Deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_GT(ListWatch.Paints, 0) << "the list was never painted";
    ASSERT_GT(TreeWatch.Paints, 0) << "the tree was never painted";
    QCoreApplication::processEvents(); // the turn after

    for (const TFirstPaintWatch* Watch : {&ListWatch, &TreeWatch}) {
        EXPECT_FALSE(Watch->MadeAtFirstPaint);
        const auto* Edit = Watch == &ListWatch ? Form.ListBox1->FilterField()->findChild<QLineEdit*>()
                                               : Form.TreeView1->FilterField()->findChild<QLineEdit*>();
        ASSERT_NE(Edit, nullptr);
        EXPECT_TRUE(Edit->isClearButtonEnabled());
        EXPECT_EQ(Edit->maxLength(), TFilterField::MaxLength);
    }
    EXPECT_FALSE(Form.ListBox1->FilterField()->isVisible());
    EXPECT_FALSE(Form.TreeView1->FilterField()->isVisible());
}

// A field wanted before its view was ever painted is made there and then.
TEST(FilterFieldMaking, AFieldOpenedBeforeItsViewIsPaintedIsMadeAtOnce)
{
    TTestForm Form{nullptr}; // never shown
    Form.ListBox1->Items().Add("orders");
    Form.ListBox1->Items().Add("customers");
    TFilterField& Field = *Form.ListBox1->FilterField();
    EXPECT_EQ(Field.Text(), "");
    QTest::keyClicks(Form.ListBox1->View(), QStringLiteral("ord"));
    EXPECT_TRUE(Field.IsOpen());
    EXPECT_EQ(Field.Edit().text(), "ord");
    EXPECT_TRUE(Field.Edit().isClearButtonEnabled());
    EXPECT_EQ(Field.Summary().text(), "1 of 2");
    Field.Close();
    EXPECT_EQ(Form.ListBox1->View()->model()->rowCount(), 2);
}

// --- the tree ------------------------------------------------------------

class TreeFilterTest : public FilterTest {
protected:
    TTreeNode* Add(TTreeNode* Parent, const std::string& Text)
    {
        TTreeNode* Node = Tree.Items().AddChildObject(Parent, Text, nullptr);
        Node->SetHasChildren(true);
        return Node;
    }
    // The nodes shown, each with what shows below it: "a(b,c(d))".
    std::string Shown(const QModelIndex& Parent = {}) const
    {
        const QAbstractItemModel& Model = *Tree.View()->model();
        std::string Result;
        for (int Row = 0; Row < Model.rowCount(Parent); ++Row) {
            const QModelIndex Index = Model.index(Row, 0, Parent);
            if (Row > 0)
                Result += ',';
            Result += Index.data().toString().toStdString();
            if (Model.rowCount(Index) == 0)
                continue;
            Result += '(';
            Result += Shown(Index);
            Result += ')';
        }
        return Result;
    }
    std::string Selected() const { return Tree.Selected() ? Tree.Selected()->Text() : ""; }

    TFilterField& Field = *Tree.FilterField();
    QLineEdit& Edit = Field.Edit();
};

TEST_F(TreeFilterTest, ShowsTheMatchesWithTheirPathsAndNothingElse)
{
    TModelChecks Checks(Tree.View()->model());
    TTreeNode* Shop = Add(nullptr, "shop");
    TTreeNode* Orders = Add(Shop, "orders");
    Add(Add(Orders, "fields"), "order_id");
    Add(Shop, "notes");
    Add(Add(nullptr, "crm"), "customers");
    Add(nullptr, "archive_orders"); // not opened: nothing below it is known
    Tree.SetSelected(Shop->Item(1));

    Type(Tree.View(), "ORDER");
    EXPECT_EQ(Shown(), "shop(orders(fields(order_id))),archive_orders");
    EXPECT_EQ(Field.Summary().text(), "3 of 8");
    EXPECT_EQ(Edit.accessibleName(), "Filter Schema");
    EXPECT_EQ(Selected(), "orders"); // notes went: the first match
    EXPECT_TRUE(Tree.View()->isExpanded(Tree.Items().Model().IndexOf(*Shop)));

    Type(&Edit, "_");
    EXPECT_EQ(Shown(), "shop(orders(fields(order_id)))");
    EXPECT_EQ(Selected(), "orders"); // shown still, as order_id's parent
    Type(&Edit, "X");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Field.Summary().text(), "No match among 8");

    Type(&Edit, "\b"); // ORDER_: the first match, kept as the text widens
    Type(&Edit, "\b");
    EXPECT_EQ(Selected(), "order_id");
    Key(&Edit, Qt::Key_Escape);
    EXPECT_EQ(Shown(), "shop(orders(fields(order_id)),notes),crm(customers),archive_orders");
    EXPECT_EQ(Selected(), "order_id");
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

// A node hidden and shown again is as open as it was; nodes that arrive,
// under a node that is opened or in a rebuilt tree, are filtered as they come.
TEST_F(TreeFilterTest, OpenNodesStayOpenAndArrivingNodesAreFiltered)
{
    TModelChecks Checks(Tree.View()->model());
    TTreeNode* Shop = Add(nullptr, "shop");
    Add(Shop, "orders");
    TTreeNode* Crm = Add(nullptr, "crm");
    Add(Crm, "customers");
    Crm->Expand();
    Tree.OnExpanding = [this](TObject*, TTreeNode* Node, bool&) {
        if (Node->Count() > 0)
            return;
        Tree.Items().BeginUpdate();
        for (const char* Name : {"customer_id", "city"})
            Add(Node, Name);
        Tree.Items().EndUpdate();
    };

    Type(Tree.View(), "cust");
    EXPECT_EQ(Shown(), "crm(customers)");
    Type(&Edit, "\b\b\b\bo");
    EXPECT_EQ(Shown(), "shop(orders),crm(customers)");
    EXPECT_TRUE(Tree.View()->isExpanded(Tree.Items().Model().IndexOf(*Crm)));
    Crm->Item(0)->Expand(); // its children arrive: one matches
    EXPECT_EQ(Shown(), "shop(orders),crm(customers(customer_id))");

    Tree.Items().Clear(); // Build Tree: the filter stays
    Add(Add(nullptr, "db1"), "t");
    Add(nullptr, "db2_old");
    EXPECT_EQ(Shown(), "db2_old");
    EXPECT_EQ(Field.Summary().text(), "1 of 3");
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

TEST_F(TreeFilterTest, PlusAndMinusStillOpenAndCloseNodesAndEnterTogglesOne)
{
    TTreeNode* Shop = Add(nullptr, "shop");
    Add(Shop, "orders");
    Tree.SetSelected(Shop);
    Key(Tree.View(), Qt::Key_Plus);
    EXPECT_TRUE(Shop->Expanded());
    Key(Tree.View(), Qt::Key_Minus);
    EXPECT_FALSE(Shop->Expanded());
    EXPECT_FALSE(Field.isVisible());

    Type(Tree.View(), "s");
    Key(&Edit, Qt::Key_Enter);
    EXPECT_TRUE(Shop->Expanded());
    Key(&Edit, Qt::Key_Return);
    EXPECT_FALSE(Shop->Expanded());
}

} // namespace
