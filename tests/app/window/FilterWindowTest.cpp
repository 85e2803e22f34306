// Type to filter in the real window against a real server: what each list
// and the tree show, how much they hide, and what is sent for the name that
// is selected.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace {

class Filtering : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Server().Port();
        W->Show();
    }
    // The shared server's global counters and query log count what other test processes send
    // it at the same time: a test that reads them has a server of its own.
    void UseOwnServer()
    {
        Own = std::make_unique<TestServer>();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Own->Port();
    }
    const TestServer& Server() const { return Own ? *Own : TestServer::Shared(); }

    void Press(TButton& Button)
    {
        Button.Click();
        AwaitRequests(*W);
    }
    // Types Text (UTF-8) as a keyboard does, a key for each character.
    static void Type(QWidget& Widget, const char* Text)
    {
        for (const QChar C : QString::fromUtf8(Text)) {
            if (C.unicode() < 0x80)
                QTest::keyClick(&Widget, static_cast<char>(C.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, &Widget, Qt::Key_unknown, QString(C), Qt::NoModifier);
        }
    }
    static void Escape(TFilterField& Field) { QTest::keyClick(&Field.Edit(), Qt::Key_Escape); }

    // What List shows, top to bottom, as its names' bytes.
    static Lines Shown(const TListBox& List)
    {
        Lines Result;
        const QAbstractItemModel& Model = *List.View()->model();
        for (int Row = 0; Row < Model.rowCount(); ++Row)
            Result.push_back(Model.index(Row, 0).data().toString().toStdString());
        return Result;
    }
    static std::string Selected(const TListBox& List)
    {
        return List.ItemIndex() < 0 ? "" : List.Items().Get(List.ItemIndex());
    }
    // The top-level nodes the tree shows.
    Lines ShownTopLevel() const
    {
        Lines Result;
        const QAbstractItemModel& Model = *W->TreeView1->View()->model();
        for (int Row = 0; Row < Model.rowCount(); ++Row)
            Result.push_back(Model.index(Row, 0).data().toString().toStdString());
        return Result;
    }

    std::unique_ptr<TestServer> Own;
    std::unique_ptr<TForm1> W;
};

TEST_F(Filtering, EveryListAndTheTreeShowOnlyWhatWasTypedAndFilterNewListingsToo)
{
    UseOwnServer();
    Press(*W->Button1);
    const auto Databases = std::to_string(Server().ClientColumn("SHOW DATABASES;").size());
    Type(*W->ListBox1->View(), "TICK");
    EXPECT_EQ(Shown(*W->ListBox1), Lines{kBacktickDb});
    EXPECT_EQ(Selected(*W->ListBox1), kBacktickDb); // the first match
    EXPECT_EQ(W->ListBox1->FilterField()->Summary().text().toStdString(), "1 of " + Databases);
    EXPECT_EQ(W->ListBox1->View()->accessibleDescription().toStdString(), "1 of " + Databases);
    EXPECT_EQ(W->ListBox1->FilterField()->Edit().accessibleName(), "Filter Databases");
    Press(*W->Button2);
    EXPECT_EQ(ItemsOf(*W->ListBox2), Lines{kBacktickTable});

    Escape(*W->ListBox1->FilterField());
    EXPECT_EQ(Shown(*W->ListBox1), ItemsOf(*W->ListBox1));
    EXPECT_EQ(Selected(*W->ListBox1), kBacktickDb);

    ASSERT_TRUE(Select(*W->ListBox1, kShopDb));
    Press(*W->Button2);
    Type(*W->ListBox2->View(), "LINE");
    EXPECT_EQ(Shown(*W->ListBox2), Lines{kOrderLinesTable});
    Press(*W->Button3); // the columns of the table the filter selected
    Type(*W->ListBox3->View(), "_");
    EXPECT_EQ(Shown(*W->ListBox3), (Lines{"order_id", "line_no"}));
    EXPECT_EQ(W->ListBox3->FilterField()->Edit().accessibleName(), "Filter Fields");

    // A new listing into the filtered lists: the filters stay.
    Press(*W->Button2);
    EXPECT_EQ(ItemsOf(*W->ListBox2), Server().ClientColumn("SHOW TABLES FROM `shop`;"));
    EXPECT_EQ(Shown(*W->ListBox2), Lines{kOrderLinesTable});
    EXPECT_EQ(Selected(*W->ListBox2), "");
    ASSERT_TRUE(Select(*W->ListBox2, kOrderLinesTable));
    Press(*W->Button3);
    EXPECT_EQ(Shown(*W->ListBox3), (Lines{"order_id", "line_no"}));

    // The tree filters what it holds and fetches nothing for it.
    Press(*W->Button4);
    TopLevel(*W->TreeView1, kShopDb)->Expand();
    AwaitRequests(*W);
    const unsigned long long Listings = Server().GlobalStatus("Com_show_tables");
    Type(*W->TreeView1->View(), "caf\xc3\x89");
    EXPECT_EQ(ShownTopLevel(), Lines{kUnicodeDb});
    EXPECT_EQ(W->TreeView1->Selected(), TopLevel(*W->TreeView1, kUnicodeDb));
    Type(W->TreeView1->FilterField()->Edit(), "\b\b\b\bNOTES");
    EXPECT_EQ(ShownTopLevel(), Lines{kShopDb});
    EXPECT_EQ(W->TreeView1->Selected(), Child(*TopLevel(*W->TreeView1, kShopDb), kNotesTable));
    EXPECT_EQ(Server().GlobalStatus("Com_show_tables"), Listings);
    Press(*W->Button4); // Build Tree keeps the filter: no database is called notes
    EXPECT_TRUE(ShownTopLevel().empty());
    EXPECT_EQ(W->TreeView1->FilterField()->Summary().text().toStdString(), "No match among " + Databases);
}

// Whatever the filter made of the view, the statements name the selected
// names' own bytes, as the server's general query log shows (it logs a
// statement without its closing semicolon).
TEST_F(Filtering, AStatementSentAfterFilteringNamesTheSelectedNameByteForByte)
{
    UseOwnServer();
    Server().Execute("SET GLOBAL log_output = 'TABLE'; TRUNCATE TABLE mysql.general_log; SET GLOBAL general_log = ON;");
    Press(*W->Button1);
    Type(*W->ListBox1->View(), "\xc3\x89_\xe6\x97\xa5"); // É_日 finds café_日本
    Press(*W->Button2);
    Type(*W->ListBox2->View(), "\xc3\x9c"); // Ü finds ünï
    Press(*W->Button3);
    Type(W->ListBox1->FilterField()->Edit(), "\b\b\b`T");
    Press(*W->Button2);
    Type(W->ListBox2->FilterField()->Edit(), "\b`");
    Press(*W->Button3);
    Server().Execute("SET GLOBAL general_log = OFF;");

    EXPECT_EQ(Server().ClientColumn("SELECT argument FROM mysql.general_log WHERE command_type = 'Query' "
                                    "AND argument LIKE 'SHOW % FROM %' ORDER BY event_time;"),
              (Lines{"SHOW TABLES FROM `caf\xc3\xa9_\xe6\x97\xa5\xe6\x9c\xac`",
                     "SHOW COLUMNS FROM `\xc3\xbcn\xc3\xaf` FROM `caf\xc3\xa9_\xe6\x97\xa5\xe6\x9c\xac`",
                     "SHOW TABLES FROM `back``tick`", "SHOW COLUMNS FROM `t``1` FROM `back``tick`"}));
}

} // namespace
