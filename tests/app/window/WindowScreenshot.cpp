// Draws the window as a user sees it after browsing the demo catalogue:
// the three lists filled, and the tree with a database, a table and both of
// its groups opened. Usage: window_screenshot [--filled] PORT FILE.png
// With --filled, the window is 1600 x 1000 with "Fill the Window" on.
// With --login in place of PORT, draws the login dialog as the window first
// shows it: the stored settings, the password still to be typed.
#include "tests/app/WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Pick(TListBox& List, const char* Name)
{
    if (!Select(List, Name))
        std::fprintf(stderr, "window_screenshot: no item '%s'\n", Name);
}

void Browse(TForm1& W)
{
    W.Button1->Click();
    AwaitRequests(W);
    Pick(*W.ListBox1, "bookshop");
    W.Button2->Click();
    AwaitRequests(W);
    Pick(*W.ListBox2, "books");
    W.Button3->Click();
    AwaitRequests(W);

    W.Button4->Click();
    AwaitRequests(W);
    TTreeNode* Db = TopLevel(*W.TreeView1, "bookshop");
    if (!Db)
        return;
    Db->Expand();
    AwaitRequests(W);
    if (TTreeNode* Table = Child(*Db, "books")) {
        Table->Expand();
        AwaitRequests(W);
        Table->Item(0)->Expand();
        AwaitRequests(W);
        Table->Item(1)->Expand();
        AwaitRequests(W);
    }
}

// Writes Widget as drawn to File; false (and a message) when it cannot.
bool Save(QWidget& Widget, const char* File)
{
    QApplication::processEvents();
    if (Widget.grab().save(File))
        return true;
    std::fprintf(stderr, "window_screenshot: cannot write %s\n", File);
    return false;
}

// With its server rows, as with nothing remembered (not the user's own).
bool DrawLoginDialog(TForm1& W, const char* File)
{
    const QTemporaryDir Config;
    TServers Servers(Config.filePath(QStringLiteral("servers.ini")));
    TLoginDialog Dialog(W.NextLoginDetails(), W.Widget(), &Servers);
    Dialog.show();
    Dialog.activateWindow();
    return Save(Dialog, File);
}

} // namespace

int main(int argc, char** argv)
{
    const bool Filled = argc == 4 && std::string_view(argv[1]) == "--filled";
    if (Filled) {
        --argc;
        ++argv;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_screenshot [--filled] PORT|--login FILE.png\n");
        return 2;
    }
    // The window as it first opens, whatever the person's own view.ini says.
    const QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    Application->Initialize();
    bool Saved = false;
    {
        auto W = NewWindow();
        W->Show();
        if (Filled) {
            W->SetWidth(1600);
            W->SetHeight(1000);
            W->FillAction().setChecked(true);
        }
        if (std::string_view(argv[1]) == "--login") {
            Saved = DrawLoginDialog(*W, argv[2]);
        } else {
            W->MySQLConnection1->ServerOption()->DirectConnection()->Port =
                static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
            Browse(*W);
            Saved = Save(*W->Widget(), argv[2]);
        }
    }
    Application->Terminate();
    return Saved ? 0 : 1;
}
