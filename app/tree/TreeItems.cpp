/*
 * Works out where a node is in the schema tree from the items behind it and its ancestors. DepthOf
 * gives each kind a fixed level, PlaceOf climbs from the node and checks every item against the
 * level expected there, and PlaceText words the result using the same levels.
 */
#include "app/tree/TreeItems.h"

#include "app/requests/StatusTexts.h"
#include "platform/controls/TreeNodes.h"

const TDBTreeItem* ItemOf(const TTreeNode* Node)
{
    return Node ? static_cast<const TDBTreeItem*>(Node->Data()) : nullptr;
}

TDBTreeItem* ItemOf(TTreeNode* Node)
{
    return Node ? static_cast<TDBTreeItem*>(Node->Data()) : nullptr;
}

int DepthOf(TDBTreeItemKind Kind)
{
    switch (Kind) {
    case ikDatabase:
        return 1;
    case ikTable:
        return 2;
    case ikFieldsGroup:
    case ikIndexGroup:
        return 3;
    case ikColumn:
    case ikIndex:
        return 4;
    }
    // Every enumerator has returned above, so 0 is left for a value that is none of them.
    return 0;
}

std::optional<TDBTreeItemKind> GroupOf(TDBTreeItemKind Kind)
{
    switch (Kind) {
    case ikFieldsGroup:
    case ikColumn:
        return ikFieldsGroup;
    case ikIndexGroup:
    case ikIndex:
        return ikIndexGroup;
    case ikDatabase:
    case ikTable:
        break;
    }
    return std::nullopt;
}

// Up from Node, each item where its kind puts it; a node whose ancestors do
// not stand for the levels its kind is under has no place.
std::optional<TTreePlace> PlaceOf(const TTreeNode& Node)
{
    const TDBTreeItem* Item = ItemOf(&Node);
    if (!Item)
        return std::nullopt;
    TTreePlace Place;
    Place.Kind = Item->Kind;
    const TTreeNode* Up = &Node;
    // For a column, depth 4 gives Name, 3 only checks the group, 2 gives Table and 1 gives
    // Database. If the climb runs out of parents early, ItemOf returns null for the null node and
    // the loop ends before Up is used.
    for (int Depth = DepthOf(Item->Kind); Depth >= 1; --Depth, Up = Up->Parent()) {
        const TDBTreeItem* Level = ItemOf(Up);
        if (!Level || DepthOf(Level->Kind) != Depth)
            return std::nullopt;
        if (Depth == 4)
            Place.Name = Up->Text();
        else if (Depth == 2)
            Place.Table = Up->Text();
        else if (Depth == 1)
            Place.Database = Up->Text();
    }
    return Place;
}

QString PlaceText(const TTreePlace& Place)
{
    QString Text = QuotedName(Place.Database);
    if (DepthOf(Place.Kind) >= 2)
        Text += '.' + QuotedName(Place.Table);
    // A group is at depth 3, so it reads the same as its table.
    if (DepthOf(Place.Kind) == 4)
        Text += '.' + QuotedName(Place.Name);
    return Text;
}
