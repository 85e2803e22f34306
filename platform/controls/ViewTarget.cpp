#include "platform/controls/ViewTarget.h"

#include "platform/controls/FilterField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <utility>

namespace {

// The GUI thread's alone.
QPointer<QAbstractItemView>& ContextView()
{
    static QPointer<QAbstractItemView> View;
    return View;
}

// The last widget to have the focus that is no menu: a menu, or the bar
// that the keyboard reaches, takes the focus while it is open.
QPointer<QWidget>& LastFocus()
{
    static QPointer<QWidget> Widget;
    return Widget;
}

bool IsMenu(const QWidget* Widget)
{
    return qobject_cast<const QMenu*>(Widget) || qobject_cast<const QMenuBar*>(Widget);
}

// The view whose filter field, or the view itself, holds Focus.
const QAbstractItemView* ViewOfFocus(const QWidget* Focus)
{
    for (const QWidget* Widget = Focus; Widget; Widget = Widget->parentWidget()) {
        if (const auto* View = qobject_cast<const QAbstractItemView*>(Widget))
            return View;
        if (const auto* Filter = dynamic_cast<const TFilterField*>(Widget))
            return Filter->View();
    }
    return nullptr;
}

} // namespace

QAbstractItemView* TargetView(std::initializer_list<QAbstractItemView*> Views)
{
    // A window that is not active keeps the widget that gets its focus.
    const QWidget* Focus = QApplication::focusWidget();
    if (Focus && IsMenu(Focus))
        Focus = LastFocus();
    for (auto View = Views.begin(); !Focus && View != Views.end(); ++View)
        if (*View)
            Focus = (*View)->window()->focusWidget();
    const QAbstractItemView* Wanted = ContextView() ? ContextView().data() : ViewOfFocus(Focus);
    for (QAbstractItemView* View : Views)
        if (View && View == Wanted)
            return View;
    return nullptr;
}

void WatchFocusForActions()
{
    static bool Watching = false;
    if (std::exchange(Watching, true))
        return;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* Now) {
        if (Now && !IsMenu(Now))
            LastFocus() = Now;
    });
}

TContextMenuOf::TContextMenuOf(QAbstractItemView& View) : FBefore(ContextView())
{
    ContextView() = &View;
}

TContextMenuOf::~TContextMenuOf()
{
    ContextView() = FBefore;
}
