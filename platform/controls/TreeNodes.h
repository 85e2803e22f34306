// The nodes of a tree view. A node holds its text as bytes (drawn decoded
// from UTF-8), a data pointer that the program attaches, and its children.
// Nodes are only ever appended, or all removed at once.
#pragma once

#include "platform/Classes.h"

#include <memory>
#include <vector>

class TTreeModel;
class TTreeNodes;
class TTreeView;

class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    const String& Text() const { return FText; }
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    // The parent node; null for a top-level node.
    TTreeNode* Parent() const;
    // The position among its parent's children.
    int Index() const { return FIndex; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int Index) const { return FChildren.at(Index).get(); }

    // Makes the view offer to expand the node even while it has no children.
    bool HasChildren() const { return FHasChildren; }
    void SetHasChildren(bool Value);

    bool Expanded() const { return FExpanded; }
    // Open or close the node as the user would; opening fires OnExpanding.
    // A node added in a batch that is still open cannot be opened yet.
    void Expand();
    void Collapse();

    TTreeNodes& Owner() const { return FOwner; }

private:
    friend class TTreeNodes;
    friend class TTreeModel;
    friend class TTreeView;
    TTreeNode(TTreeNodes& Owner, TTreeNode* Parent, int Index, String Text, void* Data);

    TTreeNodes& FOwner;
    TTreeNode* FParent; // the hidden root for a top-level node
    int FIndex;
    String FText;
    void* FData;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    int FShown = 0; // children the view knows of: the first FShown
    bool FHasChildren = false;
    bool FExpanded = false;
};

class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView& Owner);
    ~TTreeNodes();
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // Adds a node as the last child of Parent, or as the last top-level node
    // when Parent is null, and returns it.
    TTreeNode* AddChildObject(TTreeNode* Parent, const String& Text, void* Data);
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

    TTreeView& FOwner;
    TTreeNode FRoot; // hidden; the top-level nodes are its children
    std::unique_ptr<TTreeModel> FModel;
    std::vector<TTreeNode*> FPending; // parents with children not yet shown
    int FCount = 0;
    int FUpdateCount = 0;
    unsigned FClears = 0; // lets a caller see that its nodes are gone
};
