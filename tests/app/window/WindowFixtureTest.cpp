// The window over the scripted fixture client library: which statements a
// build and its expansions send, non-UTF-8 names, the login, and the
// program itself from start to end.
#include "Subprocess.h"
#include "app/details/DefinitionWindow.h"
#include "app/find/FindWindow.h"
#include "mysql/mysql.h"
#include "platform/controls/TreeItemView.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/app/login/LoginDialogDriver.h"
#include "tests/fixture/FixtureClient.h"

#include <gtest/gtest.h>

#include "platform/controls/TreeModel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Drives the real window against a client library that records its calls and answers with scripted
// rows, so the exact text sent can be compared. Most tests script rows or failures through
// Fixture(), click a button or expand a node, wait in AwaitRequests(), and then check the controls
// and the log. Calls() reads that log, and Queries() and ConnectCalls() narrow it. The log and the
// script live in the loaded library and not in the window, so the fixture class resets them before
// each test. The last test runs a whole program in its own process and reads the log from a file.
const std::filesystem::path kFixture = FIXTURE_CLIENT_LIBRARY;

// Made anew at each call from the current ClientLibHandle, so it reaches whichever library is
// loaded at that moment. The library must therefore be loaded first, which SetUp() sees to.
TFixtureClient Fixture()
{
    return TFixtureClient(ClientLibHandle);
}

// One entry for each line of the log, in the order the calls were made. An empty log gives an
// empty list.
Lines Calls()
{
    Lines Result;
    std::istringstream Log(Fixture().Log());
    for (std::string Line; std::getline(Log, Line);)
        Result.push_back(Line);
    return Result;
}

// Keeps the statement between the quotes of each mysql_query line. In mysql_query(H1,"SHOW
// DATABASES;") the comma is at 14 and the line has 33 characters, so the text starts at 16 and is
// 33 - 14 - 4 = 15 long; the 4 are the comma, both quotes and the closing bracket. Bytes the log
// escapes stay escaped here.
Lines Queries()
{
    Lines Result;
    for (const std::string& Line : Calls())
        if (Line.rfind("mysql_query(", 0) == 0)
            Result.push_back(Line.substr(Line.find(",\"") + 2, Line.size() - Line.find(",\"") - 4));
    return Result;
}

// Whole lines, so that a test compares host, user, password and port in one string.
Lines ConnectCalls()
{
    Lines Result;
    for (const std::string& Line : Calls())
        if (Line.rfind("mysql_real_connect(", 0) == 0)
            Result.push_back(Line);
    return Result;
}

// Each test gets a new window W set to the fixture library, with the library already loaded and
// its log empty.
class WindowOverFixture : public testing::Test {
protected:
    void SetUp() override
    {
        W = NewWindow();
        UseLibrary(*W, kFixture);
        HMODULE Module = nullptr;
        // Loaded here, before any click, because Fixture() needs the handle. The assertion ends
        // the test if loading fails, so Reset() is not reached without a library.
        ASSERT_EQ(LoadClientLibrary(kFixture.string(), Module), clsReady);
        // Drops what an earlier test left in the library. The test that expects an empty log after
        // a cancelled login depends on it.
        Fixture().Reset();
    }
    // Every listing answers these rows: first column, and third for indexes.
    void Answer(const std::vector<std::vector<const char*>>& Rows)
    {
        Fixture().ClearRows();
        for (const auto& Row : Rows)
            Fixture().AddRow(Row);
    }

    std::unique_ptr<TForm1> W;
};

