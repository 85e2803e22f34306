#include "app/tree/TreeWalk.h"

#include "app/requests/StatusTexts.h"
#include "app/tree/SchemaTree.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/TreeModel.h"

namespace {

bool Loaded(const TTreeNode& Node)
{
    const TDBTreeItem* Item = ItemOf(&Node);
    return Item && Item->Loaded && !Node.Loading();
}

} // namespace

void TTreeWalk::Start(TWalk Walk)
{
    FWalk = std::move(Walk);
    FBusy = true;
    FBuilt = false;
    FOpened = nullptr;
    Step();
}

void TTreeWalk::Reveal(const TTreePlace& Place)
{
    TWalk Walk;
    Walk.Select = Place;
    Walk.Words = TWalkWords::NotInTree;
    Walk.BuildFirst = true;
    Walk.Focus = true;
    Start(std::move(Walk));
}

void TTreeWalk::Reveal(const String& Database, const String& Table)
{
    TWalk Walk;
    Walk.Select = TTreePlace{ikTable, Database, Table, {}};
    Walk.Words = TWalkWords::Link;
    Start(std::move(Walk));
}

void TTreeWalk::TreeChanged()
{
    StepSoon();
}

// The nodes the walk knew are gone. A link's table was asked of the tree the
// person saw; any other walk goes on in the new tree.
void TTreeWalk::TreeCleared()
{
    FOpened = nullptr;
    if (!FBusy)
        return;
    if (FWalk.Words == TWalkWords::Link) {
        if (Say)
            Say(QStringLiteral("The tree was built again before the table could be shown."));
        return End();
    }
    StepSoon();
}

// Not from inside the tree's own work: the step may open nodes and fill them.
void TTreeWalk::StepSoon()
{
    if (!FBusy || FStepScheduled)
        return;
    FStepScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FStepScheduled = false;
            if (FBusy)
                Step();
        },
        Qt::QueuedConnection);
}

// Goes as far as the tree allows now; the tree's next news brings it back.
void TTreeWalk::Step()
{
    while (FBusy) {
        const bool Opening = !FWalk.Open.empty();
        if (!Opening && !FWalk.Select)
            return End();
        const TTreePlace Place = Opening ? FWalk.Open.front() : *FWalk.Select;
        const TStep Result = Advance(Place, Opening);
        if (Result == TStep::Waiting || !FBusy)
            return;
        if (Result != TStep::Done)
            Tell(Place, Result, FDepth);
        FOpened = nullptr;
        if (Opening)
            FWalk.Open.pop_front();
        else
            FWalk.Select.reset();
    }
}

TTreeWalk::TStep TTreeWalk::Advance(const TTreePlace& Place, bool OpenLast)
{
    TTreeView& View = FTree.View();
    if (View.Items().TopLevelCount() == 0) {
        if (FWalk.BuildFirst && !FBuilt && Build) {
            FBuilt = true;
            Build();
        }
        if (FTree.Building())
            return TStep::Waiting;
    }
    const int Depth = DepthOf(Place.Kind);
    TTreeNode* Parent = nullptr;
    for (FDepth = 1; FDepth <= Depth; ++FDepth) {
        TTreeNode* Node = FTree.ChildAt(Parent, Place, FDepth);
        if (!Node)
            return TStep::Missing;
        const bool Last = FDepth == Depth;
        if (!Last || OpenLast) {
            if (const TStep Opened = Open(*Node); Opened != TStep::Done)
                return Opened;
        }
        if (Last && !OpenLast)
            Select(*Node);
        Parent = Node;
    }
    return TStep::Done;
}

// Opens Node unless it is open with its children. A node whose children are
// on their way is waited for; one opened for this walk that still has none
// of its own (its listing was cancelled, or found no login) ends the walk of
// this place.
TTreeWalk::TStep TTreeWalk::Open(TTreeNode& Node)
{
    if (Node.Expanded() && Loaded(Node))
        return TStep::Done;
    if (Node.Loading())
        return TStep::Waiting;
    if (FOpened == &Node)
        return Loaded(Node) ? TStep::Done : TStep::NotListed;
    FOpened = &Node;
    Node.Expand();
    if (Node.Loading())
        return TStep::Waiting;
    return Loaded(Node) ? TStep::Done : TStep::NotListed;
}

void TTreeWalk::Select(TTreeNode& Node)
{
    TTreeView& View = FTree.View();
    View.SetSelected(&Node);
    View.View()->scrollTo(View.Items().Model().IndexOf(Node));
    if (FWalk.Focus)
        View.Widget()->setFocus();
}

void TTreeWalk::Tell(const TTreePlace& Place, TStep Result, int Depth)
{
    if (!Say || FWalk.Words == TWalkWords::None)
        return;
    if (FWalk.Words == TWalkWords::NotInTree)
        return Say(PlaceText(Place) + " is not in the tree.");
    const QString Database = QuotedName(Place.Database);
    if (Depth == 1 && Result == TStep::Missing)
        Say("The database " + Database + " is not in the tree; Build Tree lists it.");
    else if (Depth == 1)
        Say("The tables of " + Database + " were not listed.");
    else
        Say("The table " + QuotedName(Place.Table) + " is not among the tables of " + Database + " in the tree.");
}

void TTreeWalk::End()
{
    FBusy = false;
    FOpened = nullptr;
    if (std::function<void()> Then = std::exchange(FWalk.Then, {}))
        Then();
}
