/*
 * Drives a list box through its item store, its view and the view's model, and checks that the
 * three tell the same story. Names go in through Items(); the tests then read them back as bytes
 * from the store, as decoded text from the model, and as rows, selection and accessible items from
 * the view. Inside a batch the store runs ahead of the model, which learns of the new rows only
 * when the outermost batch ends. Tests that click, scroll or measure a page first give the view a
 * size and show it, because those results depend on its layout.
 */
#include "ModelChecks.h"

#include "platform/controls/ListBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

class ListBoxTest : public testing::Test {
protected:
    TListBox List{nullptr};
    // Members are initialised in the order they are declared, so List must stay above Model, which
    // is taken from its view.
    QAbstractItemModel& Model = *List.View()->model();

    void AddNames(int Count)
    {
        for (int I = 0; I < Count; ++I)
            List.Items().Add("name" + std::to_string(I));
    }
    // Reads through the model, not Items(), so it gives the decoded and possibly shortened text,
    // and an empty string for a row the model does not have yet.
    QString Shown(int Row) const { return Model.data(Model.index(Row, 0)).toString(); }
};

TEST_F(ListBoxTest, ABatchReachesTheViewAsOneInsertionAtTheOutermostEnd)
{
    QSignalSpy Inserted(&Model, &QAbstractItemModel::rowsInserted);
    List.Items().BeginUpdate();
    AddNames(3);
    {
        // The guard's batch nests in the one opened above; its end at the closing brace must not
        // release the rows.
        TUpdateGuard Inner(List.Items());
        AddNames(2);
    }
    EXPECT_EQ(Inserted.count(), 0);
    EXPECT_EQ(List.Items().Count(), 5);
    EXPECT_EQ(Model.rowCount(), 0);
    List.Items().EndUpdate();

    ASSERT_EQ(Inserted.count(), 1);
    // The signal's arguments are parent, first row and last row, the last included: five names
    // arrive as 0 to 4.
    EXPECT_EQ(Inserted[0][1].toInt(), 0);
    EXPECT_EQ(Inserted[0][2].toInt(), 4);
    EXPECT_EQ(Model.rowCount(), 5);
    // AddNames numbers from 0 on each call, so the rows are name0, name1, name2, name0, name1.
    EXPECT_EQ(Shown(4), "name1");
}

