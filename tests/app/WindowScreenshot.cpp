// Draws the window as a user sees it after browsing the demo catalogue:
// the three lists filled, and the tree with a database, a table and both of
// its groups opened. Usage: window_screenshot PORT FILE.png
#include "WindowTestSupport.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

void Pick(TListBox& List, const char* Name)
{
    if (!Select(List, Name))
        std::fprintf(stderr, "window_screenshot: no item '%s'\n", Name);
}

void Browse(TForm1& W)
{
    W.Button1->Click();
    Pick(*W.ListBox1, "bookshop");
    W.Button2->Click();
    Pick(*W.ListBox2, "books");
    W.Button3->Click();

    W.Button4->Click();
    TTreeNode* Db = TopLevel(*W.TreeView1, "bookshop");
    if (!Db)
        return;
    Db->Expand();
    if (TTreeNode* Table = Child(*Db, "books")) {
        Table->Expand();
        Table->Item(0)->Expand();
        Table->Item(1)->Expand();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_screenshot PORT FILE.png\n");
        return 2;
    }
    Application->Initialize();
    {
        auto W = NewWindow();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port =
            static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
        W->Show();
        Browse(*W);
        QApplication::processEvents();
        if (!W->Widget()->grab().save(argv[2])) {
            std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    Application->Terminate();
    return 0;
}
