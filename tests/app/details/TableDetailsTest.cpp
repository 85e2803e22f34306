// "Table details", "Show definition" and foreign keys against a real server
// (kinds, counts and sizes as the server's own client reads them, definitions
// byte for byte, keys both ways), the statements they send as the server's
// general log shows them, and servers that answer them with what no real
// server sends.
#include "Catalogue.h"
#include "HostileServer.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "app/details/DefinitionWindow.h"
#include "app/requests/StatusLine.h"
#include "connection/SqlText.h"
#include "platform/controls/ItemRoles.h"
#include "platform/controls/ListModel.h"
#include "platform/controls/TreeModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

// Checks table kinds, counts, sizes, definitions and foreign keys as a window shows them, against
// the client's output from a real server or against scripted answers from a THostileServer. The
// TableDetails fixture holds one window, W, which tests replace when they need another port or
// setting. Its helpers press a button or open a definition and wait for the requests to finish,
// and the checks then read the controls' models, the status line or the definition window. Derived
// fixtures swap the server: DetailsLog starts one of its own to read its general log, and
// HostileDetails runs once for each scenario.
std::string Text(const QVariant& Value)
{
    return Value.toString().toStdString();
}

class TableDetails : public testing::Test {
protected:
    void SetUp() override { W = NewWindowOn(TestServer::Shared().Port(), true); }

    // Returns the window instead of setting W, so a test can point W at another server halfway
    // through. Port and details are set before the first request, which therefore already follows
    // them.
    static std::unique_ptr<TForm1> NewWindowOn(unsigned Port, bool Details)
    {
        auto Window = NewWindow();
        Window->MySQLConnection1->ServerOption()->DirectConnection()->Port = Port;
        Window->Details().SetOn(Details);
        return Window;
    }
    // Clicking only starts the requests; the wait makes their results visible to the next line of
    // a test.
    void Press(TButton& Button)
    {
        Button.Click();
        AwaitRequests(*W);
    }
    // Lists the tables of Database in ListBox2.
    void ListTables(const char* Database)
    {
        // Databases have to be listed before one can be selected, and one has to be selected
        // before its tables can be listed.
        Press(*W->Button1);
        ASSERT_TRUE(Select(*W->ListBox1, Database));
        Press(*W->Button2);
    }
    // Builds the tree and opens Database's node.
    TTreeNode& OpenDatabase(const char* Database)
    {
        // Each call presses the build button again, unlike a walk through a tree that is already
        // there.
        Press(*W->Button4);
        TTreeNode* Node = TopLevel(*W->TreeView1, Database);
        EXPECT_TRUE(Node);
        Node->Expand();
        AwaitRequests(*W);
        return *Node;
    }
    TDefinitionWindow& ShowDefinition(const char* Database, const std::string& Table)
    {
        // The wait lets the answers arrive, so the returned window can be checked at once. It is
        // only a reference; tests that are done with the window close it.
        TDefinitionWindow& Window = W->Definitions().Show({Database, Table});
        AwaitRequests(*W);
        return Window;
    }
    QVariant ListData(int Item, int Role) const
    {
        const auto& Model = *static_cast<const TListModel*>(W->ListBox2->View()->model());
        // RowOf turns the item's index into the model's row, so tests can count in items whatever
        // rows the model uses.
        return Model.data(Model.index(Model.RowOf(Item)), Role);
    }
    QVariant NodeData(const TTreeNode& Node, int Role) const
    {
        const TTreeModel& Model = W->TreeView1->Items().Model();
        return Model.data(Model.IndexOf(Node), Role);
    }
    std::string StatusText() const { return W->Requests().Status().Message()->text().toStdString(); }

    std::unique_ptr<TForm1> W;
};

