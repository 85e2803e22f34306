/*
 * Maps the row numbers of a partly open tree to model indexes and back. Update rebuilds everything
 * from the open nodes: it picks those that show, gives them slots with parents before children,
 * and has Lay add up rows from the last slot to the first. IndexAt goes down from the root through
 * these sums, and RowOf climbs back up. Nothing here listens to the model, so Update must be
 * called when its rows change.
 */
#include "platform/controls/TreeRows.h"

#include <QAbstractItemModel>
#include <algorithm>
#include <utility>

void TTreeRows::SetModel(const QAbstractItemModel* Model)
{
    FModel = Model;
    Clear();
}

bool TTreeRows::Open(const QModelIndex& Index)
{
    if (!Index.isValid() || Index.model() != FModel || Index.column() != 0 || IsOpen(Index))
        return false;
    FOpen.emplace_back(Index);
    Update();
    return true;
}

bool TTreeRows::Close(const QModelIndex& Index)
{
    const auto Found = std::find(FOpen.begin(), FOpen.end(), Index);
    if (!Index.isValid() || Found == FOpen.end())
        return false;
    FOpen.erase(Found);
    Update();
    return true;
}

void TTreeRows::Clear()
{
    FOpen.clear();
    Update();
}

// Costs the open nodes times their depth, never the rows.
void TTreeRows::Update()
{
    std::erase_if(FOpen, [](const QPersistentModelIndex& Index) { return !Index.isValid(); });
    // The lookup is rebuilt because its keys are plain indexes, which go stale when the model's
    // rows move. IsOpen reads it in the climb below, so it has to be ready first.
    FOpenNow.clear();
    for (const QPersistentModelIndex& Index : FOpen)
        FOpenNow.insert(Index, true);
    std::vector<std::pair<int, QModelIndex>> Showing; // an open node whose parents are all open, by depth
    for (const QPersistentModelIndex& Open : FOpen) {
        int Depth = 0;
        QModelIndex Above = Open.parent();
        for (; Above.isValid() && IsOpen(Above); Above = Above.parent())
            ++Depth;
        if (!Above.isValid())
            Showing.emplace_back(Depth, Open);
    }
    std::stable_sort(Showing.begin(), Showing.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    FNodes.assign(1, TNode{});
    FSlots.clear();
    for (const auto& [Depth, Index] : Showing) {
        const int Slot = static_cast<int>(FNodes.size());
        FNodes.emplace_back().Index = Index;
        FSlots.insert(Index, Slot);
        FNodes[static_cast<std::size_t>(SlotOf(Index.parent()))].Open.push_back(Slot);
    }
    for (int Slot = static_cast<int>(FNodes.size()) - 1; Slot >= 0; --Slot) // children first
        Lay(Slot);
}

void TTreeRows::Lay(int Slot)
{
    TNode& Node = FNodes[static_cast<std::size_t>(Slot)];
    Node.Rows = FModel ? FModel->rowCount(Node.Index) : 0;
    std::sort(Node.Open.begin(), Node.Open.end(), [this](int A, int B) {
        return FNodes[static_cast<std::size_t>(A)].Index.row() < FNodes[static_cast<std::size_t>(B)].Index.row();
    });
    Node.OpenRow.clear();
    Node.Position.clear();
    // Take 5 children, with row 1 open over 3 rows and row 3 open over 2. Position becomes 1 and
    // 6, Before becomes 0, 3 and 5, and Shown is 5 + 5 = 10.
    Node.Before.assign(1, 0);
    for (const int Child : Node.Open) {
        const TNode& Open = FNodes[static_cast<std::size_t>(Child)];
        Node.OpenRow.push_back(Open.Index.row());
        Node.Position.push_back(Open.Index.row() + Node.Before.back());
        Node.Before.push_back(Node.Before.back() + Open.Shown);
    }
    Node.Shown = Node.Rows + Node.Before.back();
}

QModelIndex TTreeRows::IndexAt(int Row) const
{
    if (Row < 0 || Row >= Count())
        return {};
    const TNode* Node = &FNodes.front();
    for (;;) {
        // The last open child at or above Row.
        const auto After = std::upper_bound(Node->Position.begin(), Node->Position.end(), Row);
        if (After == Node->Position.begin())
            return FModel->index(Row, 0, Node->Index);
        const auto K = static_cast<std::size_t>(After - Node->Position.begin() - 1);
        const int Position = Node->Position[K];
        const TNode& Open = FNodes[static_cast<std::size_t>(Node->Open[K])];
        if (Row == Position)
            return Open.Index;
        // In the example in Lay, row 3 lies within the 3 rows below position 1, so the search goes
        // on inside that child with row 3 - 2 = 1.
        if (Row <= Position + Open.Shown) {
            Row -= Position + 1;
            Node = &Open;
            continue;
        }
        // Past that child's rows, only the rows below open children are taken off: row 9 in the
        // same example gives 9 - 5 = 4, the last child.
        return FModel->index(Row - Node->Before[K + 1], 0, Node->Index);
    }
}

int TTreeRows::RowOf(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.model() != FModel)
        return -1;
    const int ParentSlot = SlotOf(Index.parent());
    if (ParentSlot < 0)
        return -1;
    int Row = PositionIn(FNodes[static_cast<std::size_t>(ParentSlot)], Index.row());
    // Each ancestor adds its own position, and 1 for its own row. A parent with a slot shows, so
    // its ancestors have slots too and SlotOf cannot give -1 here.
    for (QModelIndex Node = Index.parent(); Node.isValid(); Node = Node.parent())
        Row += PositionIn(FNodes[static_cast<std::size_t>(SlotOf(Node.parent()))], Node.row()) + 1;
    return Row;
}

int TTreeRows::Depth(const QModelIndex& Index)
{
    int Depth = 0;
    for (QModelIndex Above = Index.parent(); Above.isValid(); Above = Above.parent())
        ++Depth;
    return Depth;
}

int TTreeRows::SlotOf(const QModelIndex& Index) const
{
    return Index.isValid() ? FSlots.value(Index, -1) : 0;
}

// Where the child at ChildRow sits among the rows below Node.
int TTreeRows::PositionIn(const TNode& Node, int ChildRow) const
{
    // A child open at ChildRow itself is not counted, since the rows below it come after it.
    const auto Before = std::lower_bound(Node.OpenRow.begin(), Node.OpenRow.end(), ChildRow);
    return ChildRow + Node.Before[static_cast<std::size_t>(Before - Node.OpenRow.begin())];
}
