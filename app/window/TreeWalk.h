// Opens nodes of the schema tree by their names and selects one, through
// the tree's own expanding path: a node not loaded yet is fetched as usual,
// and the walk goes on once it has arrived. An empty tree is built first.
#pragma once

#include "platform/Classes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class TForm1;
class TTreeNode;

// A node's place: the texts of the nodes from the top level down to it,
// exactly as their bytes (groups by their names, "fields" and "index").
using TNodePath = std::vector<String>;

class TTreeWalk : public QObject {
public:
    explicit TTreeWalk(TForm1& Form);

    // Opens the node of each of Open with its ancestors, then selects the
    // node at Select, opening its ancestors. What is not in the tree is
    // skipped; Report: the status line says so. Then runs once the walk is
    // over. Drops a walk under way.
    void Start(std::deque<TNodePath> Open, std::optional<TNodePath> Select, bool Report,
               std::function<void()> Then = {});
    bool Busy() const { return FPoll.isActive(); }

    // The path of Node.
    static TNodePath PathOf(const TTreeNode& Node);

private:
    enum class TStep { Waiting, Done, Missing };
    void Step();
    TStep Advance(const TNodePath& Path, bool OpenLast);
    TStep Open(TTreeNode& Node);

    TForm1& FForm;
    QTimer FPoll; // while walking, a look every few milliseconds
    std::deque<TNodePath> FOpen;
    std::optional<TNodePath> FSelect;
    bool FReport = false;
    std::function<void()> FThen;
    bool FBuilt = false;         // Build Tree was pressed for this walk
    TTreeNode* FOpened = nullptr; // the node last opened, which must now show its children
};
