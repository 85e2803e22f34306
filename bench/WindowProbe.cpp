// Starts the program's window offscreen as the program does and exits on its
// first paint, printing its memory then ("rss_kb N", "peak_rss_kb N").
//
// With "--memory PORT DATABASE" it measures instead what names held in the
// window cost: the bytes per name in a list box and per node of the schema
// tree, in tenths of a byte ("list_tenth_bytes_per_name 403" is 40.3 bytes),
// the tables of DATABASE each, logged in to the catalogue server on
// 127.0.0.1:PORT. Then it uses the full window as a user would and prints
// the milliseconds each step takes: scrolling both to the end, selecting
// the last name and the last node, opening the last table and its fields.
//
// With "--drawing" it prints the milliseconds the window takes to draw what
// no real server holds, with no server at all: a name of 4 MB in a list and
// in the tree, each then selected, and a list of a million names, from the
// end of the listing's batch until it is painted.
#include "bench/BenchWindow.h"
#include "bench/ProcessMemory.h"
#include "bench/QuitOnPaint.h"
#include "platform/controls/Application.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"
#include "tests/app/WindowTestSupport.h"

#include <QAbstractItemView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

void Print(const char* Key, long Value)
{
    std::printf("%s %ld\n", Key, Value);
}

int FirstPaint()
{
    RegisterStandardControls();
    Application->Initialize();
    Application->CreateForm(Form1);
    TQuitOnPaint QuitOnPaint;
    Form1->Widget()->installEventFilter(&QuitOnPaint);
    Application->Run();
    const TProcessMemory Memory = ReadProcessMemory();
    Print("rss_kb", Memory.ResidentKB);
    Print("peak_rss_kb", Memory.PeakResidentKB);
    Application->Terminate();
    return 0;
}

long ResidentKB()
{
    return ReadProcessMemory(true).ResidentKB;
}

// Tenths of a byte a name: the whole bytes alone hide changes of a byte or
// less, which at a million names are a megabyte.
long TenthBytesPer(long BeforeKB, long AfterKB, int Count)
{
    return Count > 0 ? (AfterKB - BeforeKB) * 10240 / Count : 0;
}

void PrintStep(const char* Key, const std::function<void()>& Step)
{
    const auto Begin = std::chrono::steady_clock::now();
    Step();
    const std::chrono::duration<double, std::milli> Took = std::chrono::steady_clock::now() - Begin;
    Print(Key, static_cast<long>(Took.count() + 0.5));
}

// The steps of a user at the end of a long list and a long tree.
void UseFullWindow(TForm1& Window, TTreeNode& Database)
{
    QAbstractItemView& List = *Window.ListBox2->View();
    TTreeItemView& Tree = *Window.TreeView1->View();
    const int Last = Window.ListBox2->Items().Count() - 1;
    TTreeNode* LastTable = Database.Count() > 0 ? Database.Item(Database.Count() - 1) : nullptr;
    PrintStep("list_scroll_end_ms", [&] {
        List.scrollToBottom();
        PaintNow(List);
    });
    PrintStep("list_select_last_ms", [&] {
        Window.ListBox2->SetItemIndex(Last);
        PaintNow(List);
    });
    PrintStep("tree_scroll_end_ms", [&] {
        Tree.scrollToBottom();
        PaintNow(Tree);
    });
    if (!LastTable)
        return;
    PrintStep("tree_select_last_ms", [&] {
        Tree.setCurrentIndex(Window.TreeView1->Items().Model().IndexOf(*LastTable));
        PaintNow(Tree);
    });
    PrintStep("tree_expand_last_ms", [&] {
        LastTable->Expand();
        AwaitRequests(Window);
        PaintNow(Tree);
    });
    PrintStep("tree_expand_fields_ms", [&] {
        if (LastTable->Count() > 0)
            LastTable->Item(0)->Expand();
        AwaitRequests(Window);
        PaintNow(Tree);
    });
}

int Memory(unsigned Port, const String& Database)
{
    auto Window = NewShownWindow(Port);
    Window->Button1Click(Window->Button1);
    AwaitRequests(*Window);
    SelectItem(*Window->ListBox1, Database);
    PaintNow(*Window->ListBox1->View());

    const long Empty = ResidentKB();
    Window->Button2Click(Window->Button2);
    AwaitRequests(*Window);
    PaintNow(*Window->ListBox2->View());
    AwaitLaidOut(*Window->ListBox2->View());
    const int Names = Window->ListBox2->Items().Count();
    Print("list_names", Names);
    Print("list_tenth_bytes_per_name", TenthBytesPer(Empty, ResidentKB(), Names));
    Window->ListBox2->Clear();
    PaintNow(*Window->ListBox2->View());

    Window->Button4Click(Window->Button4);
    AwaitRequests(*Window);
    PaintNow(*Window->TreeView1->View());
    const long Closed = ResidentKB();
    TTreeNode& Node = ChildNode(*Window->TreeView1, nullptr, Database);
    Node.Expand();
    AwaitRequests(*Window);
    PaintNow(*Window->TreeView1->View());
    Print("tree_nodes", Node.Count());
    Print("tree_tenth_bytes_per_node", TenthBytesPer(Closed, ResidentKB(), Node.Count()));

    Window->Button2Click(Window->Button2);
    AwaitRequests(*Window);
    PaintNow(*Window->ListBox2->View());
    AwaitLaidOut(*Window->ListBox2->View());
    UseFullWindow(*Window, Node);
    return 0;
}

// The window's lists and tree filled as a listing fills them, and painted.
int Drawing()
{
    auto Window = NewShownWindow(0); // never connects
    const String Huge(4 << 20, 'n');
    TListBox& List = *Window->ListBox1;
    PrintStep("huge_name_list_ms", [&] {
        {
            TUpdateGuard Batch(List.Items()); // its end announces the names
            List.Items().Add(Huge);
            List.Items().Add("after");
        }
        PaintNow(*List.View());
    });
    PrintStep("huge_name_list_select_ms", [&] {
        List.SetItemIndex(0);
        PaintNow(*List.View());
    });

    TTreeNodes& Nodes = Window->TreeView1->Items();
    TTreeItemView& Tree = *Window->TreeView1->View();
    TTreeNode* Node = nullptr;
    PrintStep("huge_name_tree_ms", [&] {
        Node = Nodes.AddChildObject(nullptr, Huge, nullptr);
        PaintNow(Tree);
    });
    PrintStep("huge_name_tree_select_ms", [&] {
        Tree.setCurrentIndex(Nodes.Model().IndexOf(*Node));
        PaintNow(Tree);
    });

    TListBox& Million = *Window->ListBox2;
    Million.Items().BeginUpdate();
    for (int I = 0; I < 1000000; ++I)
        Million.Items().Add("table_" + std::to_string(I));
    PrintStep("million_list_ms", [&] {
        Million.Items().EndUpdate();
        PaintNow(*Million.View());
    });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    try {
        if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
            return Memory(static_cast<unsigned>(std::stoul(argv[2])), argv[3]);
        if (argc == 2 && std::strcmp(argv[1], "--drawing") == 0)
            return Drawing();
        return FirstPaint();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "window_probe: %s\n", E.what());
        return 1;
    }
}
