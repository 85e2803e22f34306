// Times type-to-filter in the program's window, offscreen and with no
// server: a list box of a million names and the tree with a million names
// under one database node, each keystroke from the key press until the view is
// painted with its new rows; the same texts in a QSortFilterProxyModel with a
// case-insensitive fixed-string filter over the same million names, the way a
// Qt program would usually filter; a million names that are not ASCII; and
// the memory a filter holds while open and once closed.
//
// With --no-proxy it leaves out the QSortFilterProxyModel, which takes half a
// minute. Prints a line per figure:
//   step VIEW N KIND ROWS MICROSECONDS LONGEST_TURN_MICROSECONDS TEXT
//   proxy N ROWS MICROSECONDS
//   memory NAMES BYTES_OPEN BYTES_CLOSED (bytes a name, to a tenth)
// where KIND is "refine" (the text grew: only the last matches are searched)
// or "other", and the longest turn is the longest the GUI thread spent in
// one go (the key press, each slice of matching, the paint with its layout
// of the rows, and the rest of the layout of a long list).
#include "bench/BenchWindow.h"
#include "bench/ProcessMemory.h"
#include "platform/controls/FilterField.h"
#include "platform/controls/ListModel.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using TClock = std::chrono::steady_clock;

long MicrosecondsSince(TClock::time_point Begin)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - Begin).count());
}

// A keystroke: "+x" types x, "-" is Backspace, "=text" pastes text over the
// whole field, "esc" is Escape. Refines: the text grows, so only the last
// matches are searched.
struct TKeystroke {
    const char* Action;
    bool Refines;
};

// Typing "t" and "a" keeps every name; then a text that hides some, grown,
// shortened, replaced, a pattern, and Escape.
const std::vector<TKeystroke> Keystrokes = {
    {"+t", false},   {"+a", true}, {"=7", false},        {"+7", true}, {"+7", true},     {"+7", true},
    {"-", false},    {"=table_00", false}, {"+1", true}, {"+2", true}, {"=*1?3*", false}, {"+4", true},
    {"esc", false},
};

std::string Name(const char* Stem, int I)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%s%07d", Stem, I);
    return Text;
}

// The text the field holds after Stroke.
QString TextAfter(const QString& Before, const TKeystroke& Stroke)
{
    const std::string Action = Stroke.Action;
    if (Action == "esc")
        return {};
    if (Action == "-")
        return Before.left(Before.size() - 1);
    if (Action[0] == '=')
        return QString::fromUtf8(Action.substr(1));
    return Before + QString::fromUtf8(Action.substr(1));
}

