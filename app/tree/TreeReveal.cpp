/*
 * Finds a table's node by name and selects it, opening its database's node first. Reveal stores
 * the names and runs Step, which goes as far as it can and returns while the database is loading.
 * FWaiting then stays set, and the model's row signals bring Step back through StepSoon. Selecting
 * the table or calling GiveUp ends the wait.
 */
#include "app/tree/TreeReveal.h"

#include "app/tree/TreeFill.h"
#include "platform/controls/DisplayText.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"
#include "platform/controls/TreeView.h"

namespace {

QString Quoted(const String& Name)
{
    return '`' + DisplayName(Name) + '`';
}

} // namespace

TTreeReveal::TTreeReveal(TTreeView& Tree, std::function<void(const QString& Words)> Say)
    : FTree(Tree), FSay(std::move(Say))
{
    // The tree's rows change as the database's tables arrive.
    const TTreeModel* Model = &Tree.Items().Model();
    QObject::connect(Model, &QAbstractItemModel::rowsInserted, this, [this] { StepSoon(); });
    QObject::connect(Model, &QAbstractItemModel::rowsRemoved, this, [this] { StepSoon(); });
    QObject::connect(Model, &QAbstractItemModel::modelReset, this, [this] {
        if (FWaiting)
            GiveUp(QStringLiteral("The tree was built again before the table could be shown."));
    });
}

void TTreeReveal::Reveal(const String& Database, const String& Table)
{
    FDatabase = Database;
    FTable = Table;
    FWaiting = true;
    FExpanded = false;
    Step();
}

// Not from inside the model's own signals.
void TTreeReveal::StepSoon()
{
    // Many row signals may come before the queued call runs; they share one step.
    if (!FWaiting || FStepScheduled)
        return;
    FStepScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before Step, so that rows changed during the step can schedule another.
            // FWaiting is asked again because the reveal may have ended since the call was queued.
            FStepScheduled = false;
            if (FWaiting)
                Step();
        },
        Qt::QueuedConnection);
}

void TTreeReveal::Step()
{
    TTreeNode* Database = TopLevelNamed(FDatabase);
    if (!Database)
        return GiveUp("The database " + Quoted(FDatabase) + " is not in the tree; Build Tree lists it.");
    const auto* Item = static_cast<const TDBTreeItem*>(Database->Data());
    if (Database->Loading())
        return; // its tables are on their way
    if (!Item->Loaded) {
        // FExpanded allows one opening per reveal; without it, a listing that fails would be asked
        // for again and again.
        if (FExpanded) // its listing was cancelled, or found no login
            return GiveUp("The tables of " + Quoted(FDatabase) + " were not listed.");
        FExpanded = true;
        Database->Expand();
        // If nothing is loading after Expand, no later rows can be counted on, so Step looks again
        // at once. That second pass finds the tables loaded or gives up, so it does not recurse
        // further.
        return Database->Loading() ? void() : Step();
    }
    if (!Database->Expanded())
        Database->Expand();
    for (int I = 0; I < Database->Count(); ++I) {
        TTreeNode* Table = Database->Item(I);
        if (Table->Text() != FTable)
            continue;
        // Cleared before the tree is touched, so row signals from here on schedule no step.
        FWaiting = false;
        FTree.SetSelected(Table);
        FTree.View()->scrollTo(FTree.Items().Model().IndexOf(*Table));
        return;
    }
    GiveUp("The table " + Quoted(FTable) + " is not among the tables of " + Quoted(FDatabase) + " in the tree.");
}

void TTreeReveal::GiveUp(const QString& Words)
{
    // Cleared before FSay runs, so a reveal started from inside it keeps its own waiting state.
    FWaiting = false;
    if (FSay)
        FSay(Words);
}

TTreeNode* TTreeReveal::TopLevelNamed(const String& Name) const
{
    const TTreeNodes& Nodes = FTree.Items();
    for (int I = 0; I < Nodes.TopLevelCount(); ++I)
        if (Nodes.TopLevelItem(I)->Text() == Name)
            return Nodes.TopLevelItem(I);
    return nullptr;
}
