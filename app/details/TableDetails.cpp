/*
 * Keeps the status of tables for a list box and a schema tree, and answers from it an item's icon,
 * trailing text, hint and kind. While the details are on, a request goes out when tables are
 * listed or a node is filled; its answer is matched to the items' names, stored by index, and the
 * control is told that its items changed. Answers come back through callbacks, so those for
 * statuses compare the counters they captured with the present ones and drop what is stale.
 * Foreign keys are kept apart, by database and table, and a toggle leaves them alone.
 */
#include "app/details/TableDetails.h"

#include "app/details/ShapeIcon.h"
#include "app/startup/SettingsFile.h"
#include "app/tree/SchemaTree.h"
#include "platform/controls/DisplayText.h"
#include "platform/controls/ItemRoles.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

#include <QAction>

#include <cstdio>

namespace {

const char* const kSettingKey = "view/TableDetails";

} // namespace

TTableDetails::TTableDetails(TListBox& Tables, TSchemaTree& Tree, TSend Send)
    : FTables(Tables), FSchema(Tree), FTree(Tree.View()), FSend(std::move(Send)), FToggle(new QAction(QStringLiteral("&Table Details"), this))
{
    for (std::size_t Kind = 1; Kind < FIcons.size(); ++Kind)
        FIcons[Kind] = ShapeIcon(static_cast<TTableKind>(Kind));
    FOn = ReadChoice();
    FToggle->setCheckable(true);
    // Checked before the signal is connected, so that taking up the stored choice does not call
    // SetOn.
    FToggle->setChecked(FOn);
    QObject::connect(FToggle, &QAction::toggled, this, [this](bool Checked) { SetOn(Checked); });
}

TTableDetails::~TTableDetails() = default;

QString TTableDetails::SettingsFile()
{
    return ViewSettingsFile();
}

// Without a file or without the key the details are off. A file that fails to load is reported,
// and the false that Say returns becomes the choice.
bool TTableDetails::ReadChoice()
{
    TSettingsFile File;
    if (!File.Load(SettingsFile()))
        return Say(QStringLiteral("The view file %1 is not used: %2.").arg(SettingsFile(), File.Problem()));
    return File.Found() && File.Settings().value(kSettingKey, false).toBool();
}

// The other settings of the file are kept; a file that could not be read
// is left as it is.
void TTableDetails::WriteChoice(bool On)
{
    TSettingsFile File;
    if (!File.Load(SettingsFile())) {
        Say(QStringLiteral("The view file %1 is not written: %2.").arg(SettingsFile(), File.Problem()));
        return;
    }
    File.Settings().setValue(kSettingKey, On);
    if (!File.Save(SettingsFile()))
        Say(QStringLiteral("The view file %1 could not be written: %2.").arg(SettingsFile(), File.Problem()));
}

bool TTableDetails::Say(const QString& Problem)
{
    FProblem = Problem;
    std::fprintf(stderr, "catalogue-browser: %s\n", Problem.toLocal8Bit().constData());
    return false;
}

void TTableDetails::SetOn(bool On, bool Remember)
{
    if (On == FOn)
        return;
    // Must come before setChecked, which emits toggled and so calls SetOn again: the check above
    // then ends that inner call. In the other order the inner call would do the work first,
    // without the caller's Remember.
    FOn = On;
    FToggle->setChecked(On);
    if (Remember)
        WriteChoice(On);
    FListStatus = {};
    FTreeStatus.clear();
    // Answers still under way from before the toggle are dropped by these two: FListGeneration
    // guards the list's, FToggles the tree's. Switching off and on again thus leaves only the
    // answers to the latest requests.
    ++FListGeneration;
    ++FToggles;
    if (On) {
        if (FListListed)
            AskForList();
        for (const TTreeNode* Database : FFilled)
            AskForNode(*Database);
    }
    ShowAll();
}

void TTableDetails::ShowAll()
{
    FTables.ItemsChanged();
    FTree.NodesChanged(nullptr);
    for (const TTreeNode* Database : FFilled)
        FTree.NodesChanged(Database);
}

void TTableDetails::TablesListed(const String& Database)
{
    FListDatabase = Database;
    FListListed = true;
    // The kept status goes by index and belongs to the names listed before, so it is emptied and
    // any answer still under way is made stale. Until the new answer comes, ListStatus gives null
    // for each index.
    ++FListGeneration;
    FListStatus = {};
    if (FOn)
        AskForList();
}

void TTableDetails::TablesCleared(const String& Database)
{
    FListDatabase = Database;
    // Keeps a later SetOn from asking for a list that is no longer there.
    FListListed = false;
    ++FListGeneration;
    FListStatus = {};
}

void TTableDetails::AskForList()
{
    FSend(TListingRequest::TableStatus(FListDatabase), [this, Generation = FListGeneration](TListingResult& Result) {
        if (Result.Outcome != TRequestOutcome::Listed || Generation != FListGeneration)
            return;
        const TStrings& Names = FTables.Items();
        // Puts the statuses in the order of the list's items, as they stand when the answer
        // arrives, so that ListStatus can look one up by the item's index alone.
        Result.Status.MatchTo(static_cast<std::size_t>(Names.Count()),
                              [&Names](std::size_t I) -> const String& { return Names.Get(static_cast<int>(I)); });
        FListStatus = std::move(Result.Status);
        FTables.ItemsChanged();
    });
}

void TTableDetails::TablesFilled(const TTreeNode& Database)
{
    // Noted even while the details are off, so that SetOn can ask for the node later.
    FFilled.push_back(&Database);
    if (FOn)
        AskForNode(Database);
}

