// The real window against a real server: layout from its description, and
// the three list browsers driven as a user clicks and selects.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "platform/controls/FilterField.h"

namespace {

// Checks the window's stored layout and settings, then clicks through the lists and compares them
// with what the server itself returns. The table of Geometry rows serves both the test of the
// fresh window and the one that opens and closes filter fields. ListBrowsing tests share one
// server and only read from it; tests that create a database or stop the server start a private
// one. Each points the window at its server's port before the first click, and waits in
// AwaitRequests() after a click before it looks at a list.
struct Geometry {
    const char* Name;
    int Left, Top, Width, Height, TabOrder;
};

// The three columns are 150 wide with 7 between them: 12 + 150 + 7 = 169, and 169 + 150 + 7 = 326.
// The tab orders run from 0 to 7, each used once.
const Geometry Layout[] = {
    {"ListBox1", 12, 76, 150, 160, 0},  {"Button1", 12, 46, 150, 25, 1},   {"Button2", 169, 46, 150, 25, 2},
    {"ListBox2", 169, 76, 150, 160, 3}, {"ListBox3", 326, 76, 150, 160, 4}, {"Button3", 326, 46, 150, 25, 5},
    {"TreeView1", 18, 258, 161, 161, 6}, {"Button4", 188, 258, 75, 25, 7},
};

// The assertion leaves only this function, so a missing control ends the comparison but not the
// calling test. The five numbers are compared as one vector, so a failure shows them all together.
void ExpectTheStoredLayout(TForm1& W)
{
    for (const Geometry& G : Layout) {
        // Null both when no component has that name and when the one found is not a control.
        auto* C = dynamic_cast<TControl*>(W.FindComponent(G.Name));
        ASSERT_NE(C, nullptr) << G.Name;
        EXPECT_EQ((std::vector<int>{C->Left(), C->Top(), C->Width(), C->Height(), C->TabOrder()}),
                  (std::vector<int>{G.Left, G.Top, G.Width, G.Height, G.TabOrder}))
            << G.Name;
    }
}

TEST(Window, LoadsItsLayoutAndSettingsFromTheDescription)
{
    auto W = NewWindow();
    EXPECT_EQ(W->Caption(), "Form1");
    EXPECT_EQ(W->Left(), 192);
    EXPECT_EQ(W->Top(), 107);
    EXPECT_EQ(W->Width(), 696);
    // The stored outer height, and the menu bar's above the client area.
    ASSERT_NE(W->MenuBar(), nullptr);
    // A menu bar of height 0 would let the next check pass without testing that its height is
    // added.
    EXPECT_GT(W->MenuBar()->height(), 0);
    EXPECT_EQ(W->Height(), 480 + W->MenuBar()->height());
    EXPECT_EQ(W->Color(), clBtnFace);
    EXPECT_EQ(W->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(W->Font().Height(), -11);
    EXPECT_EQ(W->Font().Color(), clWindowText);
    // What the controls are drawn with: the stored face where the system has
    // it, else the system's sans-serif one, 11 pixels high, on the palette's
    // button colour.
    const QFontInfo Font(W->Button1->Widget()->font());
    // The stored height of -11 is negative, which in Windows fonts means the height of the
    // characters in pixels, hence 11 here. QFontInfo reports the font really used and not the one
    // asked for.
    EXPECT_EQ(Font.pixelSize(), 11);
    EXPECT_EQ(Font.family(), QFontDatabase::hasFamily("MS Sans Serif") ? QString("MS Sans Serif")
                                                                       : QFontInfo(QFont("sans-serif")).family());
    EXPECT_EQ(W->Widget()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(W->ItemCount(), 0);

    ExpectTheStoredLayout(*W);
    EXPECT_EQ(W->Button1->Caption(), "list database");
    EXPECT_EQ(W->Button2->Caption(), "list tables");
    EXPECT_EQ(W->Button3->Caption(), "list fields");
    EXPECT_EQ(W->Button4->Caption(), "Build Tree");
    EXPECT_EQ(W->ListBox1->ItemHeight(), 13);
    // What a screen reader says each list holds.
    EXPECT_EQ(W->ListBox1->Widget()->accessibleName(), "Databases");
    EXPECT_EQ(W->ListBox2->Widget()->accessibleName(), "Tables");
    EXPECT_EQ(W->ListBox3->Widget()->accessibleName(), "Fields");
    EXPECT_EQ(W->TreeView1->Widget()->accessibleName(), "Schema");
    EXPECT_EQ(W->TreeView1->Indent(), 19);

    const TMySQLConnection& C = *W->MySQLConnection1;
    const TMySQLDirectConnect& D = *C.ServerOption()->DirectConnection();
    EXPECT_EQ(C.ConnectionType, myDirectConnection);
    // The library's path and name are those of the test server's client; host, user, port and
    // timeouts below are the window's starting values.
    EXPECT_EQ(C.LibraryPath, TestServer::ClientLibraryDir());
    EXPECT_EQ(D.LibraryName, TestServer::ClientLibraryName());
    EXPECT_EQ(D.UserName, "root");
    EXPECT_EQ(D.UserPassword, "");
    EXPECT_EQ(D.Host, "127.0.0.1");
    EXPECT_EQ(D.Port, 3306u);
    EXPECT_EQ(D.TimeOut, 30u);
    EXPECT_EQ(D.ReadTimeOut, 60u);
    EXPECT_EQ(C.ServerOption()->EmbeddedServer()->LibraryName, "libmysqld.dll");
    // Creating the window neither connects nor lists anything; that waits for a click.
    EXPECT_FALSE(C.Connected());
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
    EXPECT_EQ(W->TreeView1->Items().Count(), 0);
}

// A filter field takes the bottom of its own view's rectangle while it is
// open, and nothing else moves; once it closes, the layout is the stored one.
TEST(Window, AFilterFieldTakesPartOfItsViewAloneAndWithNoneOpenTheLayoutIsTheStoredOne)
{
    auto W = NewWindow();
    // A child widget counts as visible only while its window is shown, and isVisible() is checked
    // below.
    W->Show();
    const std::pair<TControl*, TFilterField*> Views[] = {
        {W->ListBox1, W->ListBox1->FilterField()}, {W->ListBox2, W->ListBox2->FilterField()},
        {W->ListBox3, W->ListBox3->FilterField()}, {W->TreeView1, W->TreeView1->FilterField()},
    };
    for (const auto& [View, Field] : Views) {
        // Taken before the key opens the field, as the view shrinks afterwards.
        const QRect Rectangle = View->Widget()->geometry();
        QTest::keyClick(View->Widget(), Qt::Key_A);
        ASSERT_TRUE(Field->isVisible());
        // The bounding rectangle of both must be the old one, so neither reaches outside it. That
        // alone would allow the field to cover the view, which the next line rules out. If a field
        // took 24 of the 160 pixels of ListBox1, the list could keep at most 136.
        EXPECT_EQ(View->Widget()->geometry().united(Field->geometry()), Rectangle);
        EXPECT_FALSE(View->Widget()->geometry().intersects(Field->geometry()));
        QTest::keyClick(&Field->Edit(), Qt::Key_Escape);
        EXPECT_FALSE(Field->isVisible());
        // Compares all eight controls, so a neighbour left out of place shows up as well as the
        // view itself.
        ExpectTheStoredLayout(*W);
    }
}

class ListBrowsing : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        // The window starts with port 3306, so the shared server's port has to be set before the
        // first click connects.
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = TestServer::Shared().Port();
    }
    // Asked of the server at each call, so the expected names need no list here and follow
    // whatever databases the server holds.
    Lines Databases() const { return TestServer::Shared().ClientColumn("SHOW DATABASES;"); }

    std::unique_ptr<TForm1> W;
};

TEST_F(ListBrowsing, ListDatabaseTwiceListsEveryNameTwice)
{
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(W->MySQLConnection1->Connected());
    EXPECT_EQ(ItemsOf(*W->ListBox1), Databases());
    W->Button1->Click();
    AwaitRequests(*W);
    Lines Twice = Databases();
    // A separate copy, because a vector must not be given its own range to insert. With the names
    // a and b the list becomes a, b, a, b.
    const Lines Once = Twice;
    Twice.insert(Twice.end(), Once.begin(), Once.end());
    EXPECT_EQ(ItemsOf(*W->ListBox1), Twice);
}

TEST_F(ListBrowsing, TablesAndFieldsFollowTheSelections)
{
    W->Button1->Click();
    AwaitRequests(*W);
    // ListBox1 has items by now but none is selected, so there is no database to ask about.
    W->Button2->Click(); // nothing selected: nothing changes
    AwaitRequests(*W);
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());

