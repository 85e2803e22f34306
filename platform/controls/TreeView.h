// A tree view whose nodes are filled in as they are opened.
#pragma once

#include "platform/controls/Control.h"
#include "platform/controls/TreeNodes.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QModelIndex;
class TTreeItemView;
class TFilterField;

class TTreeView : public TControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    std::string_view ClassName() const override { return "TTreeView"; }
    TPropTable Published() const override;

    TTreeNodes& Items() const { return *FItems; }

    // Indentation of each level, in pixels.
    int Indent() const;
    void SetIndent(int Value);

    // Fires every time a node is about to open, however it is opened (the
    // arrow, a double click, the keyboard, or Expand). The handler may add
    // the node's children, which show at once, and may set AllowExpansion
    // to false to keep the node closed.
    TTVExpandingEvent OnExpanding;

    // The selected node; null when none. Setting null selects none.
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* Node);

    // Gives each node a hint (tooltip and accessible description); an empty
    // hint gives none.
    void SetNodeHint(std::function<String(const TTreeNode& Node)> Hint);
    // Gives each node what it shows besides its name and hint, by role (an
    // icon, a trailing text: ItemRoles.h); NodesChanged tells the view that
    // it, or a hint, changed for Parent's children (the top level's when null).
    void SetNodeData(std::function<QVariant(const TTreeNode& Node, int Role)> Data);
    void NodesChanged(const TTreeNode* Parent);

    // Typing in the tree (but + and -, which open and close nodes), or
    // Ctrl+F, opens its filter field: the tree then shows only the nodes
    // whose names match, with their ancestors, and nodes that arrive are
    // filtered too. A new text keeps the selected node while it shows, else
    // selects the first match (none if none). Enter in the field opens or
    // closes the selected node, as a double click does.
    TFilterField* FilterField() const;

    TTreeItemView* View() const;

private:
    friend class TTreeNode;
    void SetExpanded(TTreeNode& Node, bool Expanded);
    void NodeOpened(const QModelIndex& Index);
    void NodeClosed(const QModelIndex& Index);
    void AddFilterField();
    void SelectAMatch();
    void ToggleCurrent();
    void ReopenExpanded();

    std::unique_ptr<TTreeNodes> FItems;
    QPointer<TFilterField> FFilterField; // in the view's parent widget
    std::vector<TTreeNode*> FOpenNodes;  // the nodes Expanded, shown or not
};
