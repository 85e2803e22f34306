// The nodes of a tree view. A node holds its text as bytes (drawn decoded
// from UTF-8), a data pointer that the program attaches, and its children.
// Nodes are only ever appended, or all removed at once, so the collection
// keeps them in blocks of its own, with no allocation per node; a node
// costs 40 bytes and a pointer in its parent's list, plus its text unless
// that is shared (AddChildObjectSharingText).
#pragma once

#include "platform/Classes.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

class TTreeModel;
class TTreeNodes;
class TTreeView;

class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    const String& Text() const { return *FText; }
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    // The parent node; null for a top-level node.
    TTreeNode* Parent() const;
    // The position among its parent's children.
    int Index() const { return FIndex; }
    int Count() const { return FChildren ? static_cast<int>(FChildren->Nodes.size()) : 0; }
    TTreeNode* Item(int Index) const;

    // Makes the view offer to expand the node even while it has no children.
    bool HasChildren() const { return FHasChildren; }
    void SetHasChildren(bool Value);

    // While its children are on their way, a node shows one more row after
    // them, "Loading…", which stands for no node and cannot be selected.
    // Children added meanwhile show once it is done loading, all at once.
    bool Loading() const { return FLoading; }
    void SetLoading(bool Value);

    bool Expanded() const { return FExpanded; }
    // Open or close the node as the user would; opening fires OnExpanding.
    // A node added in a batch that is still open cannot be opened yet.
    void Expand();
    void Collapse();

    TTreeNodes& Owner() const;

private:
    friend class TTreeNodes;
    friend class TTreeModel;
    friend class TTreeFilter;
    friend class TTreeView;

    // Made only by the collection, which owns every node.
    struct TChildren {
        std::vector<TTreeNode*> Nodes;
        int Shown = 0; // children the view knows of: the first Shown
    };

    TTreeNode(TTreeNode* Parent, int Index, const String* Text, void* Data);
    ~TTreeNode() = default;
    int Shown() const { return FChildren ? FChildren->Shown : 0; }

    TTreeNode* FParent;   // the hidden root for a top-level node; null for the root
    const String* FText;  // the node's text, owned by the collection or shared
    void* FData;          // the root's is its collection
    std::unique_ptr<TChildren> FChildren; // made with the first child
    int FIndex;
    bool FHasChildren = false;
    bool FExpanded = false;
    bool FLoading = false;
};

class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView& Owner);
    ~TTreeNodes();
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // Adds a node as the last child of Parent, or as the last top-level node
    // when Parent is null, and returns it. The node keeps a copy of Text.
    TTreeNode* AddChildObject(TTreeNode* Parent, const String& Text, void* Data);
    // The same, but the node shows Text itself, without a copy: the caller
    // keeps Text alive and unchanged for as long as the node exists (until
    // Clear or the end of the collection).
    TTreeNode* AddChildObjectSharingText(TTreeNode* Parent, const String& Text, void* Data);
    // Makes room for More children to come under Parent (the top level when
    // null), so that its list of children grows once; a hint only.
    void ReserveChildren(TTreeNode* Parent, std::size_t More);
    // Removes every node at once.
    void Clear();

    // Nodes added between BeginUpdate and the outermost EndUpdate reach the
    // view at its end, as one insertion per parent.
    void BeginUpdate();
    void EndUpdate();

    // All nodes of the tree.
    int Count() const { return FCount; }
    int TopLevelCount() const { return FRoot.Count(); }
    TTreeNode* TopLevelItem(int Index) const { return FRoot.Item(Index); }

    TTreeView& Owner() const { return FOwner; }
    TTreeModel& Model() const { return *FModel; }

private:
    friend class TTreeNode;
    friend class TTreeView;

    // Storage for nodes: blocks that never move, each constructed only as
    // far as it is used.
    struct TBlock {
        TTreeNode* Nodes;
        std::size_t Used;
    };

    TTreeNode* NewNode(TTreeNode* Parent, const String* Text, void* Data);
    void ReleaseNodes();

    TTreeView& FOwner;
    TTreeNode FRoot; // hidden; the top-level nodes are its children
    std::unique_ptr<TTreeModel> FModel;
    std::vector<TBlock> FBlocks;
    std::deque<String> FTexts;        // the texts the nodes keep copies of
    std::vector<TTreeNode*> FPending; // parents with children not yet shown
    int FCount = 0;
    int FUpdateCount = 0;
    unsigned FClears = 0; // lets a caller see that its nodes are gone
};