// The client's SHOW FULL TABLES and SHOW TABLE STATUS, by table name.
std::map<std::string, Lines> ClientRows(const std::string& Statement, std::initializer_list<int> Columns)
{
    const TestServer& Server = TestServer::Shared();
    // Names and values come from separate calls and are joined by position, so the statement must
    // give its rows in the same order each time.
    const Lines Names = Server.ClientColumn(Statement, 0);
    std::map<std::string, Lines> Rows;
    // Values are appended in the order of Columns: with {1, 4, 6, 8}, Row[0] is the engine, Row[1]
    // the rows, Row[2] the data length and Row[3] the index length.
    for (const int Column : Columns) {
        const Lines Values = Server.ClientColumn(Statement, Column);
        for (std::size_t I = 0; I < Names.size(); ++I)
            Rows[Names[I]].push_back(Values[I]);
    }
    return Rows;
}

std::string KindWordsOf(const std::string& TableType)
{
    // Any type but these three becomes "?", so it is not mistaken for a known kind.
    return TableType == "BASE TABLE" ? "base table" : TableType == "VIEW" ? "view" : TableType == "SEQUENCE" ? "sequence" : "?";
}

TEST_F(TableDetails, KindsCountsAndSizesAreTheServersInTheListAndTheTree)
{
    ListTables(kKindsDb);
    const auto Types = ClientRows("SHOW FULL TABLES FROM `kinds_db`;", {1});
    // Name, Engine, Rows, Data_length, Index_length.
    const auto Status = ClientRows("SHOW TABLE STATUS FROM `kinds_db`;", {1, 4, 6, 8});
    // Equal sizes here, together with the lookup of each name by at(), which throws for an unknown
    // one, make the loop below cover the client's tables.
    ASSERT_EQ(ItemsOf(*W->ListBox2).size(), Types.size());
    TTreeNode& Database = OpenDatabase(kKindsDb);
    ASSERT_EQ(Database.Count(), W->ListBox2->Items().Count());
    for (int I = 0; I < W->ListBox2->Items().Count(); ++I) {
        const std::string Name = W->ListBox2->Items().Get(I);
        SCOPED_TRACE(Name);
        const TTableStatus* Details = W->Details().ListStatus(I);
        ASSERT_TRUE(Details);
        const std::string Kind = KindWordsOf(Types.at(Name)[0]);
        EXPECT_EQ(KindWords(Details->Kind), Kind);
        // rfind with position 0 looks only at the start, so a result of 0 means that the text
        // begins with Kind.
        EXPECT_EQ(Text(ListData(I, Qt::AccessibleDescriptionRole)).rfind(Kind, 0), 0u);
        EXPECT_FALSE(ListData(I, Qt::DecorationRole).value<QIcon>().isNull());
        const Lines& Row = Status.at(Name);
        if (Row[0] == "InnoDB") { // estimates, which may change between two looks
            EXPECT_TRUE(Details->Has(TTableStatus::Estimated));
            EXPECT_EQ(Text(ListData(I, TrailingTextRole)).rfind("~", 0), 0u);
        } else if (Row[0] != "NULL") {
            // Tables of other engines are compared digit for digit. An engine of NULL, as the
            // server gives for a view, brings no counts to compare.
            EXPECT_EQ(std::to_string(Details->Rows.Value()), Row[1]);
            EXPECT_EQ(std::to_string(Details->Data.Value()), Row[2]);
            EXPECT_EQ(std::to_string(Details->Index.Value()), Row[3]);
        }
        // The tree shows what the list shows.
        TTreeNode* Node = Child(Database, Name);
        ASSERT_TRUE(Node);
        EXPECT_EQ(Text(NodeData(*Node, TrailingTextRole)), Text(ListData(I, TrailingTextRole)));
        EXPECT_EQ(Text(NodeData(*Node, Qt::ToolTipRole)), Text(ListData(I, Qt::ToolTipRole)));
    }
    const Lines Tables = ItemsOf(*W->ListBox2);
    // The position in the list's texts is also the item's index, which ListData takes.
    const int Counted = static_cast<int>(std::find(Tables.begin(), Tables.end(), kCountedTable) - Tables.begin());
    // Ten bytes, not ten characters: "3 rows " takes seven, the middle dot two in UTF-8, and the
    // space after it one.
    EXPECT_EQ(Text(ListData(Counted, TrailingTextRole)).substr(0, 10), "3 rows \xc2\xb7 ");
    EXPECT_NE(Text(ListData(Counted, Qt::ToolTipRole)).find("MyISAM: counted exactly"), std::string::npos);
}

