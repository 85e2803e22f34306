// Shows a table in the schema tree: its database's node is opened (its
// tables fetched as usual when they are not yet), and the table's node is
// selected once it is there.
#pragma once

#include "platform/Classes.h"

#include <QObject>
#include <QString>

#include <functional>

class TTreeNode;
class TTreeView;

class TTreeReveal : public QObject {
public:
    // Say tells the person why a table could not be shown.
    TTreeReveal(TTreeView& Tree, std::function<void(const QString& Words)> Say);

    // Replaces any reveal still waiting for its database's tables.
    void Reveal(const String& Database, const String& Table);
    bool Waiting() const { return FWaiting; }

private:
    void Step();
    void StepSoon();
    void GiveUp(const QString& Words);
    TTreeNode* TopLevelNamed(const String& Name) const;

    TTreeView& FTree;
    std::function<void(const QString& Words)> FSay;
    String FDatabase, FTable;
    bool FWaiting = false;
    bool FStepScheduled = false;
    bool FExpanded = false; // the database node was opened for this reveal
};
