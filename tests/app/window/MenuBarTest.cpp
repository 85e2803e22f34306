// The window's menu bar against a real server: what each menu offers, with
// which key and when, that each item is the very action of the views'
// context menus, that the keyboard reaches it, and that the controls keep
// their places below it. New Window starts the program again without the
// password.
#include "Catalogue.h"
#include "TestServer.h"
#include "app/find/FindWindow.h"
#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <csignal>
#include <fstream>
#include <iterator>

namespace {

// A window logged in to the shared server, shown and active, for keys.
class MenuBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = TestServer::Shared().Port();
        W->Show();
        W->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    }

    QMenu* MenuOf(const QString& Title) const
    {
        for (QAction* Top : W->MenuBar()->actions())
            if (Top->text() == Title)
                return Top->menu();
        return nullptr;
    }
    QAction* Item(const QString& Menu, const QString& Text) const
    {
        if (QMenu* Found = MenuOf(Menu))
            for (QAction* Action : Found->actions())
                if (Action->text() == Text)
                    return Action;
        return nullptr;
    }
    // Whether each item is enabled while its menu is open, as a person sees it.
    bool EnabledInMenu(const QString& Menu, const QString& Text) const
    {
        QMenu* Found = MenuOf(Menu);
        Found->popup(W->Widget()->mapToGlobal(QPoint(0, 0)));
        const bool Enabled = Item(Menu, Text)->isEnabled();
        Found->hide();
        W->Widget()->activateWindow(); // and the focus goes back where it was
        EXPECT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
        return Enabled;
    }
    void ListDatabasesAndSelect(const std::string& Database)
    {
        W->Button1->Click();
        AwaitRequests(*W);
        ASSERT_TRUE(Select(*W->ListBox1, Database));
    }

    std::unique_ptr<TForm1> W = NewWindow();
};

struct TItem {
    const char* Menu;
    const char* Text;
    const char* Key; // as QKeySequence::PortableText writes it; "" for none
};

const TItem Items[] = {
    {"&Server", "&Connect to Another Server…", "Ctrl+Shift+O"},
    {"&Server", "&New Window", "Ctrl+N"},
    {"&Server", "&Forget This Server…", ""},
    {"&Server", "&Quit", "Ctrl+Q"},
    {"&Edit", "&Copy Name", "Ctrl+C"},
    {"&Edit", "Copy as &Identifier", ""},
    {"&Edit", "F&ilter…", "Ctrl+F"},
    {"&Edit", "&Find in the Catalogue…", "Ctrl+Shift+F"},
    {"&View", "&Refresh", "F5"},
    {"&View", "Show &Definition", "F4"},
    {"&View", "&Table Details", ""},
    {"&View", "&Fill the Window", ""},
    {"&View", "&Cancel", "Esc"},
    {"&Help", "&Keyboard Shortcuts", "F1"},
    {"&Help", "&About Catalogue Browser", ""},
};

TEST_F(MenuBarTest, EachMenuOffersItsItemsWithTheirKeysAndTheBarIsReadByScreenReaders)
{
    QStringList Titles;
    for (QAction* Top : W->MenuBar()->actions())
        Titles << Top->text();
    EXPECT_EQ(Titles, (QStringList{"&Server", "&Edit", "&View", "&Help"}));
    for (const TItem& Expected : Items) {
        SCOPED_TRACE(Expected.Text);
        const QAction* Action = Item(Expected.Menu, QString::fromUtf8(Expected.Text));
        ASSERT_NE(Action, nullptr);
        EXPECT_EQ(Action->shortcut().toString(QKeySequence::PortableText), QString::fromUtf8(Expected.Key));
    }
    EXPECT_TRUE(Item("&View", "&Table Details")->isCheckable());
    EXPECT_TRUE(Item("&View", "&Fill the Window")->isCheckable());
    EXPECT_EQ(Item("&View", "&Fill the Window"), &W->FillAction()); // the views' context menus' own
    EXPECT_EQ(Item("&Help", "&Keyboard Shortcuts")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)}));
    ASSERT_NE(MenuOf("&Server"), nullptr);
    EXPECT_NE(MenuOf("&Server")->findChild<QMenu*>(), nullptr); // the remembered servers

    QAccessibleInterface* Bar = QAccessible::queryAccessibleInterface(W->MenuBar());
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(Bar->role(), QAccessible::MenuBar);
    ASSERT_EQ(Bar->childCount(), 4);
    EXPECT_EQ(Bar->child(0)->text(QAccessible::Name), "Server");
    QAccessibleInterface* Edit = QAccessible::queryAccessibleInterface(MenuOf("&Edit"));
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->role(), QAccessible::PopupMenu);
    EXPECT_EQ(Edit->text(QAccessible::Name), "Edit");
}

