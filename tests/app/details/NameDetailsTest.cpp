// What the window tells of a name on request, against a real server: the
// hints of columns and indexes, and copying names from every list and node.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "connection/NameDetails.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Compares the hints and clipboard text of a real window with what the command-line client prints
// for the same server. Expected hints come from client rows, read column by column and passed
// through ColumnHint and IndexHint, while literal strings pin the wording itself. The NameDetails
// fixture makes a window for each test, and its helpers click, wait with AwaitRequests, and only
// then look at nodes or items, because the lists and the tree fill from requests. CopyingNames
// adds a shown, active window, and the clipboard is preset to "before", so a copy that does
// nothing can be told from one that works.
const std::string kColumnKinds = "`shop`.`column_kinds`";

// A field as the command-line client shows it, where it prints SQL NULL as "NULL".
std::optional<String> ClientField(const std::string& Field)
{
    // Only the whole word counts, so an empty field stays a value: an empty default gives "default
    // ''" in the hint, not "default NULL".
    return Field == "NULL" ? std::nullopt : std::optional<String>(Field);
}

std::vector<Lines> ClientColumns(const std::string& Statement, int Count)
{
    // The result is indexed by column first, Columns[C][R]. Each column is a separate call to the
    // client, so row R of one column belongs to row R of another only while the statement gives
    // its rows in the same order.
    std::vector<Lines> Columns;
    for (int C = 0; C < Count; ++C)
        Columns.push_back(TestServer::Shared().ClientColumn(Statement, C));
    return Columns;
}

// The hints of SHOW COLUMNS, from the client's rows.
Lines ColumnHintsOfClient()
{
    // The six columns are Field, Type, Null, Key, Default and Extra. Field serves only to count
    // the rows, since the hint leaves out the column's name.
    const std::vector<Lines> F = ClientColumns("SHOW COLUMNS FROM " + kColumnKinds + ";", 6);
    Lines Hints;
    for (std::size_t R = 0; R < F[0].size(); ++R)
        Hints.push_back(ColumnHint({ClientField(F[1][R]), ClientField(F[2][R]), ClientField(F[3][R]),
                                    ClientField(F[4][R]), ClientField(F[5][R])}));
    return Hints;
}

// The hints of SHOW INDEX, from the client's rows.
Lines IndexHintsOfClient()
{
    // Columns 1 to 4 are Non_unique, Key_name, Seq_in_index and Column_name; column 0, the table,
    // is not used.
    const std::vector<Lines> F = ClientColumns("SHOW INDEX FROM " + kColumnKinds + ";", 5);
    Lines Hints;
    for (std::size_t R = 0; R < F[2].size(); ++R) {
        // SHOW INDEX gives one row for each column of an index, so the rows that share a key name
        // count its columns: PRIMARY on id and delta has two rows, which become "column 1 of 2"
        // and "column 2 of 2".
        const int Columns = static_cast<int>(std::count(F[2].begin(), F[2].end(), F[2][R]));
        Hints.push_back(IndexHint(F[2][R], {ClientField(F[1][R]), ClientField(F[3][R]), ClientField(F[4][R]), Columns}));
    }
    return Hints;
}

class NameDetails : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        // The port is set before the first press, so the window's requests go to the test server.
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = TestServer::Shared().Port();
        // A marker: if it is still there after a copy, nothing was copied.
        QGuiApplication::clipboard()->setText("before");
    }

    // The node at Path from the top level, opened, as is each node on the way.
    TTreeNode* Open(const Lines& Path) const
    {
        // The tree is built only while it is empty, so later calls in one test walk the nodes that
        // are already there.
        if (W->TreeView1->Items().Count() == 0) {
            W->Button4->Click();
            AwaitRequests(*W);
        }
        TTreeNode* Node = TopLevel(*W->TreeView1, Path.front());
        // A node's children are looked up only after it was expanded and its requests were
        // answered. A missing step ends the walk, and the caller gets a null pointer.
        for (std::size_t I = 1; Node && I < Path.size(); ++I) {
            Node->Expand();
            AwaitRequests(*W);
            Node = Child(*Node, Path[I]);
        }
        // The last node is opened too, so that callers can read its children, as ChildHints does.
        if (Node) {
            Node->Expand();
            AwaitRequests(*W);
        }
        return Node;
    }

    // "list database", "list tables" and "list fields", with Db and Table selected.
    void ListFields(const char* Db, const char* Table) const
    {
        W->Button1->Click();
        AwaitRequests(*W);
        // A failed ASSERT leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(Select(*W->ListBox1, Db));
        W->Button2->Click();
        AwaitRequests(*W);
        ASSERT_TRUE(Select(*W->ListBox2, Table));
        W->Button3->Click();
        AwaitRequests(*W);
    }

    QVariant TreeData(const TTreeNode& Node, int Role) const
    {
        const TTreeModel& Model = W->TreeView1->Items().Model();
        return Model.data(Model.IndexOf(Node), Role);
    }
    static QVariant ListData(const TListBox& List, int Row, int Role)
    {
        const QAbstractItemModel& Model = *List.View()->model();
        return Model.data(Model.index(Row, 0), Role);
    }

    // The hints of the children of Node, each checked to be its accessible
    // description too.
    Lines ChildHints(const TTreeNode& Node) const
    {
        Lines Hints;
        for (int I = 0; I < Node.Count(); ++I) {
            const QVariant Hint = TreeData(*Node.Item(I), Qt::ToolTipRole);
            EXPECT_EQ(TreeData(*Node.Item(I), Qt::AccessibleDescriptionRole), Hint) << Node.Item(I)->Text();
            Hints.push_back(Hint.toString().toStdString());
        }
        return Hints;
    }

    std::unique_ptr<TForm1> W;
};

