/*
 * Puts nodes into the schema tree, each pointing to an item made for it, either at once (AddNodes,
 * AddGroups) or through a queue that a sliced job drains (Fill, then FillSlice). Each path ends in
 * AddNode, which numbers the item and lets the node share its name's text. Names and items must
 * therefore stay where they are while the nodes live: both sit in deques that only grow at the end
 * until Clear, which drops the nodes first.
 */
#include "app/tree/TreeFill.h"

#include "platform/FreeLater.h"

#include <algorithm>

// A node costs its item as well; a big listing makes a million of them.
static_assert(sizeof(TDBTreeItem) <= 12);

namespace {

// The groups' names, which every table's two group items name.
const String FieldsGroupName = "fields";
const String IndexGroupName = "index";
const String NoHint;

} // namespace

const std::vector<String>& TTreeFill::KeepNames(std::vector<String>&& Names)
{
    // Growing a deque at its end leaves references to its elements valid, so queued fills can keep
    // pointing to their listings while others arrive.
    return FNames.emplace_back(std::move(Names));
}

void TTreeFill::AddNodes(TTreeNode* Parent, std::vector<String>&& Names, TDBTreeItemKind Kind, std::int32_t ParentId)
{
    const std::vector<String>& Kept = KeepNames(std::move(Names));
    TTreeNodes& Nodes = FTree->Items();
    Nodes.ReserveChildren(Parent, Kept.size());
    Nodes.BeginUpdate();
    for (const String& Name : Kept)
        AddNode(Parent, Name, Kind, ParentId, NoHint);
    Nodes.EndUpdate();
}

void TTreeFill::AddGroups(TTreeNode& Table, std::int32_t TableId)
{
    TTreeNodes& Nodes = FTree->Items();
    Nodes.BeginUpdate();
    AddNode(&Table, FieldsGroupName, ikFieldsGroup, TableId, NoHint);
    AddNode(&Table, IndexGroupName, ikIndexGroup, TableId, NoHint);
    Nodes.EndUpdate();
}

void TTreeFill::Fill(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, std::vector<String>&& Names,
                     std::vector<String>&& Hints)
{
    // The count is read here because the next line moves Names away.
    FTree->Items().ReserveChildren(&Node, Names.size());
    const std::vector<String>& Kept = KeepNames(std::move(Names));
    FFills.push_back({&Node, &Item, Kind, &Kept, std::move(Hints)});
    // A job under way reaches the new entry by itself, as FillSlice runs until the queue is empty.
    if (!FFilling.Busy())
        FFilling.Start([this](const TSliceTime& Time) { return FillSlice(Time); });
}

// True once every node has its children.
bool TTreeFill::FillSlice(const TSliceTime& Time)
{
    constexpr std::size_t kBetweenLooks = 256; // nodes added between looks at the time
    while (!FFills.empty()) {
        TQueued& Fill = FFills.front();
        const std::vector<String>& Names = *Fill.Names;
        // If the counts differ, no hint is used at all, so indexing Hints by the name's position
        // cannot run past its end.
        const bool Hinted = Fill.Hints.size() == Names.size();
        while (Fill.Next < Names.size()) {
            const std::size_t End = std::min(Names.size(), Fill.Next + kBetweenLooks);
            for (; Fill.Next < End; ++Fill.Next)
                AddNode(Fill.Node, Names[Fill.Next], Fill.Kind, Fill.Item->Id,
                        Hinted ? Fill.Hints[Fill.Next] : NoHint);
            // With 600 names the time is looked at after 256, 512 and 600; the first two looks can
            // pause the fill, but after the last name it is finished even if time is up.
            if (Time.Up() && Fill.Next < Names.size())
                return false;
        }
        Fill.Item->Loaded = true;
        // Taken out first, since pop_front destroys the entry that Fill refers to.
        TTreeNode& Node = *Fill.Node;
        TDBTreeItem& Item = *Fill.Item;
        FFills.pop_front();
        Node.SetLoading(false);
        if (Filled)
            Filled(Node, Item);
        // Filled may have queued another fill, so the queue is asked again whether work remains.
        if (Time.Up())
            return FFills.empty();
    }
    return true;
}

// Name is kept in FNames, or constant.
void TTreeFill::AddNode(TTreeNode* Parent, const String& Name, TDBTreeItemKind Kind, std::int32_t ParentId,
                        const String& Hint)
{
    // Added as unsigned because signed overflow is undefined: 2147483647 is followed by
    // -2147483648.
    FItemCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FItemCount) + 1);
    TDBTreeItem& Item = FItems.emplace_back(TDBTreeItem{ParentId, FItemCount, Kind});
    // The node shows the listing's name, which lives as long as the node.
    TTreeNode* Node = FTree->Items().AddChildObjectSharingText(Parent, Name, &Item);
    // Columns and indexes are the leaves. Other nodes are marked as having children before any
    // exist, so that they can be expanded.
    if (Kind != ikColumn && Kind != ikIndex)
        Node->SetHasChildren(true);
    if (!Hint.empty())
        FNodeHints.emplace(&Item, Hint);
}

// The nodes go before the items and names they point to.
void TTreeFill::Clear()
{
    // The job and its queue go first, because the entries point to nodes, items and names released
    // below. FItemCount is left alone, so numbering goes on unless RestartNumbering is called.
    FFilling.Stop();
    FFills.clear();
    if (FTree)
        FTree->Items().Clear();
    FreeLater(FNodeHints, FNodeHints.size());
    FreeLater(FItems, FItems.size());
    // Counts the strings rather than the listings: listings of 300 and 5 names give 305.
    std::size_t Names = 0;
    for (const std::vector<String>& Listing : FNames)
        Names += Listing.size();
    FreeLater(FNames, Names);
}

String TTreeFill::Hint(const TTreeNode& Node) const
{
    const auto Found = FNodeHints.find(ItemOf(&Node));
    return Found == FNodeHints.end() ? String() : Found->second;
}
