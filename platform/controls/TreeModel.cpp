/*
 * Presents a tree of TTreeNode to Qt views as one column of rows. An index carries its node's
 * address, so index to node is a cast; the way back takes the row from the node's stored position
 * or, while a filter hides nodes, from the filter. RowCount, ChildAt and RowOf make that choice
 * for the other methods. Children already added to a node stay out of the rows until
 * AnnounceChildren raises its Shown count. A loading node has one extra row that stands for no
 * node.
 */
#include "platform/controls/TreeModel.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/ItemHint.h"

TTreeModel::TTreeModel(TTreeNode& Root) : FRoot(Root) {}

TTreeModel::~TTreeModel() = default;

QModelIndex TTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column != 0 || Parent.column() > 0)
        return {};
    const TTreeNode& P = NodeOrRoot(Parent);
    // The extra row comes right after the child rows: with 3 of them showing, row 3 is "Loading…".
    // Having no node to point at, it carries its parent's address with the lowest bit set.
    if (P.FLoading && Row == RowCount(P))
        return createIndex(Row, 0, reinterpret_cast<quintptr>(&P) | 1u);
    TTreeNode* Child = ChildAt(P, Row);
    return Child ? createIndex(Row, 0, Child) : QModelIndex();
}

QModelIndex TTreeModel::parent(const QModelIndex& Index) const
{
    if (Index.isValid() && Index.model() == this && IsLoadingRow(Index))
        return IndexOf(LoadingNodeOf(Index));
    const TTreeNode* Node = NodeAt(Index);
    // A node with an index has a parent, at least the hidden root. For the root IndexOf gives an
    // invalid index, which is how Qt names the top level.
    return Node ? IndexOf(*Node->FParent) : QModelIndex();
}

int TTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (Parent.column() > 0)
        return 0;
    const TTreeNode& Node = NodeOrRoot(Parent);
    return RowCount(Node) + (Node.FLoading ? 1 : 0);
}

int TTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TTreeModel::hasChildren(const QModelIndex& Parent) const
{
    if (Parent.column() > 0)
        return false;
    const TTreeNode& Node = NodeOrRoot(Parent);
    return RowCount(Node) > 0 || Node.FHasChildren || Node.FLoading;
}

QVariant TTreeModel::data(const QModelIndex& Index, int Role) const
{
    if (Index.isValid() && Index.model() == this && IsLoadingRow(Index))
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("Loading\u2026")) : QVariant();
    const TTreeNode* Node = NodeAt(Index);
    if (Node && IsHintRole(Role))
        return Hint ? HintData(Hint(*Node), Role) : QVariant();
    if (Node && Role != Qt::DisplayRole)
        return MoreData ? MoreData(*Node, Role) : QVariant();
    if (!Node)
        return {};
    return DisplayName(Node->Text());
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& Index) const
{
    if (Index.isValid() && Index.model() == this && IsLoadingRow(Index))
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return QAbstractItemModel::flags(Index);
}

TTreeNode* TTreeModel::NodeAt(const QModelIndex& Index) const
{
    // The "Loading…" row must be ruled out before the cast, since its id is an address with an
    // extra bit and not a usable pointer.
    if (!Index.isValid() || Index.model() != this || IsLoadingRow(Index))
        return nullptr;
    return static_cast<TTreeNode*>(Index.internalPointer());
}

QModelIndex TTreeModel::IndexOf(const TTreeNode& Node) const
{
    const int Row = Node.FParent ? RowOf(Node) : -1;
    return Row < 0 ? QModelIndex() : createIndex(Row, 0, &Node);
}

void TTreeModel::AnnounceChildren(TTreeNode& Parent)
{
    // A node that loads shows its new children once it has them all.
    if (Parent.Shown() == Parent.Count() || Parent.FLoading)
        return;
    if (Hiding()) {
        Parent.FChildren->Shown = Parent.Count();
        FFilter->ChildrenAnnounced(); // which of them show is the filter's to say
        return;
    }
    // With 3 children announced and 5 present, rows 3 to 4 are inserted. Shown changes between the
    // two calls because rowCount reads it, and Qt expects the old count before and the new one
    // after.
    beginInsertRows(IndexOf(Parent), Parent.Shown(), Parent.Count() - 1);
    Parent.FChildren->Shown = Parent.Count();
    endInsertRows();
    if (FFilter)
        FFilter->ChildrenAnnounced(); // matching towards a text takes them in
}