TEST_F(WindowOverFixture, EachNodeAsksAtMostOncePerBuild)
{
    W->Button4->Click(); // loads the fixture; it answers no rows yet
    AwaitRequests(*W);
    // Empties the log while the window stays connected, so the statements counted below begin with
    // the second build and the first SHOW DATABASES is left out.
    Fixture().Reset();
    // Every listing gets these same two rows, so databases, tables and columns are all called
    // "fields" and "d2", while the indexes take the third cells, "index" and "i2".
    Answer({{"fields", "-", "index"}, {"d2", "-", "i2"}});
    W->Button4->Click();
    AwaitRequests(*W);
    TTreeNode* Db = W->TreeView1->Items().TopLevelItem(0); // a database named "fields"
    Db->Expand();
    AwaitRequests(*W);
    TTreeNode* Table = Db->Item(1); // a table named "d2"
    Table->Expand();
    AwaitRequests(*W);
    Table->Item(0)->Expand();
    AwaitRequests(*W);
    Table->Item(1)->Expand();
    AwaitRequests(*W);
    // Closing and reopening nodes that are already filled must send nothing: the list of
    // statements below still has one for each of the four listings.
    for (TTreeNode* Node : {Db, Table, Table->Item(0), Table->Item(1)}) {
        Node->Collapse();
        Node->Expand();
        AwaitRequests(*W);
    }
    Table->Item(0)->Item(0)->Expand(); // a column: lists nothing
    AwaitRequests(*W);

    EXPECT_EQ(Queries(), (Lines{"SHOW DATABASES;", "SHOW TABLES FROM `fields`;",
                                "SHOW COLUMNS FROM `d2` FROM `fields`;", "SHOW INDEX FROM `d2` FROM `fields`;"}));
    EXPECT_EQ(TextsOf(*Table->Item(0)), (Lines{"fields", "d2"}));
    EXPECT_EQ(TextsOf(*Table->Item(1)), (Lines{"index", "i2"}));
    // The column counts as loaded although it has no children and no statement was sent for it.
    EXPECT_TRUE(ItemOf(*Table->Item(0)->Item(0)).Loaded);
    EXPECT_EQ(Table->Item(0)->Item(0)->Count(), 0);

    // A new build asks again.
    W->Button4->Click();
    AwaitRequests(*W);
    W->TreeView1->Items().TopLevelItem(0)->Expand();
    AwaitRequests(*W);
    // The four from before, then SHOW DATABASES for the new build and SHOW TABLES for the database
    // expanded in it.
    EXPECT_EQ(Queries().size(), 6u);
}

