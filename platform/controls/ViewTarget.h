// Which view a window's action acts on. An action of the menu bar or of a
// context menu that is about a view's selection acts on the view whose
// context menu is open, else on the view that has the focus (or whose
// filter field has it).
#pragma once

#include <initializer_list>

class QAbstractItemView;

// The view among Views that an action acts on now; null for none.
QAbstractItemView* TargetView(std::initializer_list<QAbstractItemView*> Views);

// Keeps, from now on, which widget had the focus before a menu took it;
// once for the process, before the first action is offered.
void WatchFocusForActions();

// While it lives, View's context menu is open: actions act on View.
class TContextMenuOf {
public:
    explicit TContextMenuOf(QAbstractItemView& View);
    ~TContextMenuOf();
    TContextMenuOf(const TContextMenuOf&) = delete;
    TContextMenuOf& operator=(const TContextMenuOf&) = delete;

private:
    QAbstractItemView* FBefore;
};
