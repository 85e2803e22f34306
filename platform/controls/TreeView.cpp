/*
 * Ties the node collection, its model and the Qt tree widget into one control with a filter field.
 * Opening and closing go through the widget, whether asked for by Expand, Collapse or
 * ToggleCurrent; its signals reach NodeOpened and NodeClosed, which alone change a node's
 * FExpanded. They also keep FOpenNodes, from which ReopenExpanded restores nodes that a filter hid
 * and then showed again. Clearing the nodes resets the model, and that empties the list.
 */
#include "platform/controls/TreeView.h"

#include "platform/controls/FilterField.h"
#include "platform/controls/TreeModel.h"

#include "platform/controls/TreeItemView.h"

#include <algorithm>

TTreeView::TTreeView(TComponent* AOwner)
    : TControl(AOwner, new TTreeItemView), FItems(std::make_unique<TTreeNodes>(*this))
{
    TTreeItemView* V = View();
    V->setEditTriggers(QAbstractItemView::NoEditTriggers);
    V->setSelectionMode(QAbstractItemView::SingleSelection);
    V->setModel(&FItems->Model());
    QObject::connect(V, &TTreeItemView::expanded, V, [this](const QModelIndex& I) { NodeOpened(I); });
    QObject::connect(V, &TTreeItemView::collapsed, V, [this](const QModelIndex& I) { NodeClosed(I); });
    // The nodes are already freed when this signal comes, so the pointers left in FOpenNodes must
    // go.
    QObject::connect(&FItems->Model(), &QAbstractItemModel::modelReset, V, [this] { FOpenNodes.clear(); });
    AddFilterField();
}

TTreeView::~TTreeView()
{
    // The field's callbacks use the model and this control, so it goes while both still exist.
    delete FFilterField.data();
    // The nodes go before the view; let it drop them first.
    if (View())
        View()->setModel(nullptr);
}

void TTreeView::AddFilterField()
{
    TTreeModel& Model = FItems->Model();
    FFilterField = new TFilterField(*View());
    FFilterField->TextChanged = [&Model](const QString& Text) { Model.SetFilter(Text); };
    FFilterField->Summarize = [this, &Model] {
        const int All = FItems->Count();
        // Without a filter text every node counts as a match: 200 nodes give 200 and 200, while a
        // text that matches 7 gives 7 and 200.
        return FilterSummary(Model.FilterText().isEmpty() ? All : Model.FilterMatches(), All);
    };
    FFilterField->Entered = [this] { ToggleCurrent(); };
    FFilterField->ViewKeepsKey = [](int Key) { return Key == Qt::Key_Plus || Key == Qt::Key_Minus; };
    Model.Filtered = [this](bool NewText) {
        if (NewText)
            SelectAMatch();
        FFilterField->Refresh();
    };
    // Nodes hidden and shown again are open again if they were.
    QObject::connect(&Model, &QAbstractItemModel::layoutChanged, FFilterField, [this] { ReopenExpanded(); });
}

TFilterField* TTreeView::FilterField() const
{
    return FFilterField;
}

void TTreeView::SelectAMatch()
{
    const TTreeModel& Model = FItems->Model();
    ::SelectAMatch(*View(), !Model.FilterText().isEmpty(), [&Model] {
        const TTreeNode* First = Model.FirstMatch();
        return First ? Model.IndexOf(*First) : QModelIndex();
    });
}

void TTreeView::ToggleCurrent()
{
    const QModelIndex Current = View()->currentIndex();
    if (Current.isValid() && FItems->Model().hasChildren(Current))
        View()->setExpanded(Current, !View()->isExpanded(Current));
}

// Only the open nodes are looked at, never every row.
void TTreeView::ReopenExpanded()
{
    const std::vector<TTreeNode*> Open = FOpenNodes; // opening runs no handler: they are Expanded already
    for (const TTreeNode* Node : Open) {
        const QModelIndex Index = FItems->Model().IndexOf(*Node);
        // A node that is still hidden has no valid index; it stays in FOpenNodes and is tried
        // again at the next layout change.
        if (Index.isValid() && !View()->isExpanded(Index))
            View()->expand(Index);
    }
}

