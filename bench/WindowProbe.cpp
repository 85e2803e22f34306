// Starts the program's window offscreen as the program does and exits on its
// first paint, printing its memory then ("rss_kb N", "peak_rss_kb N").
//
// With "--memory PORT" it measures instead what names held in the window
// cost: the bytes per name in a list box and per node of the schema tree,
// 100,000 tables each, logged in to the catalogue server on 127.0.0.1:PORT.
#include "bench/BenchWindow.h"
#include "bench/ProcessMemory.h"
#include "platform/controls/Application.h"
#include "platform/controls/StandardControls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListView>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Ends the event loop once the watched window has painted.
class TQuitOnPaint : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(Watched, Event);
    }
};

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

long BytesPer(long BeforeKB, long AfterKB, int Count)
{
    return Count > 0 ? (AfterKB - BeforeKB) * 1024 / Count : 0;
}

int Memory(unsigned Port)
{
    auto Window = NewShownWindow(Port);
    Window->Button1Click(Window->Button1);
    SelectItem(*Window->ListBox1, "catalogue_tables");
    PaintNow(*Window->ListBox1->View());

    const long Empty = ResidentKB();
    Window->Button2Click(Window->Button2);
    PaintNow(*Window->ListBox2->View());
    const int Names = Window->ListBox2->Items().Count();
    Print("list_names", Names);
    Print("list_bytes_per_name", BytesPer(Empty, ResidentKB(), Names));
    Window->ListBox2->Clear();
    PaintNow(*Window->ListBox2->View());

    Window->Button4Click(Window->Button4);
    PaintNow(*Window->TreeView1->View());
    const long Closed = ResidentKB();
    TTreeNode& Node = ChildNode(*Window->TreeView1, nullptr, "catalogue_tables");
    Node.Expand();
    PaintNow(*Window->TreeView1->View());
    Print("tree_nodes", Node.Count());
    Print("tree_bytes_per_node", BytesPer(Closed, ResidentKB(), Node.Count()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    try {
        if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
            return Memory(static_cast<unsigned>(std::stoul(argv[2])));
        return FirstPaint();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "window_probe: %s\n", E.what());
        return 1;
    }
}
