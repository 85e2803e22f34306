#include "platform/controls/TreeFilter.h"

#include "platform/controls/TreeModel.h"

#include <algorithm>

TTreeFilter::TTreeFilter(TTreeModel& Model, TTreeNode& Root) : FModel(Model), FRoot(Root) {}

const std::vector<std::uint32_t>* TTreeFilter::RowsOf(const TTreeNode& Parent) const
{
    const auto Found = FRows.find(&Parent);
    return Found == FRows.end() ? nullptr : &Found->second;
}

int TTreeFilter::RowCount(const TTreeNode& Parent) const
{
    const std::vector<std::uint32_t>* Rows = RowsOf(Parent);
    return Rows ? static_cast<int>(Rows->size()) : 0;
}

TTreeNode* TTreeFilter::ChildAt(const TTreeNode& Parent, int Row) const
{
    const std::vector<std::uint32_t>* Rows = RowsOf(Parent);
    if (!Rows || Row < 0 || static_cast<std::size_t>(Row) >= Rows->size())
        return nullptr;
    return Parent.FChildren->Nodes[(*Rows)[static_cast<std::size_t>(Row)]];
}

int TTreeFilter::RowOf(const TTreeNode& Node) const
{
    const std::vector<std::uint32_t>* Rows = Node.FParent ? RowsOf(*Node.FParent) : nullptr;
    if (!Rows)
        return -1;
    const auto Position = static_cast<std::uint32_t>(Node.FIndex);
    const auto Found = std::lower_bound(Rows->begin(), Rows->end(), Position);
    return Found != Rows->end() && *Found == Position ? static_cast<int>(Found - Rows->begin()) : -1;
}

// A node shows only for a match at it or below it, so going down the first
// row at every level ends at one.
const TTreeNode* TTreeFilter::FirstMatch() const
{
    const TTreeNode* Node = &FRoot;
    while (const TTreeNode* First = ChildAt(*Node, 0)) {
        if (FShown.Matches(First->Text()))
            return First;
        Node = First;
    }
    return nullptr;
}

void TTreeFilter::ShowEveryName()
{
    FFound.clear();
    FFoundMatches = 0;
    ShowFound();
}

void TTreeFilter::CatchUp()
{
    if (FStale)
        StartMatching(false);
}

// New children may show, or make their hidden parent show: match the whole
// tree again (they were not among the nodes that showed).
void TTreeFilter::ChildrenAnnounced()
{
    if (FWanted.SelectsAll())
        return;
    FStale = true;
    StartMatching(false);
}

void TTreeFilter::NodesCleared()
{
    FWork.Stop();
    FRows.clear();
    FFound.clear();
    FStack.clear();
    FMatches = 0;
    FStale = false;
    FShown = FWanted; // nothing is left to match
}

void TTreeFilter::StartMatching(bool Refine)
{
    Refine = Refine && !FStale; // the rows do not hold what arrived
    FRefine = Refine;
    FFound.clear();
    FFoundMatches = 0;
    FStack.clear();
    static const std::vector<std::uint32_t> None;
    const std::vector<std::uint32_t>* Rows = RowsOf(FRoot);
    FStack.push_back({&FRoot, Refine ? (Rows ? Rows : &None) : nullptr, 0, false, {}});
    FWork.Start([this](const TSliceTime& Time) { return MatchSlice(Time); });
}

// Depth first: a node's children are matched before it is settled, as it
// shows when one of them does.
bool TTreeFilter::MatchSlice(const TSliceTime& Time)
{
    TReadClock Clock(Time);
    while (!FStack.empty()) {
        TFrame& Frame = FStack.back();
        const std::size_t Count =
            Frame.Candidates ? Frame.Candidates->size() : static_cast<std::size_t>(Frame.Node->Shown());
        if (Frame.Next == Count) {
            FinishFrame();
            continue;
        }
        const std::size_t Position = Frame.Candidates ? (*Frame.Candidates)[Frame.Next] : Frame.Next;
        ++Frame.Next;
        const TTreeNode& Child = *Frame.Node->FChildren->Nodes[Position];
        Visit(Child); // may add a frame
        if (Clock.Up(Child.Text().size()))
            return false;
    }
    ShowFound();
    return true;
}

void TTreeFilter::Visit(const TTreeNode& Child)
{
    const bool Matches = FWanted.Matches(Child.Text());
    FFoundMatches += Matches ? 1 : 0;
    const std::vector<std::uint32_t>* Below = FRefine ? RowsOf(Child) : nullptr;
    if (FRefine ? Below != nullptr : Child.Shown() > 0) {
        FStack.push_back({&Child, Below, 0, Matches, {}});
        return;
    }
    if (Matches)
        FStack.back().Shown.push_back(static_cast<std::uint32_t>(Child.FIndex));
}

void TTreeFilter::FinishFrame()
{
    TFrame Done = std::move(FStack.back());
    FStack.pop_back();
    if (FStack.empty()) {
        FFound[Done.Node] = std::move(Done.Shown); // the root, even with none
        return;
    }
    const bool Shows = Done.Matches || !Done.Shown.empty();
    if (!Done.Shown.empty())
        FFound[Done.Node] = std::move(Done.Shown);
    if (Shows)
        FStack.back().Shown.push_back(static_cast<std::uint32_t>(Done.Node->FIndex));
}

// The new rows replace the old ones; if they are the same, without a word
// to the view.
void TTreeFilter::ShowFound()
{
    const bool NewText = FWanted.Text() != FShown.Text();
    const bool Same = Hides() == !FWanted.SelectsAll() && FFound == FRows;
    auto Show = [this] {
        FRows = std::move(FFound);
        FFound = {};
        FMatches = FFoundMatches;
        FShown = FWanted;
        FStale = false;
    };
    if (Same)
        Show();
    else
        FModel.ChangeRows(Show);
    if (FModel.Filtered)
        FModel.Filtered(NewText);
}