// Both containers hold bare node pointers, which SetOn and ShowAll follow, so this has to run
// before the tree's nodes go away.
void TTableDetails::TreeCleared()
{
    FTreeStatus.clear();
    FFilled.clear();
}

void TTableDetails::AskForNode(const TTreeNode& Database)
{
    const std::optional<TTreePlace> Place = PlaceOf(Database);
    if (!Place)
        return;
    FSend(TListingRequest::TableStatus(Place->Database),
          [this, Node = &Database, Generation = FSchema.Generation(), Toggles = FToggles](TListingResult& Result) {
              // Checked before Node is followed: once the tree's generation has moved on, the
              // pointer may no longer lead to a node.
              if (Result.Outcome != TRequestOutcome::Listed || Generation != FSchema.Generation() ||
                  Toggles != FToggles)
                  return;
              Result.Status.MatchTo(static_cast<std::size_t>(Node->Count()),
                                    [Node](std::size_t I) -> const String& {
                                        return Node->Item(static_cast<int>(I))->Text();
                                    });
              FTreeStatus[Node] = std::move(Result.Status);
              FTree.NodesChanged(Node);
          });
}

const TTableStatus* TTableDetails::ListStatus(int Index) const
{
    if (!FOn || Index < 0 || static_cast<std::size_t>(Index) >= FListStatus.Count())
        return nullptr;
    const TTableStatus& Status = FListStatus.At(static_cast<std::size_t>(Index));
    // An entry of unknown kind counts as no status, so the item looks as it did before the answer
    // came.
    return Status.Kind == TTableKind::Unknown ? nullptr : &Status;
}

// A table's status is found by its parent node and its own index among the siblings. List is set
// only when the parent's list holds that index, and it may be set even though null is returned, so
// callers test the result first.
const TTableStatus* TTableDetails::NodeStatus(const TTreeNode& Node, const TTableStatusList** List) const
{
    const TDBTreeItem* Item = ItemOf(&Node);
    if (!FOn || !Item || Item->Kind != ikTable || !Node.Parent())
        return nullptr;
    const auto Found = FTreeStatus.find(Node.Parent());
    if (Found == FTreeStatus.end() || static_cast<std::size_t>(Node.Index()) >= Found->second.Count())
        return nullptr;
    const TTableStatus& Status = Found->second.At(static_cast<std::size_t>(Node.Index()));
    if (List)
        *List = &Found->second;
    return Status.Kind == TTableKind::Unknown ? nullptr : &Status;
}

QVariant TTableDetails::DataOf(const TTableStatus* Status, int Role) const
{
    if (!Status)
        return {};
    if (Role == Qt::DecorationRole)
        return FIcons[static_cast<std::size_t>(Status->Kind)];
    if (Role == TrailingTextRole)
        return DisplayText(StatusSummary(*Status));
    return {};
}

QVariant TTableDetails::ListData(int Index, int Role) const
{
    return DataOf(ListStatus(Index), Role);
}

QVariant TTableDetails::NodeData(const TTreeNode& Node, int Role) const
{
    return DataOf(NodeStatus(Node, nullptr), Role);
}

String TTableDetails::ListHint(int Index) const
{
    const TTableStatus* Status = ListStatus(Index);
    return Status ? StatusHint(FListStatus, *Status) : String();
}

String TTableDetails::NodeHint(const TTreeNode& Node) const
{
    const TTableStatusList* List = nullptr;
    const TTableStatus* Status = NodeStatus(Node, &List);
    // List is followed only with a status in hand, since NodeStatus sets it before it returns one.
    return Status ? StatusHint(*List, *Status) : String();
}

TTableKind TTableDetails::ListKind(int Index) const
{
    const TTableStatus* Status = ListStatus(Index);
    return Status ? Status->Kind : TTableKind::Unknown;
}

TTableKind TTableDetails::NodeKind(const TTreeNode& Node) const
{
    const TTableStatus* Status = NodeStatus(Node, nullptr);
    return Status ? Status->Kind : TTableKind::Unknown;
}

std::size_t TTableDetails::KeptBytes() const
{
    std::size_t Bytes = FListStatus.KeptBytes();
    for (const auto& [Node, List] : FTreeStatus)
        Bytes += List.KeptBytes();
    return Bytes;
}

QIcon TTableDetails::IconOf(TTableKind Kind) const
{
    return FIcons[static_cast<std::size_t>(Kind)];
}

void TTableDetails::KeysKnown(const String& Database, const String& Table, const std::vector<TForeignKey>& Keys)
{
    FKeys[{Database, Table}] = Keys;
}

// Looks only at the keys already kept and sends no request; the result is empty for a table whose
// keys are not known yet.
String TTableDetails::References(const String& Database, const String& Table, const String& Column) const
{
    const auto Found = FKeys.find({Database, Table});
    return Found == FKeys.end() ? String() : ReferencedColumn(Found->second, Database, Table, Column);
}

// Known runs before this returns when the keys are kept, otherwise once they are listed, and not
// at all when the details are off or the request fails. A table without foreign keys is kept too,
// as an empty entry, so it is not asked for twice. The answer is stored under its own names, so it
// needs no check for staleness.
void TTableDetails::ColumnsListed(const String& Database, const String& Table, std::function<void()> Known)
{
    if (!FOn)
        return;
    if (FKeys.count({Database, Table})) {
        Known();
        return;
    }
    FSend(TListingRequest::ForeignKeys(Database, Table, false),
          [this, Database, Table, Known = std::move(Known)](TListingResult& Result) {
              if (Result.Outcome != TRequestOutcome::Listed)
                  return;
              KeysKnown(Database, Table, Result.Keys);
              Known();
          });
}