TEST_F(ListBoxTest, OutsideABatchEachAddIsOneInsertionAtTheEnd)
{
    AddNames(2);
    // The spy starts after the first two names, so it counts the third alone.
    QSignalSpy Inserted(&Model, &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(List.Items().Add("last"), 2);
    ASSERT_EQ(Inserted.count(), 1);
    EXPECT_EQ(Inserted[0][1].toInt(), 2);
    EXPECT_EQ(Shown(2), "last");
}

TEST_F(ListBoxTest, KeepsEveryNameAsItsExactBytesAndDrawsItDecoded)
{
    // The explicit length 10 keeps the nul and the six letters after it; without it the string
    // would end at "nul". The last name ends in the first byte of a two-byte character.
    const std::vector<std::string> Names = {
        "plain", "Sch\xc3\xb6n", "\xff\xfe not UTF-8", std::string("nul\0inside", 10), "", "trail\xc3",
    };
    for (const std::string& Name : Names)
        List.Items().Add(Name);

    for (int I = 0; I < int(Names.size()); ++I)
        EXPECT_EQ(List.Items().Get(I), Names[I]) << "item " << I;
    EXPECT_EQ(Shown(1), QString::fromUtf8("Sch\xc3\xb6n"));
    EXPECT_TRUE(Shown(2).contains(QChar::ReplacementCharacter));
    EXPECT_EQ(Shown(3).size(), 10);
    EXPECT_TRUE(Shown(5).startsWith("trail"));
}

TEST_F(ListBoxTest, AHugeNameIsKeptWholeButDrawnAndReadCut)
{
    const String Huge = String(4 << 20, 'n') + "\xff";
    List.Items().Add("short");
    List.Items().Add(Huge);
    List.View()->show();
    List.SetItemIndex(1);

    EXPECT_EQ(List.Items().Get(1), Huge);
    // 256 characters and an ellipsis; the malformed byte at the far end of the name never comes
    // into the drawn text.
    const QString Cut = QString(256, 'n') + QChar(0x2026);
    EXPECT_EQ(Shown(1), Cut);
    EXPECT_EQ(AccessibleItemName(*List.View(), 1), Cut);
    EXPECT_EQ(AccessibleItemName(*List.View(), 0), "short");
}

TEST_F(ListBoxTest, ItemIndexIsTheOneSelectedItemOrMinusOne)
{
    EXPECT_EQ(List.ItemIndex(), -1);
    AddNames(3);
    EXPECT_EQ(List.ItemIndex(), -1);

    List.SetItemIndex(1);
    EXPECT_EQ(List.ItemIndex(), 1);
    List.View()->resize(150, 160);
    List.View()->show();
    const QRect Row2 = List.View()->visualRect(Model.index(2, 0));
    QTest::mouseClick(List.View()->viewport(), Qt::LeftButton, {}, Row2.center());
    EXPECT_EQ(List.ItemIndex(), 2);
    EXPECT_EQ(List.View()->selectionModel()->selectedRows().size(), 1);

    // Rows run from 0 to 2, so 3 is one past the end and clears the selection instead of keeping
    // row 2.
    List.SetItemIndex(3);
    EXPECT_EQ(List.ItemIndex(), -1);
    // Select a row again, so that Clear has a selection to drop.
    List.SetItemIndex(0);
    List.Clear();
    EXPECT_EQ(List.ItemIndex(), -1);
    EXPECT_EQ(List.Items().Count(), 0);
    EXPECT_EQ(Model.rowCount(), 0);
}

// A long list is whole at once: the scroll bar counts every row (less a
// page), and the last row can be selected, scrolled to and reached from the
// keyboard.
TEST_F(ListBoxTest, ALongListScrollsToAndSelectsItsLastRowAtOnce)
{
    constexpr int Names = 120001;
    List.SetItemHeight(10);
    List.View()->resize(150, 160);
    List.View()->show();
    {
        TUpdateGuard Batch(List.Items());
        AddNames(Names);
    }
    QScrollBar& Bar = *List.View()->verticalScrollBar();
    // The bar counts in rows, not pixels. With a viewport 156 high, 15 whole rows fit and the
    // maximum is 120001 - 15 = 119986.
    const int Whole = Names - List.View()->viewport()->height() / 10;
    EXPECT_EQ(Bar.maximum(), Whole);

    List.SetItemIndex(Names - 1);
    List.View()->scrollTo(Model.index(Names - 1, 0));
    EXPECT_TRUE(List.View()->viewport()->rect().contains(List.View()->visualRect(Model.index(Names - 1, 0))));
    EXPECT_EQ(Shown(Names - 1), "name120000");

    // Start from the top again, so that End has to cross the whole list.
    List.SetItemIndex(0);
    QTest::keyClick(List.View(), Qt::Key_End);
    EXPECT_EQ(List.ItemIndex(), Names - 1);
    EXPECT_EQ(Bar.value(), Whole);
}

// A screen reader reads a list of list items, none of which opens; the
// rows take the view's whole width, with no indentation.
TEST_F(ListBoxTest, IsReadAsAListOfItemsAndDrawnUnindented)
{
    AddNames(3);
    List.View()->resize(150, 160);
    List.View()->show();
    QAccessibleInterface* Whole = QAccessible::queryAccessibleInterface(List.View());
    ASSERT_TRUE(Whole && Whole->tableInterface());
    EXPECT_EQ(Whole->role(), QAccessible::List);
    EXPECT_EQ(Whole->childCount(), 3);
    QAccessibleInterface* Item = Whole->tableInterface()->cellAt(1, 0);
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->role(), QAccessible::ListItem);
    EXPECT_EQ(Item->text(QAccessible::Name), "name1");
    EXPECT_FALSE(Item->state().expandable);
    const QRect Row = List.View()->visualRect(Model.index(1, 0));
    EXPECT_EQ(Row.left(), 0);
    EXPECT_EQ(Row.width(), List.View()->viewport()->width());
}