    ASSERT_TRUE(Select(*W->ListBox1, kShopDb));
    W->Button2->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox2), TestServer::Shared().ClientColumn("SHOW TABLES FROM `shop`;"));
    W->Button3->Click(); // no table selected: nothing changes
    AwaitRequests(*W);
    EXPECT_TRUE(ItemsOf(*W->ListBox3).empty());

    ASSERT_TRUE(Select(*W->ListBox2, kOrderLinesTable));
    W->Button3->Click();
    AwaitRequests(*W);
    const Lines Columns = {"order_id", "line_no", "product", "qty"};
    EXPECT_EQ(ItemsOf(*W->ListBox3), Columns);

    // A selection missing: the list that would be refilled keeps its items.
    const Lines Tables = ItemsOf(*W->ListBox2);
    // An index of -1 clears the selection and leaves the items in place.
    W->ListBox2->SetItemIndex(-1);
    W->Button3->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox3), Columns);
    W->ListBox1->SetItemIndex(-1);
    W->Button2->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
    EXPECT_EQ(ItemsOf(*W->ListBox3), Columns);

    // Another database: "list tables" replaces ListBox2 and keeps ListBox3.
    ASSERT_TRUE(Select(*W->ListBox1, kEmptyDb));
    W->Button2->Click();
    AwaitRequests(*W);
    // The database was selected and has no tables, so the list is emptied, unlike above, where a
    // missing selection left the old items standing.
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());
    EXPECT_EQ(ItemsOf(*W->ListBox3), Columns);
    EXPECT_EQ(W->ListBox2->ItemIndex(), -1);
}

