// "Show Definition" (F4) and "Table Details" in the views' context menus
// and the window's menu bar, and the definition windows they open.
#pragma once

#include "app/details/DefinitionWindow.h"
#include "app/details/TableDetails.h"
#include "app/tree/TreeWalk.h"

#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QAction;

// The table a view has selected.
struct TTableTarget {
    String Database, Table;
    bool View = false; // known to be a view
};

class TDefinitionActions {
public:
    using TSource = std::function<std::optional<TTableTarget>()>;

    TDefinitionActions(QWidget& Window, TTableDetails& Details, TTreeWalk& Walk, TTableDetails::TSend Send);

    // Adds both to View's actions: "Show Definition" shows the definition of
    // the table Selected gives while it acts on View (ViewTarget.h).
    void AddTo(QAbstractItemView& View, TSource Selected);
    // The window's one "Show Definition" (F4).
    QAction& ShowAction() const { return *FShow; }
    // The table it would show now; none where it does nothing.
    std::optional<TTableTarget> Target() const;
    // Opens a window for Target and asks for its definition and keys.
    TDefinitionWindow& Show(const TTableTarget& Target);

private:
    QWidget& FWindow;
    TTableDetails& FDetails;
    TTreeWalk& FWalk;
    TTableDetails::TSend FSend;
    QAction* FShow;
    std::vector<std::pair<QAbstractItemView*, TSource>> FSources;
};
