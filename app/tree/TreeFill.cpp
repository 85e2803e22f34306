#include "app/tree/TreeFill.h"

#include "platform/FreeLater.h"

#include <algorithm>

void TTreeFill::AddNodes(TTreeNode* Parent, std::vector<String>&& Names, TDBTreeItemKind Kind, std::int32_t ParentId)
{
    TTreeNodes& Nodes = FTree->Items();
    Nodes.BeginUpdate();
    for (String& Name : Names)
        AddNode(Parent, std::move(Name), Kind, ParentId, {});
    Nodes.EndUpdate();
}

void TTreeFill::AddGroups(TTreeNode& Table, std::int32_t TableId)
{
    TTreeNodes& Nodes = FTree->Items();
    Nodes.BeginUpdate();
    AddNode(&Table, "fields", ikFieldsGroup, TableId, {});
    AddNode(&Table, "index", ikIndexGroup, TableId, {});
    Nodes.EndUpdate();
}

void TTreeFill::Fill(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, std::vector<String>&& Names,
                     std::vector<String>&& Hints)
{
    FTree->Items().ReserveChildren(&Node, Names.size());
    FFills.push_back({&Node, &Item, Kind, std::move(Names), std::move(Hints)});
    if (!FFilling.Busy())
        FFilling.Start([this](const TSliceTime& Time) { return FillSlice(Time); });
}

// True once every node has its children.
bool TTreeFill::FillSlice(const TSliceTime& Time)
{
    constexpr std::size_t kBetweenLooks = 256; // nodes added between looks at the time
    while (!FFills.empty()) {
        TQueued& Fill = FFills.front();
        const bool Hinted = Fill.Hints.size() == Fill.Names.size();
        while (Fill.Next < Fill.Names.size()) {
            const std::size_t End = std::min(Fill.Names.size(), Fill.Next + kBetweenLooks);
            for (; Fill.Next < End; ++Fill.Next)
                AddNode(Fill.Node, std::move(Fill.Names[Fill.Next]), Fill.Kind, Fill.Item->Id,
                        Hinted ? Fill.Hints[Fill.Next] : String());
            if (Time.Up() && Fill.Next < Fill.Names.size())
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

void TTreeFill::AddNode(TTreeNode* Parent, String&& Name, TDBTreeItemKind Kind, std::int32_t ParentId,
                        const String& Hint)
{
    FItemCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FItemCount) + 1);
    // Made in place: the name is moved once, not into a temporary first.
    TDBTreeItem& Item = FItems.emplace_back();
    Item.Kind = Kind;
    Item.Name = std::move(Name);
    Item.ParentId = ParentId;
    Item.Id = FItemCount;
    // The node shows the item's Name, which lives as long as the node.
    TTreeNode* Node = FTree->Items().AddChildObjectSharingText(Parent, Item.Name, &Item);
    if (Kind != ikColumn && Kind != ikIndex)
        Node->SetHasChildren(true);
    if (!Hint.empty())
        FNodeHints.emplace(&Item, Hint);
}

// The nodes go before the items they point to.
void TTreeFill::Clear()
{
    FFilling.Stop();
    FFills.clear();
    if (FTree)
        FTree->Items().Clear();
    FreeLater(FNodeHints, FNodeHints.size());
    FreeLater(FItems, FItems.size());
}

String TTreeFill::Hint(const TTreeNode& Node) const
{
    const auto Found = FNodeHints.find(ItemOf(&Node));
    return Found == FNodeHints.end() ? String() : Found->second;
}
