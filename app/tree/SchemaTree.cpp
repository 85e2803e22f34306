#include "app/tree/SchemaTree.h"

#include <optional>

namespace {

template <class TDetails, class THint>
std::vector<String> HintsBy(const std::vector<String>& Names, const std::vector<TDetails>& Details, THint Hint)
{
    std::vector<String> Hints;
    if (Details.size() != Names.size())
        return Hints;
    Hints.reserve(Details.size());
    for (std::size_t I = 0; I < Details.size(); ++I)
        Hints.push_back(Hint(Names[I], Details[I]));
    return Hints;
}

// What the server is asked for the children of a node at Place, and their
// kind; none where they need no request (a table's groups) or there are none.
std::optional<TDBTreeItemKind> ChildrenRequest(const TTreePlace& Place, TListingRequest& Request)
{
    switch (Place.Kind) {
    case ikDatabase:
        Request = TListingRequest::Tables(Place.Database);
        return ikTable;
    case ikFieldsGroup:
        Request = TListingRequest::Columns(Place.Database, Place.Table);
        return ikColumn;
    case ikIndexGroup:
        Request = TListingRequest::Indexes(Place.Database, Place.Table);
        return ikIndex;
    case ikTable:
    case ikColumn:
    case ikIndex:
        break;
    }
    return std::nullopt;
}

} // namespace

std::vector<String> HintsOf(const std::vector<String>& Names, const std::vector<TColumnDetails>& Details)
{
    return HintsBy(Names, Details, [](const String&, const TColumnDetails& Column) { return ColumnHint(Column); });
}

std::vector<String> HintsOf(const std::vector<String>& Names, const std::vector<TIndexDetails>& Details)
{
    return HintsBy(Names, Details, [](const String& Name, const TIndexDetails& Index) { return IndexHint(Name, Index); });
}

TSchemaTree::TSchemaTree(TTreeView* const& View, TSend Send) : FView(View), FSend(std::move(Send)), FFill(View)
{
    FFill.Filled = [this](TTreeNode& Node, TDBTreeItem& Item) {
        if (Filled)
            Filled(Node, Item);
        FWalk.TreeChanged();
    };
}

// The nodes go before the items they point to.
void TSchemaTree::Clear()
{
    ++FGeneration;
    FBuilding = false;
    FFill.Clear();
    FWalk.TreeCleared();
}

void TSchemaTree::Build()
{
    FBuilding = true;
    FSend(TListingRequest::Databases(), [this, Generation = FGeneration](TListingResult& Result) {
        if (Generation != FGeneration)
            return;
        FBuilding = false;
        if (Result.Outcome == TRequestOutcome::Listed)
            FFill.AddNodes(nullptr, std::move(Result.Names), ikDatabase, 0);
        FWalk.TreeChanged();
    });
}

// Fetches a node's children on its first expansion only; every later
// expansion opens it with what it has.
void TSchemaTree::Expanding(TTreeNode& Node)
{
    TDBTreeItem* Item = ItemOf(&Node);
    if (!Item || Item->Loaded || Node.Loading())
        return;
    const std::optional<TTreePlace> Place = PlaceOf(Node);
    TListingRequest Listing;
    const std::optional<TDBTreeItemKind> Kind = Place ? ChildrenRequest(*Place, Listing) : std::nullopt;
    if (!Kind) {
        if (Item->Kind == ikTable)
            FFill.AddGroups(Node, Item->Id);
        Item->Loaded = true;
        return;
    }
    Node.SetLoading(true);
    FSend(std::move(Listing), [this, &Node, Item, Kind = *Kind, Generation = FGeneration](TListingResult& Result) {
        if (Generation == FGeneration)
            Arrived(Node, *Item, Kind, Result);
    });
}

// A listing for Node has ended. Its children are added, and the node counts
// as loaded, also when the listing failed; when nothing was asked of the
// server after all (cancelled, or no login), it closes and asks again when
// next opened.
void TSchemaTree::Arrived(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, TListingResult& Result)
{
    if (Result.Outcome == TRequestOutcome::Cancelled || Result.Outcome == TRequestOutcome::LoginFailed) {
        Node.SetLoading(false);
        Node.Collapse();
        FWalk.TreeChanged();
        return;
    }
    std::vector<String> Hints = Kind == ikColumn ? HintsOf(Result.Names, Result.Columns)
                                                 : HintsOf(Result.Names, Result.Indexes);
    FFill.Fill(Node, Item, Kind, std::move(Result.Names), std::move(Hints));
}

TTreeNode* TSchemaTree::ChildAt(TTreeNode* Parent, const TTreePlace& Place, int Depth) const
{
    const String* Name = Depth == 1 ? &Place.Database : Depth == 2 ? &Place.Table : Depth == 4 ? &Place.Name : nullptr;
    const std::optional<TDBTreeItemKind> Group = GroupOf(Place.Kind);
    const TTreeNodes& Nodes = FView->Items();
    const int Count = Parent ? Parent->Count() : Nodes.TopLevelCount();
    for (int I = 0; I < Count; ++I) {
        TTreeNode* Node = Parent ? Parent->Item(I) : Nodes.TopLevelItem(I);
        const TDBTreeItem* Item = ItemOf(Node);
        if (!Item || DepthOf(Item->Kind) != Depth)
            continue;
        if (Name ? Node->Text() == *Name : Group && Item->Kind == *Group)
            return Node;
    }
    return nullptr;
}