// The search window opened by its key and left unused, the lists and the
// tree used as before: the library sees the four listings' statements and
// nothing else.
TEST_F(WindowOverFixture, AnUnusedFindWindowAddsNoStatement)
{
    W->Show();
    W->Widget()->activateWindow();
    // The shortcut is meant for an active window, so the test waits for activation before it sends
    // the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(W->Widget()));
    QTest::keyClick(W->Widget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(W->FindWindow(), nullptr);
    Answer({{"d", "-", "i"}});
    for (TButton* Button : {W->Button1, W->Button2, W->Button3}) {
        Button->Click();
        AwaitRequests(*W);
        // Selects the first item of a list once it has been filled, since "list tables" needs a
        // database and "list fields" needs a table as well. The first pass selects in ListBox1,
        // the second in ListBox2.
        for (TListBox* List : {W->ListBox1, W->ListBox2})
            if (List->Items().Count() > 0 && List->ItemIndex() < 0)
                List->SetItemIndex(0);
    }
    W->Button4->Click();
    AwaitRequests(*W);
    TTreeNode* Node = W->TreeView1->Items().TopLevelItem(0);
    for (int Level = 0; Level < 2; ++Level) { // the database, the table
        Node->Expand();
        AwaitRequests(*W);
        Node = Node->Item(0);
    }
    Node->Expand(); // the fields
    AwaitRequests(*W);
    Node->Parent()->Item(1)->Expand(); // the index
    AwaitRequests(*W);

    // Three statements from the buttons and four from the tree; the tree lists the databases again
    // and does not take them from ListBox1.
    EXPECT_EQ(Queries(), (Lines{"SHOW DATABASES;", "SHOW TABLES FROM `d`;", "SHOW COLUMNS FROM `d` FROM `d`;",
                                "SHOW DATABASES;", "SHOW TABLES FROM `d`;", "SHOW COLUMNS FROM `d` FROM `d`;",
                                "SHOW INDEX FROM `d` FROM `d`;"}));
    // Also rules out mysql_use_result, which would fetch rows from the server one by one instead
    // of storing the whole result first.
    for (const std::string& Call : Calls())
        EXPECT_EQ(Call.find("use_result"), std::string::npos) << Call;
}

// Rows too narrow for the details still list their names, without hints;
// a name that is not UTF-8 copies as it is drawn.
TEST_F(WindowOverFixture, ANarrowerResultListsNamesWithoutHints)
{
    W->Button4->Click();
    AwaitRequests(*W);
    Fixture().Reset();
    Answer({{"n\xff", "-", "k"}});
    W->Button4->Click();
    AwaitRequests(*W);
    TTreeNode* Db = W->TreeView1->Items().TopLevelItem(0);
    Db->Expand();
    AwaitRequests(*W);
    TTreeNode* Table = Db->Item(0);
    Table->Expand();
    AwaitRequests(*W);
    const TTreeModel& Tree = W->TreeView1->Items().Model();
    for (TTreeNode* Group : {Table->Item(0), Table->Item(1)}) {
        Group->Expand();
        AwaitRequests(*W);
        // Without this check Item(0) below could be asked of a group that has no items.
        ASSERT_EQ(Group->Count(), 1) << Group->Text();
        EXPECT_FALSE(Tree.data(Tree.IndexOf(*Group->Item(0)), Qt::ToolTipRole).isValid()) << Group->Text();
    }

    W->Button1->Click();
    AwaitRequests(*W);
    W->ListBox1->SetItemIndex(0);
    W->Button2->Click();
    AwaitRequests(*W);
    W->ListBox2->SetItemIndex(0);
    W->Button3->Click();
    AwaitRequests(*W);
    ASSERT_EQ(ItemsOf(*W->ListBox3), Lines{"n\xff"});
    const QAbstractItemModel& Fields = *W->ListBox3->View()->model();
    EXPECT_FALSE(Fields.data(Fields.index(0, 0), Qt::ToolTipRole).isValid());

    W->TreeView1->SetSelected(Table);
    W->TreeView1->View()->setFocus();
    // The action is found by its text, ampersand included, so renaming the menu entry means
    // changing this line too.
    for (QAction* Action : W->TreeView1->View()->actions())
        if (Action->text() == "Copy as &Identifier")
            Action->trigger();
    // fromUtf8 turns the byte \xff into the replacement character, so the clipboard holds the name
    // as drawn and not its original byte. Database and table are both called n\xff here, hence the
    // same name twice.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("`n\xff`.`n\xff`"));
}

// A name and the statement text it quotes to, made when the test runs: gtest copies its cases
// at every start of the test program.
struct TNameCase {
    const char* Label;
    std::string (*Raw)();
    std::string (*Quoted)();
};

// gtest finds this overload in the type's own namespace and prints the label for a case instead of
// the bytes of the struct.
void PrintTo(const TNameCase& Case, std::ostream* Out)
{
    *Out << Case.Label;
}

// WindowOverFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class NameRoundTrip : public WindowOverFixture, public testing::WithParamInterface<TNameCase> {};

TEST_P(NameRoundTrip, GoesBackAsTheSameBytesHoweverItIsDrawn)
{
    const std::string Raw = GetParam().Raw();
    W->Button1->Click();
    AwaitRequests(*W);
    Fixture().Reset();
    Answer({{Raw.c_str()}});
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_EQ(ItemsOf(*W->ListBox1), Lines{Raw});
    W->ListBox1->SetItemIndex(0);
    W->Button2->Click();
    AwaitRequests(*W);
    const std::string Statement = "SHOW TABLES FROM " + GetParam().Quoted() + ";";
    // LastQuery() is compared with the raw bytes, whereas the lines of the log are escaped.
    // EXPECT_TRUE keeps a failure from printing two statements of four megabytes.
    EXPECT_TRUE(Fixture().LastQuery() == Statement);
    EXPECT_EQ(ItemsOf(*W->ListBox2), Lines{Raw});

    W->Button4->Click();
    AwaitRequests(*W);
    W->TreeView1->Items().TopLevelItem(0)->Expand();
    AwaitRequests(*W);
    // The tree has to build the same statement from its node as the button built from the list
    // item.
    EXPECT_TRUE(Fixture().LastQuery() == Statement);
    W->Widget()->grab(); // draws the lists and the tree
}

// Quoting adds a backtick at each end and doubles the one inside. The long name is 4194304 + 2 =
// 4194306 bytes and its quoted form 4194309. The labels become the endings of the test names, so
// they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Names, NameRoundTrip, testing::Values(
    TNameCase{"NotUtf8", [] { return std::string("caf\xe9 \xff`x"); },
              [] { return std::string("`caf\xe9 \xff``x`"); }},
    TNameCase{"FourMegabytes", [] { return std::string(4 << 20, 'n').append("\xe9`"); },
              [] { return std::string("`").append(4 << 20, 'n').append("\xe9```"); }}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(WindowOverFixture, NullNamesShowAsEmptyItems)
{
    W->Button1->Click();
    AwaitRequests(*W);
    Fixture().Reset();
    // The first row is all SQL NULL. The second shows that such a row does not end the listing.
    Answer({{nullptr, nullptr, nullptr}, {"b", "-", "c"}});
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), (Lines{"", "b"}));
    W->Button4->Click();
    AwaitRequests(*W);
    ASSERT_EQ(W->TreeView1->Items().TopLevelCount(), 2);
    W->TreeView1->Items().TopLevelItem(0)->Expand();
    AwaitRequests(*W);
    // The empty item is still a node that can be expanded, and its name is quoted like any other,
    // as two backticks with nothing between.
    EXPECT_EQ(Queries().back(), "SHOW TABLES FROM ``;");
}