void Press(QWidget& Widget, int Key, const QString& Text = {})
{
    QKeyEvent Down(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(&Widget, &Down);
}

// Does Stroke as the user would: the first key goes to the view, which opens
// the field; the others to the field.
void Strike(QAbstractItemView& View, TFilterField& Field, const TKeystroke& Stroke)
{
    const std::string Action = Stroke.Action;
    QLineEdit& Edit = Field.Edit();
    if (Action == "esc") {
        Press(Edit, Qt::Key_Escape);
    } else if (Action == "-") {
        Press(Edit, Qt::Key_Backspace);
    } else if (Action[0] == '=') {
        Edit.selectAll();
        Edit.insert(QString::fromUtf8(Action.substr(1))); // a paste: one change
    } else {
        const QString Text = QString::fromUtf8(Action.substr(1));
        Press(Field.IsOpen() ? static_cast<QWidget&>(Edit) : View, Qt::Key_unknown, Text);
    }
}

struct TTimed {
    long Micros = 0;
    long LongestTurn = 0;
};

// Runs Strike, then the event loop while Busy says matching goes on, then
// paints View: the time to painted, and the longest turn until every row is
// laid out.
TTimed TimeToPainted(QAbstractScrollArea& View, const std::function<void()>& Strike,
                     const std::function<bool()>& Busy)
{
    TTimed Timed;
    const auto Begin = TClock::now();
    Strike();
    Timed.LongestTurn = MicrosecondsSince(Begin);
    while (Busy()) {
        const auto Turn = TClock::now();
        QApplication::processEvents();
        Timed.LongestTurn = std::max(Timed.LongestTurn, MicrosecondsSince(Turn));
    }
    // The paint lays the new rows out (a list view the first batch of them);
    // then the events it left are handled, and a list view lays out the rest
    // of a long list in turns of its own.
    const auto Paint = TClock::now();
    View.viewport()->repaint();
    Timed.Micros = MicrosecondsSince(Begin);
    Timed.LongestTurn = std::max(Timed.LongestTurn, MicrosecondsSince(Paint));
    do {
        const auto Turn = TClock::now();
        QApplication::processEvents();
        Timed.LongestTurn = std::max(Timed.LongestTurn, MicrosecondsSince(Turn));
    } while (!LaidOut(View) && MicrosecondsSince(Paint) < 10000000);
    return Timed;
}

void PrintStep(const char* View, std::size_t Index, const TKeystroke& Stroke, int Rows, const TTimed& Timed,
               const QString& Text)
{
    std::printf("step %s %zu %s %d %ld %ld %s\n", View, Index, Stroke.Refines ? "refine" : "other", Rows,
                Timed.Micros, Timed.LongestTurn, Text.isEmpty() ? "(closed)" : Text.toUtf8().constData());
    std::fflush(stdout);
}

void TypeIntoList(const char* Label, TListBox& List, const std::vector<TKeystroke>& Strokes)
{
    auto& Model = static_cast<TListModel&>(*List.View()->model());
    QString Text;
    for (std::size_t I = 0; I < Strokes.size(); ++I) {
        const TTimed Timed = TimeToPainted(
            *List.View(), [&] { Strike(*List.View(), *List.FilterField(), Strokes[I]); },
            [&] { return Model.FilterBusy(); });
        Text = TextAfter(Text, Strokes[I]);
        PrintStep(Label, I, Strokes[I], Model.rowCount(), Timed, Text);
    }
}

void TypeIntoTree(TTreeView& Tree, const std::vector<TKeystroke>& Strokes)
{
    TTreeModel& Model = Tree.Items().Model();
    QString Text;
    for (std::size_t I = 0; I < Strokes.size(); ++I) {
        const TTimed Timed = TimeToPainted(
            *Tree.View(), [&] { Strike(*Tree.View(), *Tree.FilterField(), Strokes[I]); },
            [&] { return Model.FilterBusy(); });
        Text = TextAfter(Text, Strokes[I]);
        int Rows = 0;
        if (const QModelIndex Top = Model.index(0, 0); Top.isValid())
            Rows = Model.rowCount(Top);
        PrintStep("tree", I, Strokes[I], Rows, Timed, Text);
    }
}

// The same texts through a QSortFilterProxyModel over the same names.
void TypeIntoProxy(TListModel& Names, QWidget& Parent)
{
    QSortFilterProxyModel Proxy;
    Proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    Proxy.setSourceModel(&Names);
    QListView View(&Parent);
    View.setUniformItemSizes(true);
    View.setGeometry(500, 76, 150, 160);
    View.setModel(&Proxy);
    View.show();
    PaintNow(View);
    QString Text;
    for (std::size_t I = 0; I < Keystrokes.size(); ++I) {
        Text = TextAfter(Text, Keystrokes[I]);
        const TTimed Timed = TimeToPainted(View, [&] { Proxy.setFilterFixedString(Text); }, [] { return false; });
        std::printf("proxy %zu %d %ld\n", I, Proxy.rowCount(), Timed.Micros);
        std::fflush(stdout);
    }
}

long ResidentKB()
{
    return ReadProcessMemory(true).ResidentKB;
}

// What a filter holds while it is open, at its largest (every name matches),
// and once it is closed, over what the list holds without it.
void MeasureMemory(TListBox& List)
{
    auto& Model = static_cast<TListModel&>(*List.View()->model());
    const int Names = List.Items().Count();
    const auto Type = [&](TKeystroke Stroke) {
        TimeToPainted(
            *List.View(), [&] { Strike(*List.View(), *List.FilterField(), Stroke); },
            [&] { return Model.FilterBusy(); });
    };
    const long Before = ResidentKB();
    Type({"+t", false});
    const long Open = ResidentKB();
    Type({"esc", false});
    const long Closed = ResidentKB();
    const auto PerName = [Names](long KB) { return static_cast<double>(KB) * 1024 / Names; };
    std::printf("memory %d %.1f %.1f\n", Names, PerName(Open - Before), PerName(Closed - Before));
}

void Fill(TListBox& List, const char* Stem, int Count)
{
    TUpdateGuard Batch(List.Items());
    for (int I = 1; I <= Count; ++I)
        List.Items().Add(Name(Stem, I));
}

int Run(bool Proxy)
{
    auto Window = NewShownWindow(0); // never connects
    TListBox& List = *Window->ListBox2;
    Fill(List, "table_", 1000000);
    PaintNow(*List.View());
    AwaitLaidOut(*List.View());
    MeasureMemory(List);
    TypeIntoList("list", List, Keystrokes);

    TTreeNodes& Nodes = Window->TreeView1->Items();
    TTreeNode* Database = Nodes.AddChildObject(nullptr, "catalogue_tables", nullptr);
    Nodes.BeginUpdate();
    for (int I = 1; I <= 1000000; ++I)
        Nodes.AddChildObject(Database, Name("table_", I), nullptr);
    Nodes.EndUpdate();
    Database->Expand();
    PaintNow(*Window->TreeView1->View());
    TypeIntoTree(*Window->TreeView1, Keystrokes);

    TListBox& Wide = *Window->ListBox3; // names that are not ASCII: decoded and folded one by one
    Fill(Wide, "t\xc3\xa5" "ble_", 1000000);
    PaintNow(*Wide.View());
    AwaitLaidOut(*Wide.View());
    TypeIntoList("list-non-ascii", Wide, {{"+7", false}, {"=\xc3\x85", false}, {"+B", true}, {"esc", false}});
    Wide.Clear();

    if (Proxy)
        TypeIntoProxy(static_cast<TListModel&>(*List.View()->model()), *Window->Widget());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    try {
        return Run(argc < 2 || std::strcmp(argv[1], "--no-proxy") != 0);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "filter_probe: %s\n", E.what());
        return 1;
    }
}