TEST_F(MenuBarTest, AnItemIsEnabledOnlyWhereItCanAct)
{
    // Nothing selected, nothing shown, not connected.
    W->ListBox1->View()->setFocus();
    for (const auto& [Menu, Text] : {std::pair{"&Edit", "&Copy Name"}, {"&Edit", "Copy as &Identifier"},
                                     {"&View", "&Refresh"}, {"&View", "Show &Definition"}, {"&View", "&Cancel"},
                                     {"&Server", "&Forget This Server…"}, {"&Server", "&New Window"}})
        EXPECT_FALSE(EnabledInMenu(Menu, QString::fromUtf8(Text))) << Text;
    for (const auto& [Menu, Text] : {std::pair{"&Server", "&Connect to Another Server…"}, {"&Edit", "F&ilter…"},
                                     {"&Edit", "&Find in the Catalogue…"}, {"&Server", "&Quit"}})
        EXPECT_TRUE(EnabledInMenu(Menu, QString::fromUtf8(Text))) << Text;

    // A database selected: its name copies and the list refreshes, but it has no definition.
    ASSERT_NO_FATAL_FAILURE(ListDatabasesAndSelect(kShopDb));
    W->ListBox1->View()->setFocus();
    EXPECT_TRUE(EnabledInMenu("&Edit", "&Copy Name"));
    EXPECT_TRUE(EnabledInMenu("&View", "&Refresh"));
    EXPECT_TRUE(EnabledInMenu("&Server", "&New Window"));
    EXPECT_FALSE(EnabledInMenu("&View", "Show &Definition"));
    // A table selected in the tables' list: it has.
    W->Button2->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(Select(*W->ListBox2, kCustomersTable));
    W->ListBox2->View()->setFocus();
    EXPECT_TRUE(EnabledInMenu("&View", "Show &Definition"));
    // The focus on a button: no view to act on.
    W->Button1->Widget()->setFocus();
    EXPECT_FALSE(EnabledInMenu("&Edit", "&Copy Name"));
    EXPECT_FALSE(EnabledInMenu("&Edit", "F&ilter…"));
    // A request under way: Cancel.
    W->Button1->Click();
    EXPECT_TRUE(EnabledInMenu("&View", "&Cancel"));
    AwaitRequests(*W);
    EXPECT_FALSE(EnabledInMenu("&View", "&Cancel"));
    // Once closed, the keys of the menus work again.
    EXPECT_TRUE(Item("&Edit", "&Copy Name")->isEnabled());
}

