// "Show definition" (F4) and "Table details" in a view's context menu, and
// the definition windows they open.
#pragma once

#include "app/details/DefinitionWindow.h"
#include "app/details/TableDetails.h"
#include "app/tree/TreeWalk.h"

#include <QPointer>

#include <optional>

class QAbstractItemView;

// The table a view has selected.
struct TTableTarget {
    String Database, Table;
    bool View = false; // known to be a view
};

class TDefinitionActions {
public:
    using TSource = std::function<std::optional<TTableTarget>()>;

    TDefinitionActions(QWidget& Window, TTableDetails& Details, TTreeWalk& Walk, TTableDetails::TSend Send);

    // Adds both to View's actions; F4 there shows the definition of the
    // table Selected gives.
    void AddTo(QAbstractItemView& View, TSource Selected);
    // Opens a window for Target and asks for its definition and keys.
    TDefinitionWindow& Show(const TTableTarget& Target);

private:
    QWidget& FWindow;
    TTableDetails& FDetails;
    TTreeWalk& FWalk;
    TTableDetails::TSend FSend;
};
