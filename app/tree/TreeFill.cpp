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

TTreeFill::TListing& TTreeFill::NewListing(std::vector<String>&& Names, std::size_t Items)
{
    TListing& Listing = FListings.emplace_back();
    Listing.Names = std::move(Names);
    Listing.Items.reserve(Items);
    return Listing;
}

void TTreeFill::AddNodes(TTreeNode* Parent, std::vector<String>&& Names, TDBTreeItemKind Kind, std::int32_t ParentId)
{
    const std::size_t Count = Names.size();
    TListing& Listing = NewListing(std::move(Names), Count);
    TTreeNodes& Nodes = FTree->Items();
    Nodes.ReserveChildren(Parent, Listing.Names.size());
    Nodes.BeginUpdate();
    for (const String& Name : Listing.Names)
        AddNode(Parent, Listing, Name, Kind, ParentId, NoHint);
    Nodes.EndUpdate();
}

void TTreeFill::AddGroups(TTreeNode& Table, std::int32_t TableId)
{
    TListing& Listing = NewListing({}, 2);
    TTreeNodes& Nodes = FTree->Items();
    Nodes.BeginUpdate();
    AddNode(&Table, Listing, FieldsGroupName, ikFieldsGroup, TableId, NoHint);
    AddNode(&Table, Listing, IndexGroupName, ikIndexGroup, TableId, NoHint);
    Nodes.EndUpdate();
}

void TTreeFill::Fill(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, std::vector<String>&& Names,
                     std::vector<String>&& Hints)
{
    const std::size_t Count = Names.size();
    FTree->Items().ReserveChildren(&Node, Count);
    TListing& Listing = NewListing(std::move(Names), Count);
    FFills.push_back({&Node, &Item, Kind, &Listing, std::move(Hints)});
    if (!FFilling.Busy())
        FFilling.Start([this](const TSliceTime& Time) { return FillSlice(Time); });
}

// True once every node has its children.
bool TTreeFill::FillSlice(const TSliceTime& Time)
{
    constexpr std::size_t kBetweenLooks = 256; // nodes added between looks at the time
    while (!FFills.empty()) {
        TQueued& Fill = FFills.front();
        TListing& Listing = *Fill.Listing;
        const std::vector<String>& Names = Listing.Names;
        const bool Hinted = Fill.Hints.size() == Names.size();
        while (Fill.Next < Names.size()) {
            const std::size_t End = std::min(Names.size(), Fill.Next + kBetweenLooks);
            for (; Fill.Next < End; ++Fill.Next)
                AddNode(Fill.Node, Listing, Names[Fill.Next], Fill.Kind, Fill.Item->Id,
                        Hinted ? Fill.Hints[Fill.Next] : NoHint);
            if (Time.Up() && Fill.Next < Names.size())
                return false;
        }
        Fill.Item->Loaded = true;
        TTreeNode& Node = *Fill.Node;
        TDBTreeItem& Item = *Fill.Item;
        FFills.pop_front();
        Node.SetLoading(false);
        if (Filled)
            Filled(Node, Item);
        if (Time.Up())
            return FFills.empty();
    }
    return true;
}

// Listing has room for the item: it is made in place, and never moves.
void TTreeFill::AddNode(TTreeNode* Parent, TListing& Listing, const String& Name, TDBTreeItemKind Kind,
                        std::int32_t ParentId, const String& Hint)
{
    FItemCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FItemCount) + 1);
    TDBTreeItem& Item = Listing.Items.emplace_back(TDBTreeItem{ParentId, FItemCount, Kind});
    // The node shows the listing's name, which lives as long as the node.
    TTreeNode* Node = FTree->Items().AddChildObjectSharingText(Parent, Name, &Item);
    if (Kind != ikColumn && Kind != ikIndex)
        Node->SetHasChildren(true);
    if (!Hint.empty())
        FNodeHints.emplace(&Item, Hint);
}

// The nodes go before the items and names they point to.
void TTreeFill::Clear()
{
    FFilling.Stop();
    FFills.clear();
    if (FTree)
        FTree->Items().Clear();
    FreeLater(FNodeHints, FNodeHints.size());
    std::size_t Names = 0;
    for (const TListing& Listing : FListings)
        Names += Listing.Names.size();
    FreeLater(FListings, Names);
}

String TTreeFill::Hint(const TTreeNode& Node) const
{
    const auto Found = FNodeHints.find(ItemOf(&Node));
    return Found == FNodeHints.end() ? String() : Found->second;
}
