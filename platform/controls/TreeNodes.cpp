#include "platform/controls/TreeNodes.h"

#include "platform/controls/TreeModel.h"
#include "platform/controls/TreeView.h"

TTreeNode::TTreeNode(TTreeNodes& Owner, TTreeNode* Parent, int Index, String Text, void* Data)
    : FOwner(Owner), FParent(Parent), FIndex(Index), FText(std::move(Text)), FData(Data)
{
}

TTreeNode* TTreeNode::Parent() const
{
    return FParent == &FOwner.FRoot ? nullptr : FParent;
}

void TTreeNode::SetHasChildren(bool Value)
{
    if (FHasChildren == Value)
        return;
    FHasChildren = Value;
    FOwner.Model().NodeChanged(*this);
}

void TTreeNode::Expand()
{
    FOwner.Owner().SetExpanded(*this, true);
}

void TTreeNode::Collapse()
{
    FOwner.Owner().SetExpanded(*this, false);
}

TTreeNodes::TTreeNodes(TTreeView& Owner)
    : FOwner(Owner), FRoot(*this, nullptr, -1, {}, nullptr), FModel(std::make_unique<TTreeModel>(FRoot))
{
}

TTreeNodes::~TTreeNodes() = default;

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& Text, void* Data)
{
    TTreeNode& P = Parent ? *Parent : FRoot;
    P.FChildren.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(*this, &P, P.Count(), Text, Data)));
    ++FCount;
    if (FUpdateCount == 0)
        FModel->AnnounceChildren(P);
    else if (P.FShown == P.Count() - 1)
        FPending.push_back(&P);
    return P.FChildren.back().get();
}

void TTreeNodes::Clear()
{
    FModel->Reset([this] {
        FRoot.FChildren.clear();
        FRoot.FShown = 0;
        FPending.clear();
        FCount = 0;
        ++FClears;
    });
}

void TTreeNodes::BeginUpdate()
{
    ++FUpdateCount;
}

// A parent is listed before any node added below it in the same batch, so
// announcing in list order shows every parent before its new children.
void TTreeNodes::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    const std::vector<TTreeNode*> Pending = std::move(FPending);
    FPending.clear();
    for (TTreeNode* Parent : Pending)
        FModel->AnnounceChildren(*Parent);
}