// What an icon covers, as its opacity.
QImage Shape(const QIcon& Icon)
{
    // Keeping only the opacity leaves the colours out, so two icons are equal here exactly when
    // they cover the same pixels equally.
    return Icon.pixmap(16).toImage().convertToFormat(QImage::Format_Alpha8);
}

bool Drawn(const QImage& Image)
{
    // One pixel that is not fully transparent is enough.
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixelColor(X, Y).alpha() > 0)
                return true;
    return false;
}

TEST_F(TableDetails, EachKindHasAnIconOfItsOwnShape)
{
    const TTableKind Kinds[] = {TTableKind::BaseTable, TTableKind::View, TTableKind::SystemView,
                                TTableKind::Sequence, TTableKind::Temporary};
    for (const TTableKind A : Kinds) {
        // Checked apart from the pairs, because a single blank icon would differ from the four
        // drawn ones and pass below.
        EXPECT_TRUE(Drawn(Shape(W->Details().IconOf(A)))) << KindWords(A);
        // Each kind is also paired with itself, so asking twice for an icon must give the same
        // shape.
        for (const TTableKind B : Kinds)
            EXPECT_EQ(Shape(W->Details().IconOf(A)) == Shape(W->Details().IconOf(B)), A == B)
                << KindWords(A) << " / " << KindWords(B);
    }
}

// No real server here shows a temporary table in the catalogue; one that
// does gets it drawn with its own shape and named in its hint, in the list
// and the tree.
TEST_F(TableDetails, ATemporaryTableShowsItsKindsIcon)
{
    const THostileServer Hostile("status-with-a-temporary-table");
    // Replaces the window that SetUp pointed at the shared server.
    W = NewWindowOn(Hostile.Port(), true);
    ListTables("alpha");
    ASSERT_EQ(ItemsOf(*W->ListBox2), (Lines{"t1", "t2"}));
    TTreeNode& Database = OpenDatabase("alpha");
    ASSERT_EQ(TextsOf(Database), (Lines{"t1", "t2"}));
    // In the order of the items: t1 is the temporary table and t2 the base table, so one answer
    // shows both kinds side by side.
    const std::pair<TTableKind, const char*> Expected[] = {{TTableKind::Temporary, "temporary table, "},
                                                           {TTableKind::BaseTable, "base table, "}};
    for (int I = 0; I < 2; ++I) {
        const auto& [Kind, Hint] = Expected[I];
        SCOPED_TRACE(KindWords(Kind));
        const QImage Icon = Shape(W->Details().IconOf(Kind));
        EXPECT_TRUE(Shape(ListData(I, Qt::DecorationRole).value<QIcon>()) == Icon) << "in the list";
        EXPECT_TRUE(Shape(NodeData(*Database.Item(I), Qt::DecorationRole).value<QIcon>()) == Icon) << "in the tree";
        EXPECT_EQ(Text(ListData(I, Qt::ToolTipRole)).rfind(Hint, 0), 0u) << Text(ListData(I, Qt::ToolTipRole));
    }
}

// Name becomes part of the test's name, so it must be unique among the cases and hold only
// letters, digits and underscores.
struct TDefinitionCase {
    const char* Name;
    const char* Database;
    const char* Table;
};

class Definitions : public TableDetails, public testing::WithParamInterface<TDefinitionCase> {};

