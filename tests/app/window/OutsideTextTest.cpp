// Names, comments, definitions and a server's words that look like markup,
// on a real server and on a server of ours: every list, tooltip, label and
// title of the window shows them as the characters they are.
#include "HostileServer.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "app/details/DefinitionWindow.h"
#include "app/requests/StatusLine.h"
#include "platform/controls/TreeModel.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const std::string kMarkup = "<h1>x</h1><a href=\"http://e/\">y</a>";
// A table named with markup, and "[*]", which a window title reads as the
// place of its modified mark.
const std::string kTable = kMarkup + "[*]";

QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// What a tooltip of Tip shows: Qt draws it as markup when it looks like markup.
QString ShownTip(const QVariant& Tip)
{
    QTextDocument Shown;
    if (Qt::mightBeRichText(Tip.toString()))
        Shown.setHtml(Tip.toString());
    else
        Shown.setPlainText(Tip.toString());
    return Shown.toPlainText();
}

// An item's name and tooltip are the characters they are; the tooltip is its
// hint (its accessible description) and holds Wanted.
void ExpectShownAsText(const QAbstractItemModel& Model, const QModelIndex& Index, const std::string& Name,
                       const std::string& Wanted)
{
    EXPECT_EQ(Model.data(Index, Qt::DisplayRole).toString().toStdString(), Name);
    const std::string Hint = Model.data(Index, Qt::AccessibleDescriptionRole).toString().toStdString();
    EXPECT_NE(Hint.find(Wanted), std::string::npos) << Hint;
    EXPECT_EQ(ShownTip(Model.data(Index, Qt::ToolTipRole)).toStdString(), Hint) << Name;
}

void ExpectPlainLabel(const QLabel& Label, const std::string& Wanted)
{
    EXPECT_EQ(Label.textFormat(), Qt::PlainText) << Label.text().toStdString();
    EXPECT_TRUE(Label.text().contains(Q(Wanted))) << Label.text().toStdString();
}

// A window with details on, on the server at Port.
class TextWindow : public testing::Test {
protected:
    void UseServer(unsigned Port)
    {
        W = NewWindow();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Port;
        W->Details().SetOn(true);
    }
    void Press(TButton& Button)
    {
        Button.Click();
        AwaitRequests(*W);
    }
    // The node at Path from the top level, each node on the way opened.
    TTreeNode* Open(const Lines& Path)
    {
        if (W->TreeView1->Items().Count() == 0)
            Press(*W->Button4);
        TTreeNode* Node = TopLevel(*W->TreeView1, Path.front());
        for (std::size_t I = 1; Node && I < Path.size(); ++I) {
            Node->Expand();
            AwaitRequests(*W);
            Node = Child(*Node, Path[I]);
        }
        return Node;
    }
    TDefinitionWindow& ShowDefinition(const std::string& Database, const std::string& Table)
    {
        TDefinitionWindow& Window = W->Definitions().Show({Database, Table});
        AwaitRequests(*W);
        return Window;
    }
    const QLabel& StatusLine() const { return *W->Requests().Status().Message(); }

    std::unique_ptr<TForm1> W;
};

// A real server of its own, whose catalogue no other test reads: a table
// named with markup, and markup as its comment and its column's default.
class OutsideText : public TextWindow {
protected:
    static void SetUpTestSuite()
    {
        Server = new TestServer(false);
        Server->Execute("CREATE DATABASE markup;\nCREATE TABLE markup.`" + kTable + "` (c VARCHAR(64) DEFAULT '" +
                        kMarkup + "') COMMENT '" + kMarkup + "';\n");
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override { UseServer(Server->Port()); }

    static TestServer* Server;
};

TestServer* OutsideText::Server = nullptr;

TEST_F(OutsideText, ListsAndTreeShowNamesCommentsAndDefaultsAsText)
{
    Press(*W->Button1);
    ASSERT_TRUE(Select(*W->ListBox1, "markup"));
    Press(*W->Button2);
    ASSERT_EQ(ItemsOf(*W->ListBox2), Lines{kTable});
    const QAbstractItemModel& Tables = *W->ListBox2->View()->model();
    ExpectShownAsText(Tables, Tables.index(0, 0), kTable, ": " + kMarkup); // the table's comment
    W->ListBox2->SetItemIndex(0);
    Press(*W->Button3);
    ASSERT_EQ(ItemsOf(*W->ListBox3), Lines{"c"});
    const QAbstractItemModel& Fields = *W->ListBox3->View()->model();
    ExpectShownAsText(Fields, Fields.index(0, 0), "c", "default " + kMarkup);

    const TTreeNode* Table = Open({"markup", kTable});
    const TTreeNode* Column = Open({"markup", kTable, "fields", "c"});
    ASSERT_TRUE(Table && Column);
    const TTreeModel& Tree = W->TreeView1->Items().Model();
    ExpectShownAsText(Tree, Tree.IndexOf(*Table), kTable, ": " + kMarkup);
    ExpectShownAsText(Tree, Tree.IndexOf(*Column), "c", "default " + kMarkup);
}

TEST_F(OutsideText, TheDefinitionWindowAndTheStatusLineShowNamesAndTheServersWordsAsText)
{
    TDefinitionWindow& Shown = ShowDefinition("markup", kTable);
    ASSERT_TRUE(Shown.windowHandle());
    EXPECT_EQ(Shown.windowHandle()->title().toStdString(), "Definition of `markup`.`" + kTable + "`");
    EXPECT_TRUE(Shown.Text()->toPlainText().contains(Q(kMarkup)));
    ExpectPlainLabel(*Shown.KeysLine(), "none either way");

    // The server's words for a table it does not have quote its name.
    const std::string Missing = kMarkup + " is gone";
    TDefinitionWindow& Failed = ShowDefinition("markup", Missing);
    EXPECT_TRUE(Failed.Definition().empty());
    ExpectPlainLabel(*Failed.Status(), Missing + "' doesn't exist");
    ExpectPlainLabel(StatusLine(), Missing);
}

// The keys' line (and the status line) of a server that refuses the keys'
// statement with words that look like markup.
TEST_F(TextWindow, TheKeysLineShowsTheServersWordsAsText)
{
    const THostileServer Hostile("keys-refused-with-markup");
    UseServer(Hostile.Port());
    TDefinitionWindow& Shown = ShowDefinition("alpha", "t1");
    ExpectPlainLabel(*Shown.KeysLine(), "Foreign keys could not be read: ");
    ExpectPlainLabel(*Shown.KeysLine(), kMarkup);
    EXPECT_EQ(Shown.Keys()->count(), 0);
    ExpectPlainLabel(StatusLine(), kMarkup);
}

} // namespace