TPropTable TTreeView::Published() const
{
    static constexpr auto Table =
        accessors::Join(ControlProperties, std::array{
                                               accessors::Int32<&TTreeView::Indent, &TTreeView::SetIndent>("Indent"),
                                               accessors::Event<&TTreeView::OnExpanding>("OnExpanding"),
                                           });
    return Table;
}

int TTreeView::Indent() const
{
    return View()->indentation();
}

void TTreeView::SetIndent(int Value)
{
    View()->setIndentation(Value);
}

TTreeNode* TTreeView::Selected() const
{
    const QModelIndexList Rows = View()->selectionModel()->selectedRows();
    return Rows.isEmpty() ? nullptr : FItems->Model().NodeAt(Rows.first());
}

void TTreeView::SetSelected(TTreeNode* Node)
{
    const QModelIndex Index = Node ? FItems->Model().IndexOf(*Node) : QModelIndex();
    // A null Node and one without a row both end in clear, which drops the current index as well
    // as the selection.
    if (Index.isValid())
        View()->selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect);
    else
        View()->selectionModel()->clear();
}

void TTreeView::SetNodeHint(std::function<String(const TTreeNode& Node)> Hint)
{
    FItems->Model().Hint = std::move(Hint);
}

void TTreeView::SetNodeData(std::function<QVariant(const TTreeNode& Node, int Role)> Data)
{
    FItems->Model().MoreData = std::move(Data);
    // Rows already drawn show the old data and no dataChanged is sent here, so the repaint makes
    // the view ask again.
    View()->viewport()->update();
}

void TTreeView::NodesChanged(const TTreeNode* Parent)
{
    FItems->Model().ChildrenChanged(Parent ? *Parent : FItems->FRoot);
}

TTreeItemView* TTreeView::View() const
{
    return static_cast<TTreeItemView*>(Widget());
}

void TTreeView::SetExpanded(TTreeNode& Node, bool Expanded)
{
    const QModelIndex Index = FItems->Model().IndexOf(Node);
    if (!Index.isValid())
        return;
    // FExpanded is not touched here: it follows in NodeOpened or NodeClosed once the widget
    // signals, so OnExpanding can still refuse.
    if (Expanded)
        View()->expand(Index);
    else
        View()->collapse(Index);
}

// The view reports an opening only once it has marked the node open, but
// on every path that opens one, and before anything is drawn. So the event
// fires here, the node counts as Expanded only once the handler allows it,
// and a refused opening is undone before the view paints.
void TTreeView::NodeOpened(const QModelIndex& Index)
{
    TTreeNode* Node = FItems->Model().NodeAt(Index);
    if (!Node || Node->FExpanded)
        return;
    bool AllowExpansion = true;
    // The count is compared and not the node, because after a Clear in the handler Node points at
    // freed memory: 4 before and 5 after means it is gone.
    const unsigned Clears = FItems->FClears;
    if (OnExpanding)
        OnExpanding(this, Node, AllowExpansion);
    if (FItems->FClears != Clears)
        return; // the handler removed every node, this one too
    if (AllowExpansion) {
        Node->FExpanded = true;
        FOpenNodes.push_back(Node);
    } else {
        // The index is looked up again because the handler may have changed the rows. The
        // collapsed signal that follows finds FExpanded still false in NodeClosed, which then does
        // nothing.
        View()->collapse(FItems->Model().IndexOf(*Node));
    }
}

void TTreeView::NodeClosed(const QModelIndex& Index)
{
    TTreeNode* Node = FItems->Model().NodeAt(Index);
    if (!Node || !Node->FExpanded)
        return;
    Node->FExpanded = false;
    // A node left in the list would be opened again by ReopenExpanded at the next layout change.
    std::erase(FOpenNodes, Node);
}
