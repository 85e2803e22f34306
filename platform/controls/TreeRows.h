// The rows a tree view shows, found by position without walking them: the
// open nodes are the only thing kept. Each open node that shows knows how
// many rows show below it, and where its open children sit among its
// children, so that a row's index and an index's row cost a binary search
// per level (O(depth * log open nodes)), whatever the number of rows.
//
// Rows are the children of the root, and below an open node that shows its
// children, in the model's order; every row is one row high.
#pragma once

#include <QHash>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <vector>

class QAbstractItemModel;

class TTreeRows {
public:
    void SetModel(const QAbstractItemModel* Model);

    bool IsOpen(const QModelIndex& Index) const { return FOpenNow.contains(Index); }
    // Opens or closes Index; whether that changed anything. The rows follow
    // at once.
    bool Open(const QModelIndex& Index);
    bool Close(const QModelIndex& Index);
    // Closes every node.
    void Clear();
    // Takes in a change of the model's rows: the open nodes that are gone
    // from it are dropped.
    void Update();

    // The rows shown.
    int Count() const { return FNodes.empty() ? 0 : FNodes.front().Shown; }
    // The index at Row; invalid outside the rows.
    QModelIndex IndexAt(int Row) const;
    // The row of Index; -1 when it does not show (a closed node above it).
    int RowOf(const QModelIndex& Index) const;
    // How many levels Index is below the top: 0 for a child of the root.
    static int Depth(const QModelIndex& Index);

private:
    // An open node that shows, or the root.
    struct TNode {
        QModelIndex Index;
        int Rows = 0;  // its children
        int Shown = 0; // rows below it: its children and what shows below them
        std::vector<int> Open;     // its open children, as slots, by row
        std::vector<int> OpenRow;  // their rows among its children
        std::vector<int> Position; // their rows among the rows below it
        std::vector<int> Before;   // rows below the open children before each; all at the end
    };

    int SlotOf(const QModelIndex& Index) const;
    void Lay(int Slot);
    int PositionIn(const TNode& Node, int ChildRow) const;

    const QAbstractItemModel* FModel = nullptr;
    std::vector<QPersistentModelIndex> FOpen; // every open node, shown or not
    QHash<QModelIndex, bool> FOpenNow;        // the same as of the last change
    std::vector<TNode> FNodes;                // [0] is the root; parents before children
    QHash<QModelIndex, int> FSlots;
};