TEST_F(ListBrowsing, ListFieldsUsesTheDatabaseSelectedAtThePress)
{
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox1, kShopDb));
    W->Button2->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox2, kNotesTable));
    W->Button3->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox3), Lines{"body"});

    // ListBox2 still shows the tables of the shop database with "notes" selected. The button joins
    // that table with the newly selected database, finds nothing, and ListBox3 loses its old
    // "body".
    ASSERT_TRUE(Select(*W->ListBox1, kFieldsDb)); // has no table "notes"
    W->Button3->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(ItemsOf(*W->ListBox3).empty());
}

TEST_F(ListBrowsing, OddNamesListTheirTables)
{
    W->Button1->Click();
    AwaitRequests(*W);
    for (const char* Db : {kOddDb, kBacktickDb, kUnicodeDb, kFieldsDb, kIndexDb}) {
        ASSERT_TRUE(Select(*W->ListBox1, Db)) << Db;
        W->Button2->Click();
        AwaitRequests(*W);
        EXPECT_EQ(ItemsOf(*W->ListBox2), TestServer::Shared().ClientColumn(ShowTablesStatement(Db))) << Db;
        // Two empty lists would compare equal, so this makes sure that the quoted name really
        // reached a database with tables.
        EXPECT_FALSE(ItemsOf(*W->ListBox2).empty()) << Db;
    }
    // What is drawn is the decoded name.
    ASSERT_TRUE(Select(*W->ListBox1, kUnicodeDb));
    const QModelIndex Index = W->ListBox1->View()->currentIndex();
    EXPECT_EQ(Index.data().toString(), QString::fromUtf8(kUnicodeDb));
}

// F5 in the databases' list lists them again in place of the old ones, each once, with one made
// meanwhile, and selects the same name though its place has moved.
TEST(ListRefresh, F5InTheDatabasesListListsEachOnceAndKeepsTheSelectedName)
{
    // A private server, since the databases created here would otherwise appear in the lists of
    // the tests that share one.
    TestServer Private(false);
    Private.Execute("CREATE DATABASE m_kept;");
    auto W = NewWindow();
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Private.Port();
    W->Show(); // for the key, which goes to the active window
    W->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox1, "m_kept"));

    Private.Execute("CREATE DATABASE a_new;");
    W->ListBox1->View()->setFocus();
    QTest::keyClick(W->ListBox1->View(), Qt::Key_F5);
    AwaitRequests(*W);
    const Lines Databases = Private.ClientColumn("SHOW DATABASES;");
    // The new name comes first, so "m_kept" has moved down by one and keeping the old index would
    // select the wrong database.
    ASSERT_EQ(Databases.front(), "a_new");
    EXPECT_EQ(ItemsOf(*W->ListBox1), Databases);
    // The selection may come back later than the listing ends, so it is waited for, up to 30
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->ListBox1->ItemIndex() >= 0; }, 30'000));
    EXPECT_EQ(W->ListBox1->Items().Get(W->ListBox1->ItemIndex()), "m_kept");
}

TEST(ListBrowsingOffline, AnUnreachableServerLeavesTheListEmptyUntilItAnswers)
{
    auto W = NewWindow();
    TestServer Private(false);
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Private.Port();
    // Shorter than the stored 30 seconds, to limit the time a failed attempt can take.
    W->MySQLConnection1->ServerOption()->DirectConnection()->TimeOut = 2;
    Private.Stop();

    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_FALSE(W->MySQLConnection1->Connected());
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());

    Private.Start();
    // The port is not set again: the restarted server is expected on the same one, and a second
    // click is enough to connect after the failure.
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_TRUE(W->MySQLConnection1->Connected());
    EXPECT_FALSE(ItemsOf(*W->ListBox1).empty());
}

} // namespace