TEST_F(NameDetails, ColumnAndIndexNodesHintWhatTheClientShowsForTheirRows)
{
    const Lines Columns = ChildHints(*Open({kShopDb, kColumnKindsTable, "fields"}));
    EXPECT_EQ(Columns, ColumnHintsOfClient());
    // Guards the fixed indices below, which go up to 8.
    ASSERT_EQ(Columns.size(), 9u);
    // The comparison above builds its expected list with ColumnHint itself, so these literals are
    // what holds the wording.
    EXPECT_EQ(Columns[0], "int(10) unsigned, NOT NULL, primary key, auto_increment");
    EXPECT_EQ(Columns[4], "enum('small','it''s big'), NULL, default small");
    EXPECT_EQ(Columns[5], "int(11), NULL, VIRTUAL GENERATED");
    EXPECT_EQ(Columns[6], "text, NULL, default NULL");
    // An empty default is written as two quotes, where the enum's default above, small, stands
    // without any.
    EXPECT_EQ(Columns[7], "char(3), NULL, default ''");
    EXPECT_EQ(Columns[8], "datetime, NOT NULL, default current_timestamp(), on update current_timestamp()");

    const Lines Indexes = ChildHints(*Open({kShopDb, kColumnKindsTable, "index"}));
    EXPECT_EQ(Indexes, IndexHintsOfClient());
    EXPECT_EQ(Indexes, (Lines{"PRIMARY: unique, column 1 of 2: `id`", "PRIMARY: unique, column 2 of 2: `delta`",
                              "title_code: unique, column 1 of 2: `title`",
                              "title_code: unique, column 2 of 2: `code`"}));
}

TEST_F(NameDetails, ListFieldsItemsHintLikeTheColumnNodes)
{
    ASSERT_NO_FATAL_FAILURE(ListFields(kShopDb, kColumnKindsTable));

    Lines Hints;
    for (int I = 0; I < W->ListBox3->Items().Count(); ++I) {
        const QVariant Hint = ListData(*W->ListBox3, I, Qt::ToolTipRole);
        EXPECT_EQ(ListData(*W->ListBox3, I, Qt::AccessibleDescriptionRole), Hint);
        Hints.push_back(Hint.toString().toStdString());
    }
    EXPECT_EQ(Hints, ColumnHintsOfClient());

    // Another table's fields bring their own hints.
    ASSERT_TRUE(Select(*W->ListBox2, kNotesTable));
    // Refills ListBox3 for the newly selected table; row 0 must then carry the hint of that
    // table's first column and not the one read before.
    W->Button3->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ListData(*W->ListBox3, 0, Qt::ToolTipRole).toString(), "text, NULL, default NULL");
}

TEST_F(NameDetails, DatabasesTablesAndGroupsHaveNoHint)
{
    TTreeNode* Table = Open({kShopDb, kColumnKindsTable});
    ASSERT_NE(Table, nullptr);
    // The database, the table and the table's first two groups. An invalid value is wanted, not an
    // empty string.
    for (const TTreeNode* Node : {Table->Parent(), Table, Table->Item(0), Table->Item(1)})
        for (int Role : {int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole)})
            EXPECT_FALSE(TreeData(*Node, Role).isValid()) << Node->Text();

    ASSERT_NO_FATAL_FAILURE(ListFields(kShopDb, kNotesTable));
    for (const TListBox* List : {W->ListBox1, W->ListBox2})
        EXPECT_FALSE(ListData(*List, 0, Qt::ToolTipRole).isValid());
}

// Copying goes through the view's actions as a user reaches them: the copy
// shortcut on the focused view, and the context menu's entries.
class CopyingNames : public NameDetails {
protected:
    void SetUp() override
    {
        // The base goes first because it makes the window that is shown here.
        NameDetails::SetUp();
        W->Show();
        // The view can take the keyboard focus, and so receive the copy shortcut, only in an
        // active window.
        QApplication::setActiveWindow(W->Widget());
    }