TEST_P(Definitions, AreTheServersByteForByte)
{
    const TDefinitionCase& Case = GetParam();
    TDefinitionWindow& Window = ShowDefinition(Case.Database, Case.Table);
    // Both names are quoted, since the cases include a table with a backtick in its name, which
    // would otherwise end the identifier early.
    const std::string Statement =
        "SHOW CREATE TABLE " + std::string(QuotedIdentifier(Case.Database)) + "." + QuotedIdentifier(Case.Table) + ";";
    // Column 0 is the name and column 1 the CREATE statement, for a view as well as for a table.
    const Lines Expected = TestServer::Shared().ClientColumn(Statement, 1);
    ASSERT_EQ(Expected.size(), 1u);
    EXPECT_EQ(Window.Definition(), Expected[0]);
    // Checked besides Definition() because the text control holds its own copy, which must not
    // lose or change a character.
    EXPECT_EQ(Window.Text()->toPlainText().toStdString(), Expected[0]);
    EXPECT_TRUE(Window.Text()->isReadOnly());
    // Drawn in one width, whatever the font claims of itself.
    const QFontMetrics Metrics(Window.Text()->font());
    EXPECT_EQ(Metrics.horizontalAdvance(QLatin1Char('i')), Metrics.horizontalAdvance(QLatin1Char('W')));
    Window.close();
}

const TDefinitionCase kDefinitions[] = {
    {"Table", kKindsDb, kParentTable},
    {"NameWithABackquote", kKindsDb, kChildTable},
    {"View", kKindsDb, kParentView},
    {"Sequence", kKindsDb, kNumbersSequence},
    {"ExactlyOneCharacterSet", kUnicodeDb, kUnicodeTable},
};

INSTANTIATE_TEST_SUITE_P(Kinds, Definitions, testing::ValuesIn(kDefinitions),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TableDetails, F4ShowsTheSelectedTablesDefinitionWithFindAndAFailureSaysWhy)
{
    ListTables(kKindsDb);
    ASSERT_TRUE(Select(*W->ListBox2, kParentView));
    W->Show();
    // The key press goes to the focused list, and focus needs an active window.
    QApplication::setActiveWindow(W->Widget());
    W->ListBox2->View()->setFocus();
    QTest::keyClick(W->ListBox2->View(), Qt::Key_F4);
    AwaitRequests(*W);
    // F4 hands back no window as ShowDefinition does, so it is looked for among the main window's
    // child widgets. Exactly one must be there.
    std::vector<TDefinitionWindow*> Windows;
    for (QWidget* Child : W->Widget()->findChildren<QWidget*>())
        if (auto* Definition = dynamic_cast<TDefinitionWindow*>(Child))
            Windows.push_back(Definition);
    ASSERT_EQ(Windows.size(), 1u);
    TDefinitionWindow& Window = *Windows[0];
    EXPECT_EQ(Window.windowTitle().toStdString(), "Definition of `kinds_db`.`parent_codes`");
    EXPECT_EQ(Window.Definition().rfind("CREATE ALGORITHM", 0), 0u); // SHOW CREATE VIEW's
    QTest::keyClick(&Window, Qt::Key_F, Qt::ControlModifier);
    // Asks whether the field would show within its window, so the answer does not depend on the
    // window itself being on screen.
    EXPECT_TRUE(Window.FindField()->isVisibleTo(&Window));
    Window.FindField()->setText(QStringLiteral("SQL SECURITY"));
    EXPECT_TRUE(Window.FindNext());
    EXPECT_EQ(Window.Text()->textCursor().selectedText().toStdString(), "SQL SECURITY");
    Window.close();

    TDefinitionWindow& Missing = ShowDefinition(kKindsDb, "no such table");
    // 1146 is the server's error number for a table that does not exist. The reason goes to the
    // window's status, and the definition stays empty.
    EXPECT_NE(Missing.Status()->text().toStdString().find("1146"), std::string::npos)
        << Missing.Status()->text().toStdString();
    EXPECT_TRUE(Missing.Definition().empty());
}

