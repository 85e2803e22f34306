#include "platform/controls/TreeModel.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/ItemHint.h"

QModelIndex TTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column != 0 || Parent.column() > 0)
        return {};
    const TTreeNode& P = NodeOrRoot(Parent);
    if (Row < 0 || Row >= P.Shown())
        return {};
    return createIndex(Row, 0, P.FChildren->Nodes[static_cast<std::size_t>(Row)]);
}

QModelIndex TTreeModel::parent(const QModelIndex& Index) const
{
    const TTreeNode* Node = NodeAt(Index);
    return Node ? IndexOf(*Node->FParent) : QModelIndex();
}

int TTreeModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.column() > 0 ? 0 : NodeOrRoot(Parent).Shown();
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
    return Node.Shown() > 0 || Node.FHasChildren;
}

QVariant TTreeModel::data(const QModelIndex& Index, int Role) const
{
    const TTreeNode* Node = NodeAt(Index);
    if (Node && IsHintRole(Role))
        return Hint ? HintData(Hint(*Node), Role) : QVariant();
    if (!Node || Role != Qt::DisplayRole)
        return {};
    return DisplayName(Node->Text());
}

TTreeNode* TTreeModel::NodeAt(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.model() != this)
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
