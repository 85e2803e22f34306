// The item model over a tree view's nodes. An index points straight at its
// node; only the children the model has announced are visible through it.
//
// A filter may leave nodes out of the rows (TreeFilter.h): then a node's row
// and its position among its parent's children differ.
#pragma once

#include "platform/controls/TreeFilter.h"
#include "platform/controls/TreeNodes.h"

#include <QAbstractItemModel>
#include <functional>
#include <memory>

class TTreeModel : public TFilteredModel<QAbstractItemModel, TTreeFilter> {
public:
    explicit TTreeModel(TTreeNode& Root);
    ~TTreeModel() override;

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
    // The index of Node; invalid while the node is not announced, or not
    // shown.
    QModelIndex IndexOf(const TTreeNode& Node) const;

    // Announces the children of Parent added since it last announced them.
    void AnnounceChildren(TTreeNode& Parent);
    void NodeChanged(const TTreeNode& Node);
    // Shows or hides Node's "Loading…" row (TTreeNode::SetLoading).
    void SetLoading(TTreeNode& Node, bool Loading);
    // Runs Change, which may replace every node, as one reset.
    void Reset(const std::function<void()>& Change);

    // A filter (SetFilter) shows the nodes whose names match, with their
    // ancestors. The nodes shown whose own names match it:
    int FilterMatches() const;
    // The first of them in the order the tree lists them; null when none.
    const TTreeNode* FirstMatch() const;

    // The hint of a node; empty for none.
    std::function<String(const TTreeNode& Node)> Hint;
    // What a node shows besides its name and hint, by role (an icon, a
    // trailing text); an invalid value for none.
    std::function<QVariant(const TTreeNode& Node, int Role)> MoreData;
    // Tells the view that what MoreData or Hint gives of Parent's children
    // may have changed.
    void ChildrenChanged(const TTreeNode& Parent);

private:
    friend class TTreeFilter;
    std::unique_ptr<TTreeFilter> NewFilter() override { return std::make_unique<TTreeFilter>(*this, FRoot); }
    const TTreeNode& NodeOrRoot(const QModelIndex& Index) const;
    int RowCount(const TTreeNode& Parent) const;
    TTreeNode* ChildAt(const TTreeNode& Parent, int Row) const;
    int RowOf(const TTreeNode& Node) const;
    // Runs Change, which gives the rows other nodes; every persistent index
    // follows its node, or becomes invalid where the node is not shown.
    void ChangeRows(const std::function<void()>& Change);
    // A "Loading…" row is told from a node's row by the lowest bit of its
    // index's id, which holds the loading node's address: nodes are aligned,
    // so a node's own id never has that bit.
    static bool IsLoadingRow(const QModelIndex& Index) { return Index.internalId() & 1u; }
    static const TTreeNode& LoadingNodeOf(const QModelIndex& Index)
    {
        return *reinterpret_cast<const TTreeNode*>(Index.internalId() & ~quintptr{1});
    }
    // The index of Node's "Loading…" row; invalid when it has none showing.
    QModelIndex LoadingIndexOf(const TTreeNode& Node) const;

    TTreeNode& FRoot;
};