TEST_F(WindowOverFixture, TheAcceptedLoginReachesTheLibraryExactly)
{
    W->LoginPrompt = [](TLoginDetails& Details) {
        // The password literal is in two pieces because c is a hex digit: written as one, the
        // escape would run on past \xe9.
        Details = {.Host = "db.example", .Port = 3307, .User = "reader", .Password = "s\xe9" "cret\"", .LastAttemptFailed = false};
        return true;
    };
    W->Button1->Click();
    AwaitRequests(*W);
    const Lines All = Calls();
    // The next line takes four entries from the start, which is only valid if there are that many.
    ASSERT_GE(All.size(), 4u);
    // The log writes the byte as \xE9 and puts a backslash before the quote. The raw string spells
    // these out as characters, so they are not escapes of this source.
    EXPECT_EQ(Lines(All.begin(), All.begin() + 4), (Lines{"mysql_init(null)", "mysql_options(H1,0,30)",
                              R"(mysql_real_connect(H1,"db.example","reader","s\xE9cret\"",null,3307,null,0))",
                              "mysql_get_server_info(H1)"}));
}

TEST_F(WindowOverFixture, CancelSendsNothingAndChangesNoSetting)
{
    int Asked = 0;
    W->LoginPrompt = [&](TLoginDetails& Details) {
        ++Asked;
        Details.Host = "elsewhere"; // a prompt that returns false is not listened to
        Details.Password = "x";
        return false;
    };
    W->Button1->Click();
    AwaitRequests(*W);
    W->Button4->Click();
    AwaitRequests(*W);
    // A cancelled login leaves the window unconnected, so the second click asks again.
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Fixture().Log(), "");
    const TMySQLDirectConnect& Direct = *W->MySQLConnection1->ServerOption()->DirectConnection();
    EXPECT_EQ(Direct.Host, "127.0.0.1");
    EXPECT_EQ(Direct.UserPassword, "");
    EXPECT_FALSE(W->MySQLConnection1->Connected());
}

