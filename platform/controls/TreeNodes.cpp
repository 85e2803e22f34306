#include "platform/controls/TreeNodes.h"

#include "platform/controls/TreeModel.h"
#include "platform/controls/TreeView.h"
#include "platform/FreeLater.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

const String NoText;

// Nodes per block: small for a small tree, at most 4,096 (160 KB) so that
// the unused end of the last block stays small too.
std::size_t BlockSize(std::size_t Blocks)
{
    // The sizes run 64, 128, 256 and so on; the shift stops at 6, so the seventh block and all
    // later ones hold 4,096.
    return std::size_t{64} << std::min<std::size_t>(Blocks, 6);
}

} // namespace

TTreeNode::TTreeNode(TTreeNode* Parent, int Index, const String* Text, void* Data)
    : FParent(Parent), FText(Text), FData(Data), FIndex(Index)
{
}

TTreeNode* TTreeNode::Parent() const
{
    return FParent && FParent->FParent ? FParent : nullptr;
}

TTreeNode* TTreeNode::Item(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("tree node index out of range");
    return FChildren->Nodes[static_cast<std::size_t>(Index)];
}

TTreeNodes& TTreeNode::Owner() const
{
    const TTreeNode* Root = this;
    while (Root->FParent)
        Root = Root->FParent;
    return *static_cast<TTreeNodes*>(Root->FData);
}

void TTreeNode::SetHasChildren(bool Value)
{
    if (FHasChildren == Value)
        return;
    FHasChildren = Value;
    // A node that its parent has not announced is in no row yet: the view
    // asks when it is. A listing's new nodes are all such nodes.
    if (FParent && FIndex >= FParent->Shown())
        return;
    Owner().Model().NodeChanged(*this);
}

void TTreeNode::SetLoading(bool Value)
{
    // The model sets the flag itself, because a showing node's row count may change only between
    // Qt's begin and end calls.
    if (FLoading != Value)
        Owner().Model().SetLoading(*this, Value);
}

void TTreeNode::Expand()
{
    Owner().Owner().SetExpanded(*this, true);
}

void TTreeNode::Collapse()
{
    Owner().Owner().SetExpanded(*this, false);
}

TTreeNodes::TTreeNodes(TTreeView& Owner)
    : FOwner(Owner), FRoot(nullptr, -1, &NoText, this), FModel(std::make_unique<TTreeModel>(FRoot))
{
}

TTreeNodes::~TTreeNodes()
{
    ReleaseNodes();
}

TTreeNode* TTreeNodes::NewNode(TTreeNode* Parent, const String* Text, void* Data)
{
    if (FBlocks.empty() || FBlocks.back().Used == BlockSize(FBlocks.size() - 1)) {
        const std::size_t Size = BlockSize(FBlocks.size());
        FBlocks.push_back({static_cast<TTreeNode*>(::operator new(Size * sizeof(TTreeNode))), 0});
    }
    TBlock& Block = FBlocks.back();
    if (!Parent->FChildren)
        Parent->FChildren = std::make_unique<TTreeNode::TChildren>();
    std::vector<TTreeNode*>& Siblings = Parent->FChildren->Nodes;
    if (Siblings.size() == Siblings.capacity()) // so that nothing can fail once the node is made
        Siblings.reserve(std::max<std::size_t>(4, 2 * Siblings.size()));
    TTreeNode* Node = new (Block.Nodes + Block.Used) TTreeNode(Parent, static_cast<int>(Siblings.size()), Text, Data);
    ++Block.Used;
    Siblings.push_back(Node);
    return Node;
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& Text, void* Data)
{
    // A deque does not move its elements when one is added at the end, so the text pointers of
    // earlier nodes stay valid.
    FTexts.push_back(Text);
    try {
        return AddChildObjectSharingText(Parent, FTexts.back(), Data);
    } catch (...) {
        FTexts.pop_back();
        throw;
    }
}

TTreeNode* TTreeNodes::AddChildObjectSharingText(TTreeNode* Parent, const String& Text, void* Data)
{
    TTreeNode& P = Parent ? *Parent : FRoot;
    TTreeNode* Node = NewNode(&P, &Text, Data);
    ++FCount;
    // In a batch a parent is listed when its first unannounced child comes: with 3 announced, the
    // child that makes the count 4 lists it, and the fifth does not.
    if (FUpdateCount == 0)
        FModel->AnnounceChildren(P);
    else if (P.Shown() == P.Count() - 1)
        FPending.push_back(&P);
    return Node;
}

void TTreeNodes::ReserveChildren(TTreeNode* Parent, std::size_t More)
{
    if (More == 0)
        return;
    TTreeNode& P = Parent ? *Parent : FRoot;
    if (!P.FChildren)
        P.FChildren = std::make_unique<TTreeNode::TChildren>();
    P.FChildren->Nodes.reserve(P.FChildren->Nodes.size() + More);
}

// The nodes, their blocks and texts are referenced by nothing once the
// model has been reset: a large tree is freed off this thread.
void TTreeNodes::ReleaseNodes()
{
    struct TReleased : TFreeable {
        std::unique_ptr<TTreeNode::TChildren> Top;
        std::vector<TBlock> Blocks;
        std::deque<String> Texts;
        ~TReleased() override
        {
            Top.reset();
            for (const TBlock& Block : Blocks) {
                for (std::size_t I = 0; I < Block.Used; ++I)
                    Block.Nodes[I].~TTreeNode();
                ::operator delete(Block.Nodes);
            }
        }
    };
    auto Released = std::make_unique<TReleased>();
    Released->Top = std::move(FRoot.FChildren);
    Released->Blocks = std::exchange(FBlocks, {});
    Released->Texts = std::exchange(FTexts, {});
    std::size_t Nodes = 0;
    for (const TBlock& Block : Released->Blocks)
        Nodes += Block.Used;
    if (Nodes >= 4096)
        FreeLater(std::move(Released));
}

void TTreeNodes::Clear()
{
    FModel->Reset([this] {
        ReleaseNodes();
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
    // The list is taken out first, so that a batch begun while announcing fills a fresh one.
    const std::vector<TTreeNode*> Pending = std::move(FPending);
    FPending.clear();
    for (TTreeNode* Parent : Pending)
        FModel->AnnounceChildren(*Parent);
}
