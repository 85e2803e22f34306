// The schema tree: databases, under each its tables, under each table its
// fields and index groups with their names. Each level is fetched when its
// parent is first opened and goes in a slice at a time (TTreeFill); the
// walk (TTreeWalk) opens and selects nodes by their place as they arrive.
#pragma once

#include "app/requests/WindowRequests.h"
#include "app/tree/TreeFill.h"
#include "app/tree/TreeWalk.h"
#include "connection/NameDetails.h"

#include <functional>
#include <vector>

class TSchemaTree {
public:
    using TSend = std::function<void(TListingRequest Request, TWindowRequests::TFinished Finished)>;

    // View is the form's field, which its description fills in later; Send
    // sends a request as the window's buttons do.
    TSchemaTree(TTreeView* const& View, TSend Send);
    TSchemaTree(const TSchemaTree&) = delete;
    TSchemaTree& operator=(const TSchemaTree&) = delete;

    TTreeView& View() const { return *FView; }

    // Drops every node and what is still to come for them: answers to
    // requests of an earlier tree find their tree gone.
    void Clear();
    // Asks for the databases, which become the top level.
    void Build();
    // The databases are asked for and not yet in.
    bool Building() const { return FBuilding; }
    // A node is about to open: on its first opening its children are
    // fetched (a table's two groups are added at once). While they are on
    // their way the node shows "Loading…".
    void Expanding(TTreeNode& Node);
    // Names are still going into the tree.
    bool Busy() const { return FFill.Busy(); }

    // Counts the trees, so that what was asked for one finds it gone.
    unsigned Generation() const { return FGeneration; }
    // The items made so far; the count wraps like the 32-bit counter it is.
    std::int32_t ItemCount() const { return FFill.ItemCount(); }
    void RestartNumbering() { FFill.RestartNumbering(); }
    // The hint of a column or index node; empty for any other.
    String Hint(const TTreeNode& Node) const { return FFill.Hint(Node); }

    // The child of Parent (the top level when null) that stands for Place's
    // level Depth (1 to 4): a database, table, column or index by its name,
    // a group by its kind; null when there is none.
    TTreeNode* ChildAt(TTreeNode* Parent, const TTreePlace& Place, int Depth) const;

    // Runs once a node's children are all in.
    std::function<void(TTreeNode& Node, TDBTreeItem& Item)> Filled;

    TTreeWalk& Walk() { return FWalk; }
    const TTreeWalk& Walk() const { return FWalk; }

private:
    void Arrived(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, TListingResult& Result);

    TTreeView* const& FView;
    TSend FSend;
    TTreeFill FFill;
    unsigned FGeneration = 0;
    bool FBuilding = false;
    TTreeWalk FWalk{*this};
};

// One hint per name, or none when the details do not match the names.
std::vector<String> HintsOf(const std::vector<String>& Names, const std::vector<TColumnDetails>& Details);
std::vector<String> HintsOf(const std::vector<String>& Names, const std::vector<TIndexDetails>& Details);
