// Times "Fill the Window" in the program's window, offscreen and with no
// server: a list box of a million names and the tree with a million names
// under one open database node, the window filled, then resized step by step
// from its stored size to 1600 x 1000 and back, and the splitters between the
// lists and between them and the tree dragged, each step painted at once.
// Prints a line per step and the longest of each:
//   resize N WIDTH HEIGHT MICROSECONDS
//   drag SPLITTER N MICROSECONDS
//   longest_resize_us MICROSECONDS
//   longest_drag_us MICROSECONDS
// where a step's time is the GUI thread's turn from the resize or the mouse
// move through the layout to the window painted: what one frame must hold.
#include "bench/BenchWindow.h"
#include "bench/ProbeFigures.h"
#include "platform/controls/TreeItemView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

long MicrosecondsSince(TClock::time_point Begin)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - Begin).count());
}

std::string Name(int I)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "table_%07d", I);
    return Text;
}

// Step, its events, and the whole window painted.
long Timed(TForm1& Window, const std::function<void()>& Step)
{
    const auto Begin = TClock::now();
    Step();
    QApplication::processEvents();
    Window.Widget()->repaint();
    return MicrosecondsSince(Begin);
}

int Run()
{
    auto Window = NewShownWindow(0); // never connects
    TListBox& List = *Window->ListBox2;
    {
        TUpdateGuard Batch(List.Items());
        for (int I = 1; I <= 1000000; ++I)
            List.Items().Add(Name(I));
    }
    PaintNow(*List.View());
    AwaitLaidOut(*List.View());
    TTreeNodes& Nodes = Window->TreeView1->Items();
    TTreeNode* Database = Nodes.AddChildObject(nullptr, "catalogue_million", nullptr);
    Nodes.BeginUpdate();
    for (int I = 1; I <= 1000000; ++I)
        Nodes.AddChildObject(Database, Name(I), nullptr);
    Nodes.EndUpdate();
    Database->Expand();
    PaintNow(*Window->TreeView1->View());
    Window->FillAction().setChecked(true);
    Window->Widget()->repaint();

    long LongestResize = 0;
    constexpr int kSteps = 20;
    for (int I = 0; I <= 2 * kSteps; ++I) {
        const int Along = I <= kSteps ? I : 2 * kSteps - I;
        const int Width = 696 + (1600 - 696) * Along / kSteps, Height = 480 + (1000 - 480) * Along / kSteps;
        const long Micros = Timed(*Window, [&] {
            Window->SetWidth(Width);
            Window->SetHeight(Height);
        });
        std::printf("resize %d %d %d %ld\n", I, Width, Height, Micros);
        LongestResize = std::max(LongestResize, Micros);
    }
    Window->SetWidth(1600);
    Window->SetHeight(1000);
    QApplication::processEvents();

    long LongestDrag = 0;
    for (QSplitter* Splitter : {&Window->Layout().ListSplitter(), &Window->Layout().TreeSplitter()}) {
        QSplitterHandle* Handle = Splitter->handle(1);
        const QPoint From = Handle->rect().center();
        const auto Moved = [&] { return Splitter->orientation() == Qt::Horizontal ? Window->ListBox1->Width() : Window->ListBox1->Height(); };
        const int Before = Moved();
        int Farthest = 0;
        QTest::mousePress(Handle, Qt::LeftButton, {}, From);
        for (int I = 1; I <= 2 * kSteps; ++I) {
            const int Along = (I <= kSteps ? I : 2 * kSteps - I) * 10;
            const QPoint To = From + (Splitter->orientation() == Qt::Horizontal ? QPoint(Along, 0) : QPoint(0, Along));
            const long Micros = Timed(*Window, [&] { QTest::mouseMove(Handle, To); });
            std::printf("drag %s %d %ld\n", Splitter->orientation() == Qt::Horizontal ? "lists" : "tree", I, Micros);
            LongestDrag = std::max(LongestDrag, Micros);
            Farthest = std::max(Farthest, Moved() - Before);
        }
        if (Farthest < 10 * kSteps) // the drag did not move the lists: no figure
        {
            std::string Why = "a splitter drag moved the lists by ";
            Why += std::to_string(Farthest);
            Why += " pixels only";
            throw std::runtime_error(Why);
        }
        QTest::mouseRelease(Handle, Qt::LeftButton, {}, From);
    }
    std::printf("longest_resize_us %ld\nlongest_drag_us %ld\n", LongestResize, LongestDrag);
    return 0;
}

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window keeps its layout in view.ini: in a folder of the probe's own.
    const QTemporaryDir Config;
    setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    try {
        return Run();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "layout_probe: %s\n", E.what());
        return 1;
    }
}