// The keys move by rows; Left and Right, and a double click, leave the
// item where it is.
TEST_F(ListBoxTest, KeysMoveTheSelectionByRows)
{
    AddNames(100);
    List.SetItemHeight(10);
    // Adds the height the view takes beyond its viewport, aiming at a viewport of 100 pixels, or
    // ten rows.
    List.View()->resize(150, 100 + List.View()->height() - List.View()->viewport()->height());
    List.View()->show();
    List.View()->setFocus();
    const int Page = List.View()->viewport()->height() / 10;
    List.SetItemIndex(0);
    // The cases form one walk: each key starts from the row the one before it left. With a page of
    // 10 the rows are 1, 1, 1, 11, 10, 99, 89, 0 and 0.
    const struct {
        Qt::Key Key;
        int Expected;
    } Cases[] = {
        {Qt::Key_Down, 1},           {Qt::Key_Right, 1},         {Qt::Key_Left, 1},
        {Qt::Key_PageDown, 1 + Page}, {Qt::Key_Up, Page},         {Qt::Key_End, 99},
        {Qt::Key_PageUp, 99 - Page},  {Qt::Key_Home, 0},          {Qt::Key_Up, 0},
    };
    for (const auto& Case : Cases) {
        QTest::keyClick(List.View(), Case.Key);
        EXPECT_EQ(List.ItemIndex(), Case.Expected) << "key " << Case.Key;
    }
    const QRect Row = List.View()->visualRect(Model.index(0, 0));
    QTest::mouseDClick(List.View()->viewport(), Qt::LeftButton, {}, Row.center());
    EXPECT_EQ(List.ItemIndex(), 0);
    EXPECT_EQ(Model.rowCount(), 100);
}

TEST_F(ListBoxTest, EveryRowIsItemHeightHigh)
{
    AddNames(2);
    for (int Height : {13, 30}) {
        List.SetItemHeight(Height);
        EXPECT_EQ(List.ItemHeight(), Height);
        EXPECT_EQ(List.View()->visualRect(Model.index(1, 0)).height(), Height);
    }
}

// A hint is the item's tooltip and accessible description, decoded as names
// are; whatever it holds, the tooltip shows it as text, never as markup.
TEST_F(ListBoxTest, HintsAreTooltipsAndAccessibleDescriptionsShownAsText)
{
    const std::vector<String> Hints = {"", "int, NOT NULL", "<img src=\"x.png\"><b>b</b>", "\xff"};
    AddNames(5);
    EXPECT_FALSE(Model.data(Model.index(1, 0), Qt::ToolTipRole).isValid());
    // The cast turns a negative index into a huge one, so one comparison covers both ends; row 4,
    // past the four hints, gets an empty string.
    List.SetItemHint([&Hints](int Index) { return std::size_t(Index) < Hints.size() ? Hints[Index] : String(); });

    for (int Row = 0; Row < 5; ++Row) {
        const QVariant Tip = Model.data(Model.index(Row, 0), Qt::ToolTipRole);
        const QVariant Description = Model.data(Model.index(Row, 0), Qt::AccessibleDescriptionRole);
        // An empty hint must give an invalid QVariant, not an empty string.
        if (Row == 0 || Row == 4) {
            EXPECT_FALSE(Tip.isValid() || Description.isValid()) << Row;
            continue;
        }
        const QString Text = QString::fromUtf8(Hints[Row]);
        EXPECT_EQ(Description.toString(), Text);
        QTextDocument Shown;
        // Renders the tip by the same test Qt's tooltips use to choose between rich and plain
        // text, so an escaped tip and a plain one both have to come out as the hint itself.
        if (Qt::mightBeRichText(Tip.toString()))
            Shown.setHtml(Tip.toString());
        else
            Shown.setPlainText(Tip.toString());
        EXPECT_EQ(Shown.toPlainText(), Text);
    }
    EXPECT_EQ(Model.data(Model.index(3, 0), Qt::ToolTipRole).toString(), QString(QChar::ReplacementCharacter));
}

TEST_F(ListBoxTest, TheModelStaysConsistentThroughBatchesAndClears)
{
    // Made before the first name, so that the tester follows each later change; it also empties
    // the messages left by an earlier test.
    TModelChecks Checks(&Model);
    AddNames(2);
    {
        TUpdateGuard Batch(List.Items());
        AddNames(50);
        // Clears two rows the model already shows together with 50 it has not been told of; the
        // seven added next are what remains.
        List.Clear();
        AddNames(7);
    }
    List.SetItemIndex(3);
    List.Clear();
    {
        TUpdateGuard Batch(List.Items());
        AddNames(4);
    }
    EXPECT_EQ(Model.rowCount(), 4);
    EXPECT_TRUE(TModelChecks::Found().isEmpty()) << TModelChecks::Found().join('\n').toStdString();
}

} // namespace