TEST_F(WindowOverFixture, AfterARefusedLoginTheNextPromptShowsWhatWasAcceptedAndSaysItFailed)
{
    std::vector<TLoginDetails> Shown;
    W->LoginPrompt = [&](TLoginDetails& Details) {
        // Copied before the fields are overwritten, so Shown holds what the prompt was given and
        // not what it answered. The first answer is db1, 4001, user1 and pw1, and the numbers rise
        // with each prompt.
        Shown.push_back(Details);
        const auto N = static_cast<std::uint32_t>(Shown.size());
        Details.Host = "db" + std::to_string(N);
        Details.Port = 4000 + N;
        Details.User = "user" + std::to_string(N);
        Details.Password = "pw" + std::to_string(N);
        return true;
    };
    Fixture().Fail("mysql_real_connect");
    Fixture().SetError(2003, "Can't connect to server");
    W->Button1->Click();
    AwaitRequests(*W);
    W->Button4->Click();
    AwaitRequests(*W);
    // Ends the scripted failure and empties the log, which is why only the third connection
    // appears in ConnectCalls() below, and as H1.
    Fixture().Reset(); // the server lets the third login in
    W->Button1->Click();
    AwaitRequests(*W);
    W->Button4->Click(); // connected: no prompt
    AwaitRequests(*W);

    // Each prompt after the first starts from the previous answer except for the password, which
    // comes back empty. The reason joins the error number and its text with a colon.
    const std::vector<TLoginDetails> Expected = {
        {.Host = "127.0.0.1", .Port = 3306, .User = "root", .Password = "", .LastAttemptFailed = false,
         .Encryption = mePreferred},
        {.Host = "db1", .Port = 4001, .User = "user1", .Password = "", .LastAttemptFailed = true,
         .Encryption = mePreferred, .FailureReason = "2003: Can't connect to server"},
        {.Host = "db2", .Port = 4002, .User = "user2", .Password = "", .LastAttemptFailed = true,
         .Encryption = mePreferred, .FailureReason = "2003: Can't connect to server"},
    };
    EXPECT_EQ(Shown, Expected);
    EXPECT_EQ(ConnectCalls(), Lines{R"(mysql_real_connect(H1,"db3","user3","pw3",null,4003,null,0))"});
    EXPECT_TRUE(W->MySQLConnection1->Connected());
}

// The window's own prompt: the real dialog, modal over the window, typed
// into as a user does.
TEST_F(WindowOverFixture, TheDefaultPromptIsTheLoginDialogOverTheWindow)
{
    auto Own = std::make_unique<TForm1>(nullptr);
    UseLibrary(*Own, kFixture);
    Own->Show();
    QPoint Offset(-1, -1);
    QWidget* Parent = nullptr;
    // Set up before the click, because the dialog opens during the login that the click starts.
    OnLoginDialog([&](TLoginDialog& Dialog) {
        Parent = Dialog.parentWidget();
        Offset = Dialog.frameGeometry().center() - Own->Widget()->frameGeometry().center();
        Dialog.HostEdit()->setText("localhost");
        // Typed keys are added to the text already in the field, so the stored port has to go
        // first.
        Dialog.PortEdit()->clear();
        QTest::keyClicks(Dialog.PortEdit(), "3310");
        Dialog.UserEdit()->setText("reader");
        QTest::keyClicks(Dialog.PasswordEdit(), "secret");
        QTest::keyClick(Dialog.PasswordEdit(), Qt::Key_Return);
    });
    Own->Button1->Click();
    AwaitRequests(*Own);
    EXPECT_EQ(Parent, Own->Widget());
    // Centres are whole pixels, so an odd difference in size can move each axis by one.
    EXPECT_LE(Offset.manhattanLength(), 2) << Offset.x() << "," << Offset.y();
    EXPECT_EQ(ConnectCalls(), Lines{R"(mysql_real_connect(H1,"localhost","reader","secret",null,3310,null,0))"});
}