// Enter in the find field goes from match to match and, after the last,
// from the top again. Copy copies a selection over several lines with its
// line ends, and the whole definition when nothing is selected.
TEST_F(TableDetails, TheDefinitionsFindWrapsAroundAndCopyKeepsLineEnds)
{
    TDefinitionWindow& Window = ShowDefinition(kKindsDb, kParentTable);
    Window.show();
    const QString Shown = Window.Text()->toPlainText();
    const QString Wanted = QStringLiteral("int(11)");
    std::vector<qsizetype> Starts;
    // Gathers the start of each match from top to bottom, independently of the window's own
    // search.
    for (qsizetype At = Shown.indexOf(Wanted); At >= 0; At = Shown.indexOf(Wanted, At + 1))
        Starts.push_back(At);
    // With a single match, going to the next one and starting again from the top would look the
    // same.
    ASSERT_GE(Starts.size(), 2u);
    Window.FindField()->setText(Wanted);
    // The second round passes only if the search wraps: with two matches, four presses must select
    // the first, the second, the first and the second.
    for (int Round = 0; Round < 2; ++Round)
        for (const qsizetype Start : Starts) {
            QTest::keyClick(Window.FindField(), Qt::Key_Return);
            EXPECT_EQ(Window.Text()->textCursor().selectionStart(), Start) << "round " << Round;
        }
    Window.FindField()->setText(QStringLiteral("no such text"));
    EXPECT_FALSE(Window.FindNext());

    // The end of the second match. The check below makes sure that the selection up to there spans
    // a line break.
    const qsizetype End = Starts[1] + Wanted.size();
    ASSERT_TRUE(Shown.left(End).contains('\n'));
    QTextCursor Selection = Window.Text()->textCursor();
    Selection.setPosition(0);
    Selection.setPosition(static_cast<int>(End), QTextCursor::KeepAnchor);
    Window.Text()->setTextCursor(Selection);
    // QTextCursor gives a selection's line breaks as U+2029, so copying its text unconverted would
    // fail this comparison with '\n'.
    QTest::mouseClick(Window.CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Shown.left(End).toStdString());
    // Only the selection goes and the cursor stays, which is the case where the button copies the
    // whole definition.
    Selection.clearSelection();
    Window.Text()->setTextCursor(Selection);
    QTest::mouseClick(Window.CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Window.Definition());
    Window.close();
}

TEST_F(TableDetails, KeysShowBothWaysAcrossDatabasesAndALinkRevealsItsTableInTheTree)
{
    TDefinitionWindow& Window = ShowDefinition(kKindsDb, kParentTable);
    Lines Keys;
    for (int I = 0; I < Window.Keys()->count(); ++I)
        Keys.push_back(Window.Keys()->item(I)->text().toStdString());
    // A right arrow marks the table's own key, a left arrow a key of another table that refers to
    // it. Names stand between backticks as they are, so the one in child`tick is not doubled here.
    EXPECT_EQ(Keys, (Lines{"\u2192 `links_db`.`orders` (`id`) by `to_orders` (`orders_id`)",
                           "\u2190 `kinds_db`.`child`tick` (`parent_id`) by `to parent`, referencing (`id`)",
                           "\u2190 `links_db`.`orders` (`parent_code`) by `to_code`, referencing (`code`)",
                           "\u2190 `links_db`.`orders` (`parent_id`) by `to_parent`, referencing (`id`)"}));

    // With no tree yet, the link says so; then it opens links_db, not yet
    // loaded, and selects orders.
    Window.Keys()->setCurrentRow(0);
    QTest::keyClick(Window.Keys(), Qt::Key_Return);
    EXPECT_NE(StatusText().find("Build Tree"), std::string::npos) << StatusText();
    Press(*W->Button4);
    TTreeNode* Links = TopLevel(*W->TreeView1, kLinksDb);
    ASSERT_TRUE(Links);
    // Makes sure that the key press below has to load the database's tables itself before it can
    // select one.
    EXPECT_FALSE(ItemOf(*Links).Loaded);
    QTest::keyClick(Window.Keys(), Qt::Key_Return);
    AwaitRequests(*W);
    ASSERT_TRUE(W->TreeView1->Selected());
    EXPECT_EQ(W->TreeView1->Selected()->Text(), kOrdersTable);
    // The parent is compared too, so a table named orders in another database would not do.
    EXPECT_EQ(W->TreeView1->Selected()->Parent(), Links);
    EXPECT_TRUE(Links->Expanded());
}

