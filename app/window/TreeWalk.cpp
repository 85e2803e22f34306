/*
 * Follows paths of node names through a tree that loads its children on demand. Start stores the
 * work and takes the first step; Step finishes the paths to open one by one, then the one to
 * select, and a timer calls it again while something is being fetched. Advance begins at the top
 * level on each try, so it looks nodes up by name again after every wait.
 */
#include "app/window/TreeWalk.h"

#include "app/window/Unit1.h"
#include "platform/controls/DisplayText.h"

namespace {

TTreeNode* ChildNamed(TTreeView& Tree, TTreeNode* Parent, const String& Text)
{
    // A null Parent stands for the top level. The first exact match wins.
    const int Count = Parent ? Parent->Count() : Tree.Items().TopLevelCount();
    for (int I = 0; I < Count; ++I) {
        TTreeNode* Node = Parent ? Parent->Item(I) : Tree.Items().TopLevelItem(I);
        if (Node->Text() == Text)
            return Node;
    }
    return nullptr;
}

bool Loaded(const TTreeNode& Node)
{
    const auto* Item = static_cast<const TDBTreeItem*>(Node.Data());
    return Item && Item->Loaded && !Node.Loading();
}

// `db`.`table`.`column`, without the groups.
QString PathText(const TNodePath& Path)
{
    QString Text;
    for (std::size_t I = 0; I < Path.size(); ++I) {
        // {"shop", "orders", "fields", "id"} gives `shop`.`orders`.`id`; a path of three ends in
        // the group itself and keeps it.
        if (I == 2 && Path.size() == 4)
            continue; // the group of a column
        Text += (Text.isEmpty() ? "`" : ".`") + DisplayName(Path[I]) + '`';
    }
    return Text;
}

} // namespace

TTreeWalk::TTreeWalk(TForm1& Form) : FForm(Form)
{
    FPoll.setInterval(20);
    connect(&FPoll, &QTimer::timeout, this, [this] { Step(); });
}

TNodePath TTreeWalk::PathOf(const TTreeNode& Node)
{
    TNodePath Path;
    for (const TTreeNode* Up = &Node; Up; Up = Up->Parent())
        Path.insert(Path.begin(), Up->Text());
    return Path;
}

void TTreeWalk::Start(std::deque<TNodePath> Open, std::optional<TNodePath> Select, bool Report,
                      std::function<void()> Then)
{
    // The earlier walk's Then is overwritten without being called.
    FThen = std::move(Then);
    FOpen = std::move(Open);
    FSelect = std::move(Select);
    FReport = Report;
    FBuilt = false;
    FOpened = nullptr;
    FPoll.start();
    // If nothing has to be fetched, the walk ends and Then runs before Start returns.
    Step();
}

// Goes as far as the tree allows now; the timer comes back while the tree
// fetches what it needs.
void TTreeWalk::Step()
{
    while (!FForm.Busy()) {
        const bool Opening = !FOpen.empty();
        if (!Opening && !FSelect) {
            FPoll.stop();
            // The timer is stopped and FThen emptied first, so Then may start another walk without
            // this one undoing it.
            if (std::function<void()> Then = std::exchange(FThen, {}))
                Then();
            return;
        }
        // Refers into FOpen or FSelect, so the entry is removed only after the message has used
        // it.
        const TNodePath& Path = Opening ? FOpen.front() : *FSelect;
        const TStep Result = Advance(Path, Opening);
        if (Result == TStep::Waiting)
            return;
        if (Result == TStep::Missing && FReport)
            FForm.Requests().Status().ShowFinished(PathText(Path) + " is not in the tree.");
        FOpened = nullptr;
        if (Opening)
            FOpen.pop_front();
        else
            FSelect.reset();
    }
}

TTreeWalk::TStep TTreeWalk::Advance(const TNodePath& Path, bool OpenLast)
{
    TTreeView& Tree = *FForm.TreeView1;
    // FBuilt allows one build a walk: if the tree is still empty afterwards, the path ends as
    // Missing instead of building again at each tick.
    if (Tree.Items().TopLevelCount() == 0 && !FBuilt) {
        FBuilt = true;
        FForm.Button4Click(nullptr);
        return TStep::Waiting;
    }
    TTreeNode* Parent = nullptr;
    for (std::size_t Level = 0; Level < Path.size(); ++Level) {
        TTreeNode* Node = ChildNamed(Tree, Parent, Path[Level]);
        if (!Node)
            return TStep::Missing;
        const bool Last = Level + 1 == Path.size();
        // For {"shop", "orders"}, opening expands both nodes; selecting expands only "shop" and
        // then selects "orders".
        if (!Last || OpenLast) {
            if (const TStep Opened = Open(*Node); Opened != TStep::Done)
                return Opened;
        }
        if (Last && !OpenLast) {
            Tree.SetSelected(Node);
            Tree.Widget()->setFocus();
        }
        Parent = Node;
    }
    return TStep::Done;
}

// Opens Node unless it is open with its children; a node opened once that
// still has none of its own (its listing failed or was cancelled) ends the
// walk of this path.
TTreeWalk::TStep TTreeWalk::Open(TTreeNode& Node)
{
    if (Node.Expanded() && Loaded(Node))
        return TStep::Done;
    if (FOpened == &Node)
        return Loaded(Node) ? TStep::Done : TStep::Missing;
    // Remembered so that the next look can tell a finished attempt from a first one.
    FOpened = &Node;
    Node.Expand();
    return TStep::Waiting;
}
