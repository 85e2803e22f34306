#include "platform/controls/TreeModel.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/ItemHint.h"

QModelIndex TTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column != 0 || Parent.column() > 0)
        return {};
    const TTreeNode& P = NodeOrRoot(Parent);
    if (P.FLoading && Row == P.Shown())
        return createIndex(Row, 0, reinterpret_cast<quintptr>(&P) | 1u);
    if (Row < 0 || Row >= P.Shown())
        return {};
    return createIndex(Row, 0, P.FChildren->Nodes[static_cast<std::size_t>(Row)]);
}

QModelIndex TTreeModel::parent(const QModelIndex& Index) const
{
    if (Index.isValid() && Index.model() == this && IsLoadingRow(Index))
        return IndexOf(LoadingNodeOf(Index));
    const TTreeNode* Node = NodeAt(Index);
    return Node ? IndexOf(*Node->FParent) : QModelIndex();
}

int TTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (Parent.column() > 0)
        return 0;
    const TTreeNode& Node = NodeOrRoot(Parent);
    return Node.Shown() + (Node.FLoading ? 1 : 0);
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
    return Node.Shown() > 0 || Node.FHasChildren || Node.FLoading;
}

QVariant TTreeModel::data(const QModelIndex& Index, int Role) const
{
    if (Index.isValid() && Index.model() == this && IsLoadingRow(Index))
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("Loading\u2026")) : QVariant();
    const TTreeNode* Node = NodeAt(Index);
    if (Node && IsHintRole(Role))
        return Hint ? HintData(Hint(*Node), Role) : QVariant();
    if (!Node || Role != Qt::DisplayRole)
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
    if (!Index.isValid() || Index.model() != this || IsLoadingRow(Index))
        return nullptr;
    return static_cast<TTreeNode*>(Index.internalPointer());
}

QModelIndex TTreeModel::IndexOf(const TTreeNode& Node) const
{
    if (!Node.FParent || Node.FIndex >= Node.FParent->Shown())
        return {};
    return createIndex(Node.FIndex, 0, &Node);
}

void TTreeModel::AnnounceChildren(TTreeNode& Parent)
{
    if (Parent.Shown() == Parent.Count())
        return;
    beginInsertRows(IndexOf(Parent), Parent.Shown(), Parent.Count() - 1);
    Parent.FChildren->Shown = Parent.Count();
    endInsertRows();
}

void TTreeModel::SetLoading(TTreeNode& Node, bool Loading)
{
    const QModelIndex Parent = IndexOf(Node);
    if (!Parent.isValid()) { // not shown yet: nothing to announce
        Node.FLoading = Loading;
        return;
    }
    const int Row = Node.Shown();
    if (Loading)
        beginInsertRows(Parent, Row, Row);
    else
        beginRemoveRows(Parent, Row, Row);
    Node.FLoading = Loading;
    if (Loading)
        endInsertRows();
    else
        endRemoveRows();
}

void TTreeModel::NodeChanged(const TTreeNode& Node)
{
    const QModelIndex Index = IndexOf(Node);
    if (Index.isValid())
        emit dataChanged(Index, Index);
}

void TTreeModel::Reset(const std::function<void()>& Change)
{
    beginResetModel();
    Change();
    endResetModel();
}

const TTreeNode& TTreeModel::NodeOrRoot(const QModelIndex& Index) const
{
    const TTreeNode* Node = NodeAt(Index);
    return Node ? *Node : FRoot;
}
