// The item model over a tree view's nodes. An index points straight at its
// node; only the children the model has announced are visible through it.
#pragma once

#include "platform/controls/TreeNodes.h"

#include <QAbstractItemModel>
#include <functional>

class TTreeModel : public QAbstractItemModel {
public:
    explicit TTreeModel(TTreeNode& Root) : FRoot(Root) {}

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
    QModelIndex parent(const QModelIndex& Index) const override;
    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    bool hasChildren(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

    // The node of Index; null for the root's index, a "Loading…" row, or an
    // index of no node.
    TTreeNode* NodeAt(const QModelIndex& Index) const;
    // The index of Node; invalid while the node is not announced.
    QModelIndex IndexOf(const TTreeNode& Node) const;

    // Announces the children of Parent added since it last announced them.
    void AnnounceChildren(TTreeNode& Parent);
    void NodeChanged(const TTreeNode& Node);
    // Shows or hides Node's "Loading…" row (TTreeNode::SetLoading).
    void SetLoading(TTreeNode& Node, bool Loading);
    // Runs Change, which may replace every node, as one reset.
    void Reset(const std::function<void()>& Change);

    // The hint of a node; empty for none.
    std::function<String(const TTreeNode& Node)> Hint;

private:
    const TTreeNode& NodeOrRoot(const QModelIndex& Index) const;
    // A "Loading…" row is told from a node's row by the lowest bit of its
    // index's id, which holds the loading node's address: nodes are aligned,
    // so a node's own id never has that bit.
    static bool IsLoadingRow(const QModelIndex& Index) { return Index.internalId() & 1u; }
    static const TTreeNode& LoadingNodeOf(const QModelIndex& Index)
    {
        return *reinterpret_cast<const TTreeNode*>(Index.internalId() & ~quintptr{1});
    }

    TTreeNode& FRoot;
};