// A screen reader reads each top-level window as a frame named by its title,
// and the login dialog as a dialog.
TEST(TopLevelWindows, AreFramesNamedByTheirTitles)
{
    auto W = NewWindow();
    W->ShowFind();
    auto* Definition = new TDefinitionWindow(*W->Widget(), "shop", "orders"); // the window's child
    // Declared after W so that it is destroyed first. Otherwise the parent widget would delete a
    // child that lives on the stack.
    TLoginDialog Login(TLoginDetails{}, W->Widget());
    const std::vector<std::pair<QWidget*, QAccessible::Role>> Windows = {
        {W->Widget(), QAccessible::Window},
        {W->FindWindow(), QAccessible::Window},
        {Definition, QAccessible::Window},
        {&Login, QAccessible::Dialog}};
    for (const auto& [Window, Role] : Windows) {
        QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Window);
        ASSERT_NE(Accessible, nullptr);
        EXPECT_EQ(Accessible->role(), Role) << Window->windowTitle().toStdString();
        EXPECT_FALSE(Window->windowTitle().isEmpty());
        EXPECT_EQ(Accessible->text(QAccessible::Name), Window->windowTitle());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(W->FindWindow())->text(QAccessible::Name), "Find in the catalogue");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Definition)->text(QAccessible::Name),
              "Definition of `shop`.`orders`");
}

// The program itself, built over the fixture: a user logs in through the
// dialog, lists twice and closes the window. The connection is closed before
// the library is really unloaded, and the program ends with 0.
TEST(Program, LogsInListsAndClosesTheConnectionBeforeTheLibraryGoes)
{
    // The process number keeps test programs running side by side from sharing a log, and removing
    // the file first discards one left under the same number.
    const std::filesystem::path Log = std::filesystem::temp_directory_path() /
                                      ("program-end-" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(Log);
    // A process of its own lets the log cover the end of the program, with the unloading of the
    // library. The offscreen platform needs no display.
    const TProcessResult Run =
        RunProcess({PROGRAM_OVER_FIXTURE}, {"FIXTURE_LOG_FILE=" + Log.string(), "QT_QPA_PLATFORM=offscreen"});
    std::ifstream In(Log);
    Lines Calls;
    for (std::string Line; std::getline(In, Line);)
        Calls.push_back(Line);
    std::filesystem::remove(Log);

    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Output, "desktop file name: catalogue-browser\nlogin dialogs: 1\nListBox1: first\nListBox1: second\n");
    const Lines Listing = {"mysql_query(H1,\"SHOW DATABASES;\")", "mysql_store_result(H1)"};
    Lines Expected = {"load", "mysql_init(null)", "mysql_options(H1,0,30)",
                      "mysql_real_connect(H1,\"127.0.0.1\",\"root\",\"typed secret\",null,3306,null,0)",
                      "mysql_get_server_info(H1)"};
    Expected.insert(Expected.end(), Listing.begin(), Listing.end());
    // One fetch that finds the end at once: the first listing has no rows. The second below
    // fetches three times, for "first", "second" and the end, which matches the two items printed.
    Expected.insert(Expected.end(), {"mysql_num_fields(R1)", "mysql_num_rows(R1)", "mysql_fetch_row(R1)", "mysql_free_result(R1)"});
    Expected.insert(Expected.end(), Listing.begin(), Listing.end());
    // mysql_close is code inside the library, so it has to come before the unloading.
    Expected.insert(Expected.end(), {"mysql_num_fields(R2)", "mysql_num_rows(R2)", "mysql_fetch_row(R2)", "mysql_fetch_row(R2)",
                                     "mysql_fetch_row(R2)",
                                     "mysql_free_result(R2)", "mysql_close(H1)", "unload", "library unloaded"});
    EXPECT_EQ(Calls, Expected);
}

} // namespace