    static QString PressCopy(QAbstractItemView& View)
    {
        View.setFocus();
        QTest::keySequence(&View, QKeySequence::Copy);
        // Returns whatever the clipboard holds afterwards, which is the earlier text if nothing
        // was copied.
        return QGuiApplication::clipboard()->text();
    }
    static QString Choose(QAbstractItemView& View, const QString& Entry)
    {
        View.setFocus();
        // Entries are matched by their full text, including the & that marks the mnemonic. If none
        // matches, the clipboard stays as it was.
        for (QAction* Action : View.actions())
            if (Action->text() == Entry)
                Action->trigger();
        return QGuiApplication::clipboard()->text();
    }
};

TEST_F(CopyingNames, EachKindOfNodeCopiesItsNameAndItsQualifiedIdentifier)
{
    // A backtick inside a name is doubled in the identifier, so back`tick becomes `back``tick`. A
    // group such as "fields" has no identifier, yet its plain name can still be copied.
    const struct {
        Lines Path;
        QString Identifier; // "before": the clipboard keeps what it had
    } Cases[] = {
        {{kBacktickDb}, "`back``tick`"},
        {{kBacktickDb, kBacktickTable}, "`back``tick`.`t``1`"},
        {{kBacktickDb, kBacktickTable, "fields"}, "before"},
        {{kBacktickDb, kBacktickTable, "fields", "x"}, "`back``tick`.`t``1`.`x`"},
        {{kOddDb, kOddTable, "fields", kTickColumn}, "`odd name-with.dots`.`a table`.`col``tick`"},
        // An index is named alone in a statement, whatever its table.
        {{kShopDb, kOrderLinesTable, "index", kByProductIndex}, "`by_product`"},
        {{kUnicodeDb, kUnicodeTable, "fields", kUnicodeColumn}, QString::fromUtf8("`café_日本`.`ünï`.`名前`")},
    };
    TTreeItemView& View = *W->TreeView1->View();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Path.back());
        TTreeNode* Node = Open(Case.Path);
        ASSERT_NE(Node, nullptr);
        W->TreeView1->SetSelected(Node);
        QGuiApplication::clipboard()->setText("before");
        EXPECT_EQ(Choose(View, "Copy as &Identifier"), Case.Identifier);
        EXPECT_EQ(PressCopy(View), QString::fromStdString(Case.Path.back()));
        // Set again, because the shortcut has just put the same name there and would hide a menu
        // entry that does nothing.
        QGuiApplication::clipboard()->setText("before");
        EXPECT_EQ(Choose(View, "&Copy Name"), QString::fromStdString(Case.Path.back()));
    }

    // With no node selected, neither way of copying may touch the clipboard.
    W->TreeView1->SetSelected(nullptr);
    QGuiApplication::clipboard()->setText("before");
    EXPECT_EQ(PressCopy(View), "before");
    EXPECT_EQ(Choose(View, "Copy as &Identifier"), "before");
}

TEST_F(CopyingNames, AListItemIsQuotedAloneAndCopiedAsItIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(ListFields(kBacktickDb, kBacktickTable));
    // ListFields leaves a selection in the first two lists only, so the third gets one here.
    W->ListBox3->SetItemIndex(0);
    for (TListBox* List : {W->ListBox1, W->ListBox2, W->ListBox3}) {
        const QString Name = QString::fromStdString(List->Items().Get(List->ItemIndex()));
        EXPECT_EQ(PressCopy(*List->View()), Name);
        // Unlike a tree node, a list item gets no qualifier: the table is `t``1` here, but
        // `back``tick`.`t``1` in the tree.
        EXPECT_EQ(Choose(*List->View(), "Copy as &Identifier"), "`" + QString(Name).replace("`", "``") + "`");
    }

    // Bytes that are not UTF-8 copy as they are drawn, with replacement
    // characters, and a long name whole; the name itself stays as it came.
    const String Bytes = "a`\xff\xfe" "b\xc3" + String(300, 'n');
    W->ListBox1->Items().Add(Bytes);
    W->ListBox1->SetItemIndex(W->ListBox1->Items().Count() - 1);
    const QString Drawn = QString::fromUtf8(Bytes);
    // The bytes 0xff and 0xfe are never valid, and 0xc3 needs a continuation byte but is followed
    // by n, so each of the three becomes one replacement character.
    ASSERT_EQ(Drawn.count(QChar::ReplacementCharacter), 3);
    EXPECT_EQ(PressCopy(*W->ListBox1->View()), Drawn);
    EXPECT_EQ(Choose(*W->ListBox1->View(), "Copy as &Identifier"), "`" + QString(Drawn).replace("`", "``") + "`");
    // Drawing and copying work on a converted text; the stored item must keep its original bytes.
    EXPECT_EQ(W->ListBox1->Items().Get(W->ListBox1->ItemIndex()), Bytes);
}

} // namespace
