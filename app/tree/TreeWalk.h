// Opens nodes of the schema tree by their places and selects one, through
// the tree's own expanding path: a node not loaded yet is fetched as usual,
// and the walk goes on when the tree tells that something arrived (a
// listing ended, a node's children are all in, the tree was cleared). It
// never looks at the clock, and every wait ends with one of those.
#pragma once

#include "app/tree/TreeItems.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class TSchemaTree;
class TTreeNode;

// What the status line is told of a place the walk did not reach.
enum class TWalkWords {
    None,      // nothing
    NotInTree, // "`db`.`t`.`c` is not in the tree."
    Link,      // why the table of a link could not be shown, step by step
};

struct TWalk {
    // Each is opened with its ancestors, then Select is selected with its
    // ancestors open. What is not in the tree is skipped.
    std::deque<TTreePlace> Open;
    std::optional<TTreePlace> Select;
    TWalkWords Words = TWalkWords::None;
    bool BuildFirst = false; // an empty tree is built first
    bool Focus = false;      // the tree takes the focus with the selection
    // Runs once the walk is over, however it ended.
    std::function<void()> Then;
};

class TTreeWalk : public QObject {
public:
    explicit TTreeWalk(TSchemaTree& Tree) : FTree(Tree) {}

    // Builds the tree as Build Tree does; Say puts words on the status line.
    std::function<void()> Build;
    std::function<void(const QString& Words)> Say;

    // Drops a walk under way.
    void Start(TWalk Walk);
    // A found table or column: an empty tree is built first, and what is not
    // there is said.
    void Reveal(const TTreePlace& Place);
    // A definition's link: the table's database is opened, its tables
    // fetched when they are not yet, and the table selected.
    void Reveal(const String& Database, const String& Table);
    bool Busy() const { return FBusy; }

    // From the tree: something arrived or ended, or every node went.
    void TreeChanged();
    void TreeCleared();

private:
    enum class TStep { Waiting, Done, Missing, NotListed };
    void StepSoon();
    void Step();
    TStep Advance(const TTreePlace& Place, bool OpenLast);
    TStep Open(TTreeNode& Node);
    void Select(TTreeNode& Node);
    void Tell(const TTreePlace& Place, TStep Result, int Depth);
    void End();

    TSchemaTree& FTree;
    TWalk FWalk;
    bool FBusy = false;
    bool FStepScheduled = false;
    bool FBuilt = false;          // the tree was built for this walk
    TTreeNode* FOpened = nullptr; // the node last opened, which must now show its children
    int FDepth = 0;               // the level Advance stopped at
};