// One action each: a view's context menu holds the very actions of the bar,
// and none of the same name beside them; each does its work from the bar.
TEST_F(MenuBarTest, TheContextMenusOfferTheBarsOwnActionsAndEachItemActs)
{
    const std::vector<QAbstractItemView*> Views = {W->ListBox1->View(), W->ListBox2->View(), W->ListBox3->View(),
                                                   static_cast<QAbstractItemView*>(W->TreeView1->View())};
    for (QAbstractItemView* View : Views) {
        for (const auto& [Menu, Text] : {std::pair{"&Edit", "&Copy Name"}, {"&Edit", "Copy as &Identifier"},
                                         {"&Edit", "&Find in the Catalogue…"}, {"&View", "&Refresh"}}) {
            QAction* Shared = Item(Menu, QString::fromUtf8(Text));
            EXPECT_EQ(View->actions().count(Shared), 1) << Text;
            for (QAction* Other : View->actions())
                EXPECT_TRUE(Other == Shared || Other->text() != Shared->text()) << Text;
        }
    }
    for (QAbstractItemView* View : {Views[1], Views[3]}) {
        EXPECT_TRUE(View->actions().contains(Item("&View", "Show &Definition")));
        EXPECT_TRUE(View->actions().contains(Item("&View", "&Table Details")));
    }

    ASSERT_NO_FATAL_FAILURE(ListDatabasesAndSelect(kBacktickDb));
    W->ListBox1->View()->setFocus();
    QGuiApplication::clipboard()->setText("before");
    Item("&Edit", "&Copy Name")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(kBacktickDb));
    Item("&Edit", "Copy as &Identifier")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "`back``tick`");

    Item("&Edit", "F&ilter…")->trigger();
    EXPECT_TRUE(W->ListBox1->FilterField()->IsOpen());
    W->ListBox1->FilterField()->Close();

    Item("&Edit", "&Find in the Catalogue…")->trigger();
    ASSERT_NE(W->FindWindow(), nullptr);
    EXPECT_TRUE(W->FindWindow()->isVisible());
    W->FindWindow()->close();

    W->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    W->ListBox1->View()->setFocus();
    QAction& Details = *Item("&View", "&Table Details");
    const bool Was = W->Details().On();
    Details.trigger();
    EXPECT_NE(W->Details().On(), Was);
    Details.trigger();
    EXPECT_EQ(W->Details().On(), Was);

    Item("&Help", "&Keyboard Shortcuts")->trigger();
    QWidget* Keys = W->ShowShortcuts();
    ASSERT_NE(Keys, nullptr);
    EXPECT_TRUE(Keys->isVisible());
    Keys->close();

    Item("&Help", "&About Catalogue Browser")->trigger();
    const QString About = W->AboutText();
    EXPECT_TRUE(About.contains("Catalogue Browser " CATALOGUE_VERSION)) << About.toStdString();
    EXPECT_TRUE(About.contains("MIT License")) << About.toStdString();
    EXPECT_TRUE(About.contains(QString::fromStdString(TestServer::ClientLibraryName()) + ", version "))
        << About.toStdString();
    const std::vector<std::string> Version = TestServer::Shared().ClientColumn("SELECT VERSION();");
    ASSERT_EQ(Version.size(), 1u);
    EXPECT_TRUE(About.contains("Server: " + QString::fromStdString(Version[0]))) << About.toStdString();

    Item("&Server", "&Quit")->trigger();
    EXPECT_FALSE(W->Visible());
}

// The keys of the shortcuts' window come from the actions themselves.
TEST_F(MenuBarTest, TheShortcutsWindowListsEveryKeyOfTheMenus)
{
    const auto Keys = W->Menu().ActionKeys();
    for (const TItem& Expected : Items) {
        if (!*Expected.Key)
            continue;
        const QString Text = QString::fromUtf8(Expected.Text).remove('&');
        EXPECT_TRUE(std::any_of(Keys.begin(), Keys.end(), [&](const auto& Key) {
            return Key.second == Text &&
                   Key.first.startsWith(QKeySequence(QString::fromUtf8(Expected.Key)).toString(QKeySequence::NativeText));
        })) << Expected.Text;
    }
}

TEST_F(MenuBarTest, F10ReachesTheBarAndTheControlsKeepTheirRectanglesBelowIt)
{
    W->ListBox1->View()->setFocus();
    QTest::keyClick(W->Widget(), Qt::Key_F10);
    ASSERT_NE(W->MenuBar()->activeAction(), nullptr);
    EXPECT_EQ(W->MenuBar()->activeAction()->text(), "&Server");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The bar across the top, the client area below it; each control where
    // the description puts it within the client area.
    const int Bar = W->MenuBar()->height();
    EXPECT_EQ(W->MenuBar()->geometry(), QRect(0, 0, W->Widget()->width(), Bar));
    EXPECT_EQ(W->ClientArea()->geometry(), QRect(0, Bar, W->Widget()->width(), W->Widget()->height() - Bar));
    const std::pair<TControl*, QRect> Places[] = {
        {W->ListBox1, {12, 76, 150, 160}},  {W->Button1, {12, 46, 150, 25}},   {W->Button2, {169, 46, 150, 25}},
        {W->ListBox2, {169, 76, 150, 160}}, {W->ListBox3, {326, 76, 150, 160}}, {W->Button3, {326, 46, 150, 25}},
        {W->TreeView1, {18, 258, 161, 161}}, {W->Button4, {188, 258, 75, 25}},
    };
    for (const auto& [Control, Place] : Places) {
        EXPECT_EQ(Control->Widget()->parentWidget(), W->ClientArea()) << Control->Name();
        EXPECT_EQ(Control->Widget()->geometry(), Place) << Control->Name();
        EXPECT_FALSE(Control->Widget()->geometry().translated(0, Bar).intersects(W->MenuBar()->geometry()) &&
                     Control->Widget()->mapTo(W->Widget(), QPoint(0, 0)).y() < Bar)
            << Control->Name();
    }
}

