// "Copy Name" (Ctrl+C) and "Copy as Identifier": one pair of actions for
// the window, offered in each list's and the tree's context menu and in the
// menu bar, copying from the view they act on (ViewTarget.h).
#pragma once

#include "platform/Classes.h"

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QAction;
class QPoint;
class QWidget;

// The selected item's name, or the name as an identifier; nothing when
// there is none to copy.
using TNameSource = std::function<std::optional<String>()>;

class TCopyActions {
public:
    explicit TCopyActions(QWidget& Window);

    // Offers both actions in View's context menu, which shows them first,
    // then every other action of View's. What is copied is decoded as it is
    // drawn. The copy shortcut goes to the action in place of the view's own
    // copy of the drawn text.
    void AddView(QAbstractItemView& View, TNameSource Name, TNameSource Identifier);

    QAction& CopyName() const { return *FName; }
    QAction& CopyIdentifier() const { return *FIdentifier; }
    // What they would copy now, from the view they act on.
    std::optional<String> Name() const;
    std::optional<String> Identifier() const;

    // Run as a context menu opens and once it has closed: the window sets
    // its actions' states for the menu, and back.
    std::function<void()> MenuOpens, MenuClosed;

private:
    struct TView {
        QAbstractItemView* View;
        TNameSource Name, Identifier;
    };
    const TView* Target() const;
    void ShowMenu(QAbstractItemView& View, const QPoint& At);

    QAction* FName;
    QAction* FIdentifier;
    std::vector<TView> FViews;
};
