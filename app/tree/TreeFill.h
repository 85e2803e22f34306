// The schema tree's nodes and the items they stand for. Names that arrive
// for a node go into the tree a slice of time at a time, so that the window
// answers while a large listing goes in.
#pragma once

#include "app/tree/TreeItems.h"
#include "platform/controls/SlicedWork.h"
#include "platform/controls/TreeView.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

class TTreeFill {
public:
    // Tree is the form's field, which its description fills in later.
    explicit TTreeFill(TTreeView* const& Tree) : FTree(Tree) {}
    TTreeFill(const TTreeFill&) = delete;
    TTreeFill& operator=(const TTreeFill&) = delete;

    // Adds a node for each name under Parent (the top level when null), all
    // in one insertion.
    void AddNodes(TTreeNode* Parent, std::vector<String>&& Names, TDBTreeItemKind Kind, std::int32_t ParentId);
    // Adds a table's two groups, fields and index, in one insertion.
    void AddGroups(TTreeNode& Table, std::int32_t TableId);
    // Adds Node's children a slice at a time, after those queued before; Hints
    // has one per name, or none. Node keeps showing "Loading…" until its last
    // child is in, then shows them all, and Item counts as loaded.
    void Fill(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, std::vector<String>&& Names,
              std::vector<String>&& Hints);
    // Whether names are still going into the tree.
    bool Busy() const { return !FFills.empty(); }
    // Drops what is still to fill, then every node and item.
    void Clear();

    // The items made so far; the count wraps like the 32-bit counter it is.
    std::int32_t ItemCount() const { return FItemCount; }
    void RestartNumbering() { FItemCount = 0; }
    // The hint of a column or index node; empty for any other.
    String Hint(const TTreeNode& Node) const;
    // Runs once a node filled through Fill has all its children.
    std::function<void(TTreeNode& Node, TDBTreeItem& Item)> Filled;

private:
    struct TQueued {
        TTreeNode* Node;
        TDBTreeItem* Item;
        TDBTreeItemKind Kind;
        const std::vector<String>* Names; // kept in FNames
        std::vector<String> Hints; // one per name, or none
        std::size_t Next = 0;      // the first name not yet added
    };

    const std::vector<String>& KeepNames(std::vector<String>&& Names);
    bool FillSlice(const TSliceTime& Time);
    void AddNode(TTreeNode* Parent, const String& Name, TDBTreeItemKind Kind, std::int32_t ParentId,
                 const String& Hint);

    TTreeView* const& FTree;
    std::int32_t FItemCount = 0;
    // Names waiting to go in, the first node's first.
    std::deque<TQueued> FFills;
    TSlicedWork FFilling;
    // Every listing's names, which are the nodes' texts, and one item per
    // node (small, many to a block), released together with the nodes.
    std::deque<std::vector<String>> FNames;
    std::deque<TDBTreeItem> FItems;
    // The hints of column and index nodes only; no other node has one.
    std::unordered_map<const TDBTreeItem*, String> FNodeHints;
};