TEST_F(TableDetails, AColumnsHintNamesTheColumnItReferencesWhenDetailsAreOn)
{
    ListTables(kLinksDb);
    ASSERT_TRUE(Select(*W->ListBox2, kOrdersTable));
    Press(*W->Button3);
    ASSERT_EQ(ItemsOf(*W->ListBox3), (Lines{"id", "parent_id", "parent_code"}));
    // Captures the fixture and not the window, so the same lambda reads the new window after W is
    // replaced below.
    const auto Hint = [this](int Item) {
        const QAbstractItemModel& Model = *W->ListBox3->View()->model();
        return Text(Model.data(Model.index(Item, 0), Qt::ToolTipRole));
    };
    EXPECT_EQ(Hint(0).find("references"), std::string::npos);
    EXPECT_EQ(Hint(1), "int(11), NULL, indexed, default NULL, references `kinds_db`.`parent`.`id`");
    EXPECT_EQ(Hint(2), "int(11), NULL, indexed, default NULL, references `kinds_db`.`parent`.`code`");

    // With details off, nothing more is asked, and the hint is the column's alone.
    W->Details().SetOn(false);
    // A new window, so that no hint fetched while details were on can be left over.
    W = NewWindowOn(TestServer::Shared().Port(), false);
    ListTables(kLinksDb);
    ASSERT_TRUE(Select(*W->ListBox2, kOrdersTable));
    Press(*W->Button3);
    EXPECT_EQ(Hint(1), "int(11), NULL, indexed, default NULL");
}

// The server's general log: a server of this test's own.
class DetailsLog : public TableDetails {
protected:
    void SetUp() override
    {
        // The log is switched, emptied and read for the whole server, so on the shared one other
        // clients' statements could mix with this window's. Details start off here, and the test
        // turns them on itself.
        Own = std::make_unique<TestServer>();
        W = NewWindowOn(Own->Port(), false);
    }
    // Sends the log to a table, where SELECT can read it, and empties it, so each call begins a
    // new record.
    void StartLog() { Own->Execute("SET GLOBAL log_output = 'TABLE'; TRUNCATE TABLE mysql.general_log; SET GLOBAL general_log = ON;"); }
    Lines Logged()
    {
        // Logging stops before the query below, which would otherwise record itself. The filter
        // drops the SET GLOBAL statements that switch the log.
        Own->Execute("SET GLOBAL general_log = OFF;");
        return Own->ClientColumn("SELECT argument FROM mysql.general_log WHERE command_type = 'Query' AND argument NOT "
                                 "LIKE 'SET GLOBAL%' ORDER BY event_time;");
    }
    std::unique_ptr<TestServer> Own;
};

// Compared with the logged text as a whole, so a change in the columns, their order or the spacing
// of the statement has to be made here too.
const char* const kKindsStatus = "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_ROWS, DATA_LENGTH, INDEX_LENGTH, "
                                 "TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = X'6b696e64735f6462'";

