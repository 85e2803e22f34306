#include "bench/BenchWindow.h"

#include "tests/app/WindowTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// How long the window may take to be shown or laid out: on a machine busy
// with other work that takes far longer than the few milliseconds it takes
// alone, so the limit only ends a probe that would wait for ever.
constexpr qint64 kPatienceMs = 2 * 60 * 1000;

// Counts the paint events of the widget it watches.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(Watched, Event);
    }
};

// The window system shows a new window a little later; wait for it.
void AwaitExposed(QWidget& Widget)
{
    QElapsedTimer Waited;
    Waited.start();
    while (!(Widget.windowHandle() && Widget.windowHandle()->isExposed()) && Waited.elapsed() < kPatienceMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!Widget.windowHandle() || !Widget.windowHandle()->isExposed())
        throw std::runtime_error("the window was not shown");
}

} // namespace

std::unique_ptr<TForm1> NewShownWindow(unsigned Port)
{
    auto Window = NewWindow(""); // root's password is empty
    Window->MySQLConnection1->ServerOption()->DirectConnection()->Port = Port;
    Window->Show();
    AwaitExposed(*Window->Widget());
    for (QAbstractScrollArea* View : Window->Widget()->findChildren<QAbstractScrollArea*>())
        if (View->isVisible()) // not the tree's hidden header
            PaintNow(*View);
    return Window;
}

// A synchronous repaint runs the view's pending item layout first, as its
// paint handler needs it, so this covers layout and drawing both.
void PaintNow(QAbstractScrollArea& View)
{
    TPaintCounter Counter;
    View.viewport()->installEventFilter(&Counter);
    View.viewport()->repaint();
    QApplication::processEvents();
    View.viewport()->removeEventFilter(&Counter);
    if (Counter.Paints == 0)
        throw std::runtime_error("the view was not painted");
}

// A list box's view finds its rows by number: its scroll bar counts rows,
// and covers every row, less a page, once told of them.
bool LaidOut(QAbstractScrollArea& View)
{
    auto* List = qobject_cast<QAbstractItemView*>(&View);
    const int Rows = List && List->model() ? List->model()->rowCount(List->rootIndex()) : 0;
    if (Rows == 0)
        return true;
    const QScrollBar& Bar = *List->verticalScrollBar();
    return static_cast<long long>(Bar.maximum()) + Bar.pageStep() >= Rows;
}

void AwaitLaidOut(QAbstractScrollArea& View)
{
    QElapsedTimer Waited;
    Waited.start();
    while (!LaidOut(View)) {
        if (Waited.elapsed() > kPatienceMs)
            throw std::runtime_error("the list was not laid out in " + std::to_string(kPatienceMs / 1000) + " s");
        QApplication::processEvents();
    }
}

void SelectItem(TListBox& List, const String& Text)
{
    if (!Select(List, Text))
        throw std::runtime_error("no item " + Text);
}

TTreeNode& ChildNode(const TTreeView& Tree, const TTreeNode* Parent, const String& Text)
{
    TTreeNode* Node = Parent ? Child(*Parent, Text) : TopLevel(Tree, Text);
    if (!Node)
        throw std::runtime_error("no node " + Text);
    return *Node;
}