void TTreeModel::SetLoading(TTreeNode& Node, bool Loading)
{
    const QModelIndex Parent = IndexOf(Node);
    if (!Parent.isValid()) { // not shown: nothing to announce but what arrived meanwhile
        Node.FLoading = Loading;
        if (!Loading)
            AnnounceChildren(Node);
        return;
    }
    // The extra row sits just past the child rows. With 3 children showing and 2 more arrived, row
    // 3 is removed first, then the two go in as rows 3 and 4.
    const int Row = RowCount(Node);
    if (Loading)
        beginInsertRows(Parent, Row, Row);
    else
        beginRemoveRows(Parent, Row, Row);
    Node.FLoading = Loading;
    if (Loading)
        endInsertRows();
    else
        endRemoveRows();
    // FLoading must be false by now, or AnnounceChildren would return at once.
    if (!Loading)
        AnnounceChildren(Node); // what arrived meanwhile
}

void TTreeModel::NodeChanged(const TTreeNode& Node)
{
    const QModelIndex Index = IndexOf(Node);
    if (Index.isValid())
        emit dataChanged(Index, Index);
}

void TTreeModel::ChildrenChanged(const TTreeNode& Parent)
{
    const QModelIndex Of = Parent.FParent ? IndexOf(Parent) : QModelIndex();
    if (Parent.FParent && !Of.isValid())
        return;
    const int Rows = RowCount(Parent);
    if (Rows > 0)
        emit dataChanged(index(0, 0, Of), index(Rows - 1, 0, Of));
}

void TTreeModel::Reset(const std::function<void()>& Change)
{
    beginResetModel();
    Change();
    // The filter is told before the reset ends, because views read the rows again at endResetModel
    // and would otherwise go through a filter that still refers to removed nodes.
    if (FFilter)
        FFilter->NodesCleared();
    endResetModel();
}

int TTreeModel::FilterMatches() const
{
    return FFilter ? FFilter->Matches() : 0;
}

const TTreeNode* TTreeModel::FirstMatch() const
{
    return Hiding() ? FFilter->FirstMatch() : nullptr;
}

const TTreeNode& TTreeModel::NodeOrRoot(const QModelIndex& Index) const
{
    const TTreeNode* Node = NodeAt(Index);
    return Node ? *Node : FRoot;
}

int TTreeModel::RowCount(const TTreeNode& Parent) const
{
    return Hiding() ? FFilter->RowCount(Parent) : Parent.Shown();
}

TTreeNode* TTreeModel::ChildAt(const TTreeNode& Parent, int Row) const
{
    if (Hiding())
        return FFilter->ChildAt(Parent, Row);
    return Row >= 0 && Row < Parent.Shown() ? Parent.FChildren->Nodes[static_cast<std::size_t>(Row)] : nullptr;
}

int TTreeModel::RowOf(const TTreeNode& Node) const
{
    if (Hiding())
        return FFilter->RowOf(Node);
    return Node.FIndex < Node.FParent->Shown() ? Node.FIndex : -1;
}

// A "Loading…" row follows the node it loads.
void TTreeModel::ChangeRows(const std::function<void()>& Change)
{
    using TEntry = std::pair<const TTreeNode*, bool>; // a node, and whether the row is its "Loading…"
    // Each index is noted by its node before Change and found again from it afterwards, since the
    // node may then have another row. The flag is needed because a node and its "Loading…" row
    // share one address.
    ChangeRowsKeeping(
        Change,
        [this](const QModelIndex& Index) {
            return IsLoadingRow(Index) ? TEntry{&LoadingNodeOf(Index), true} : TEntry{NodeAt(Index), false};
        },
        [this](const TEntry& Entry) {
            const auto [Node, Loading] = Entry;
            return !Node ? QModelIndex() : Loading ? LoadingIndexOf(*Node) : IndexOf(*Node);
        });
}

QModelIndex TTreeModel::LoadingIndexOf(const TTreeNode& Node) const
{
    if (!Node.FLoading || (Node.FParent && !IndexOf(Node).isValid()))
        return {};
    return createIndex(RowCount(Node), 0, reinterpret_cast<quintptr>(&Node) | 1u);
}
