// The rows of a filtered tree: of each node's announced children, the ones
// that show, as their positions among the children. A node shows when its
// name matches or a node below it shows, so a match always shows with its
// path. Only nodes already there are looked at: nothing is fetched.
//
// As in a list (ListFilter.h), a new text is matched a slice at a time, among
// the nodes that show alone when it narrows the last text; the rows change
// once all is matched. New children anywhere are matched the same way.
#pragma once

#include "platform/controls/FilterCore.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TTreeModel;
class TTreeNode;

class TTreeFilter : public TFilterCore {
public:
    TTreeFilter(TTreeModel& Model, TTreeNode& Root);

    // The nodes shown whose own names match.
    int Matches() const { return FMatches; }

    int RowCount(const TTreeNode& Parent) const;
    TTreeNode* ChildAt(const TTreeNode& Parent, int Row) const;
    // The row of Node under its parent; -1 when it is not shown.
    int RowOf(const TTreeNode& Node) const;
    // The first node shown whose name matches, in the order the tree lists
    // its nodes; null when none.
    const TTreeNode* FirstMatch() const;

    // Some node has new children: they are matched too.
    void ChildrenAnnounced();
    void NodesCleared();

private:
    using TRows = std::unordered_map<const TTreeNode*, std::vector<std::uint32_t>>;

    // A node whose children are being matched.
    struct TFrame {
        const TTreeNode* Node;
        const std::vector<std::uint32_t>* Candidates; // null: every announced child
        std::size_t Next;
        bool Matches;
        std::vector<std::uint32_t> Shown;
    };

    const std::vector<std::uint32_t>* RowsOf(const TTreeNode& Parent) const;
    void ShowEveryName() override;
    // Nodes that arrived meanwhile may show, or make their hidden parent
    // show: then every node is matched again.
    void CatchUp() override;
    void StartMatching(bool Refine) override;
    bool MatchSlice(const TSliceTime& Time);
    void Visit(const TTreeNode& Child);
    void FinishFrame();
    void ShowFound();

    TTreeModel& FModel;
    TTreeNode& FRoot;
    TRows FRows; // while Hides(): the parents with children that show
    int FMatches = 0;
    bool FStale = false; // nodes arrived that the rows have not taken in

    // Matching towards FWanted: a walk down the tree (only through the rows
    // when narrowing), building the next rows.
    bool FRefine = false;
    std::vector<TFrame> FStack;
    TRows FFound;
    int FFoundMatches = 0;
};