TEST_F(DetailsLog, OffSendOnlyTheListingsOnOneMorePerDatabaseAfterItsNamesNoneForACancelledPress)
{
    StartLog();
    ListTables(kKindsDb);
    OpenDatabase(kKindsDb);
    // The first two come from filling the lists, the last two from building the tree and opening
    // the database. No status query appears.
    EXPECT_EQ(Logged(), (Lines{"SHOW DATABASES", "SHOW TABLES FROM `kinds_db`", "SHOW DATABASES",
                               "SHOW TABLES FROM `kinds_db`"}));

    StartLog();
    W->Details().SetOn(true); // what is shown gets its details at once
    AwaitRequests(*W);
    Press(*W->Button2);
    Press(*W->Button4);
    TopLevel(*W->TreeView1, kKindsDb)->Expand();
    AwaitRequests(*W);
    // Turning details on asks once for the list and once for the tree. Button2 then sends the
    // names and their status, Button4 the databases, and opening the node again names first and
    // status after.
    EXPECT_EQ(Logged(), (Lines{kKindsStatus, kKindsStatus, "SHOW TABLES FROM `kinds_db`", kKindsStatus,
                               "SHOW DATABASES", "SHOW TABLES FROM `kinds_db`", kKindsStatus}));

    StartLog();
    // Clicked directly and not through Press, which would wait for the answer and leave nothing to
    // cancel.
    W->Button2->Click();
    W->Requests().Cancel();
    AwaitRequests(*W);
    const Lines Cancelled = Logged();
    // Only the status query is counted, so the test does not depend on whether the names were
    // asked for before the cancel took effect.
    EXPECT_EQ(std::count(Cancelled.begin(), Cancelled.end(), std::string(kKindsStatus)), 0);
    EXPECT_EQ(W->ListBox2->Items().Count(), 6); // a cancelled press leaves the list as it was
}

struct THostileDetailsCase {
    const char* Scenario;
    const char* Reason; // in the status line or the definition window
};

class HostileDetails : public TableDetails, public testing::WithParamInterface<THostileDetailsCase> {
protected:
    void SetUp() override
    {
        // The server starts first, because the window needs its port. The base's SetUp is not
        // called, so no window for the shared server is made.
        Hostile = std::make_unique<THostileServer>(GetParam().Scenario);
        W = NewWindowOn(Hostile->Port(), true);
    }
    std::unique_ptr<THostileServer> Hostile;
};

TEST_P(HostileDetails, NoCrashTheNamesUnharmedAndTheReasonShown)
{
    ListTables("alpha");
    EXPECT_EQ(ItemsOf(*W->ListBox2), (Lines{"t1", "t2"}));
    // Kept now, because opening the definition may put another message in the status line.
    const std::string AfterTables = StatusText();
    TDefinitionWindow& Window = ShowDefinition("alpha", "t1");
    // A scenario may give its reason at either step and in either place, so the three texts are
    // joined for one search and shown together if it fails.
    const std::string Said = AfterTables + " | " + StatusText() + " | " + Window.Status()->text().toStdString();
    EXPECT_NE(Said.find(GetParam().Reason), std::string::npos) << Said;
    // Nothing is compared here: following a link only has to return and let its requests finish,
    // also where the references form a loop.
    for (int I = 0; I < Window.Keys()->count(); ++I) { // every link leads somewhere or says why
        Window.Keys()->setCurrentRow(I);
        QTest::keyClick(Window.Keys(), Qt::Key_Return);
        AwaitRequests(*W);
    }
}

const THostileDetailsCase kHostileDetails[] = {
    {"status-of-another-shape", "has no column TABLE_NAME."},
    {"definition-of-another-shape", "has no column Create Table or Create View."},
    {"huge-definition", "bytes; its start is shown, and Copy copies all of it."},
    {"reference-loop", "3 foreign keys of `alpha`.`t1`"},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileDetails, testing::ValuesIn(kHostileDetails),
                         [](const auto& Info) {
                             // Test names may not hold hyphens, so they are taken out:
                             // "huge-definition" becomes "hugedefinition". std::remove only moves
                             // the kept characters forward, and erase cuts off what is left at the
                             // end.
                             std::string Name = Info.param.Scenario;
                             Name.erase(std::remove(Name.begin(), Name.end(), '-'), Name.end());
                             return Name;
                         });

} // namespace