// A remembered server in the submenu opens the dialog on it, filled from
// it; once it is shown, Forget asks, and forgets it only on Yes.
TEST_F(MenuBarTest, ARememberedServerOpensTheDialogOnItAndForgetAsksFirst)
{
    const TLoginDetails Kept{.Host = "127.0.0.1", .Port = TestServer::Shared().Port(), .User = "root",
                             .Password = "", .LastAttemptFailed = false};
    ASSERT_TRUE(W->Servers().Store().Remember("menu kept", Kept));
    QMenu& Remembered = W->Menu().RememberedMenu();
    Remembered.popup(W->Widget()->mapToGlobal(QPoint(0, 0)));
    QAction* Offered = nullptr;
    for (QAction* Action : Remembered.actions())
        if (Action->text() == "menu kept")
            Offered = Action;
    Remembered.hide();
    ASSERT_NE(Offered, nullptr);

    // What the dialog opens with; it tells the servers what was accepted.
    String Chosen;
    bool Filled = false;
    W->LoginPrompt = [&](TLoginDetails& Details) {
        Chosen = W->Servers().Chosen();
        Filled = W->Servers().FillFromChosen();
        W->Servers().Accepted("menu kept", true);
        Details.Port = Kept.Port;
        return true;
    };
    Offered->trigger();
    AwaitRequests(*W);
    EXPECT_EQ(Chosen, "menu kept");
    EXPECT_TRUE(Filled);
    ASSERT_TRUE(W->MySQLConnection1->Connected());
    EXPECT_EQ(W->Caption(), "menu kept");
    W->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    EXPECT_TRUE(EnabledInMenu("&Server", "&Forget This Server…"));

    QString Question;
    bool Yes = false;
    W->Confirm = [&](const QString& Asked) {
        Question = Asked;
        return Yes;
    };
    Item("&Server", "&Forget This Server…")->trigger();
    EXPECT_TRUE(Question.contains("menu kept")) << Question.toStdString();
    EXPECT_NE(W->Servers().Find("menu kept"), nullptr);
    Yes = true;
    Item("&Server", "&Forget This Server…")->trigger();
    EXPECT_EQ(W->Servers().Find("menu kept"), nullptr);
    EXPECT_FALSE(EnabledInMenu("&Server", "&Forget This Server…"));
}

std::string FileOf(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The second process names the server shown, and its password is nowhere in
// what other users of the machine can read of it.
TEST_F(MenuBarTest, NewWindowStartsTheProgramForTheSameServerWithoutThePassword)
{
    const TestServer& Server = TestServer::Shared();
    Server.Execute("CREATE OR REPLACE USER 'menu_window'@'127.0.0.1' IDENTIFIED BY 'n3w-w1ndow pw';");
    W->LoginPrompt = [](TLoginDetails& Details) {
        Details.User = "menu_window";
        Details.Password = "n3w-w1ndow pw";
        return true;
    };
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_TRUE(W->MySQLConnection1->Connected());
    W->Program = QStringLiteral(PROGRAM);
    Item("&Server", "&New Window")->trigger();
    const qint64 Id = W->NewWindowProcess();
    ASSERT_GT(Id, 0);
    const std::string Proc = std::string("/proc/").append(std::to_string(Id));
    // The arguments are there once the program has been started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileOf(Proc + "/cmdline").find("--user=") != std::string::npos; }, 10000));
    std::string Arguments = FileOf(Proc + "/cmdline");
    const std::string Environment = FileOf(Proc + "/environ");
    kill(pid_t(Id), SIGTERM);
    std::replace(Arguments.begin(), Arguments.end(), '\0', ' ');
    EXPECT_NE(Arguments.find(PROGRAM), std::string::npos) << Arguments;
    for (const std::string& Option : {std::string("--host=127.0.0.1"), std::string("--user=menu_window"),
                                      std::string("--port=").append(std::to_string(Server.Port()))})
        EXPECT_NE(Arguments.find(Option), std::string::npos) << Option << " in " << Arguments;
    EXPECT_EQ(Arguments.find("n3w-w1ndow"), std::string::npos);
    EXPECT_FALSE(Environment.empty());
    EXPECT_EQ(Environment.find("n3w-w1ndow"), std::string::npos);
    EXPECT_EQ(Environment.find("n3w%2Dw1ndow"), std::string::npos);
}

} // namespace
