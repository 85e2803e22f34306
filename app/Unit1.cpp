#include "app/Unit1.h"

#include "app/CopyActions.h"
#include "connection/NameDetails.h"

#include <QListView>
#include <QTreeView>

TForm1* Form1 = nullptr;

namespace {

const THandlerTable& Handlers()
{
    static const THandlerTable Table = {
        Notify("Button1Click", &TForm1::Button1Click),
        Notify("Button2Click", &TForm1::Button2Click),
        Notify("Button3Click", &TForm1::Button3Click),
        Notify("Button4Click", &TForm1::Button4Click),
        Expanding("TreeView1Expanding", &TForm1::TreeView1Expanding),
        Notify("FormCreate", &TForm1::FormCreate),
    };
    return Table;
}

const TFieldTable& Fields()
{
    static const TFieldTable Table = {
        Field("MySQLConnection1", &TForm1::MySQLConnection1),
        Field("ListBox1", &TForm1::ListBox1),
        Field("Button1", &TForm1::Button1),
        Field("Button2", &TForm1::Button2),
        Field("ListBox2", &TForm1::ListBox2),
        Field("ListBox3", &TForm1::ListBox3),
        Field("Button3", &TForm1::Button3),
        Field("TreeView1", &TForm1::TreeView1),
        Field("Button4", &TForm1::Button4),
    };
    return Table;
}

// The text of the selected item of List, or false when none is selected.
bool SelectedText(const TListBox& List, String& Text)
{
    const int Index = List.ItemIndex();
    if (Index < 0)
        return false;
    Text = List.Items().Get(Index);
    return true;
}

const TDBTreeItem* ItemOf(const TTreeNode* Node)
{
    return Node ? static_cast<const TDBTreeItem*>(Node->Data()) : nullptr;
}

std::optional<String> AsIdentifier(const std::optional<String>& Name)
{
    return Name ? std::optional(QuotedIdentifier(*Name)) : std::nullopt;
}

// The name of a database, table or column node qualified by its ancestors
// (`db`.`table`.`column`; groups are no part of it); an index node's name
// alone, as a statement names an index; none for a group.
std::optional<String> NodeIdentifier(const TTreeNode* Node)
{
    const TDBTreeItem* Item = ItemOf(Node);
    if (!Item || Item->Kind == ikGroup)
        return std::nullopt;
    String Identifier = QuotedIdentifier(Item->Name);
    if (Item->Kind == ikIndex)
        return Identifier;
    for (const TTreeNode* Up = Node->Parent(); Up; Up = Up->Parent()) {
        const TDBTreeItem* Ancestor = ItemOf(Up);
        if (Ancestor && Ancestor->Kind != ikGroup)
            Identifier = QuotedIdentifier(Ancestor->Name) + "." + Identifier;
    }
    return Identifier;
}

String HintOf(const String& /*Name*/, const TColumnDetails& Details)
{
    return ColumnHint(Details);
}

String HintOf(const String& Name, const TIndexDetails& Details)
{
    return IndexHint(Name, Details);
}

// One hint per name, or none when the details do not match the names.
template <class TDetails>
std::vector<String> HintsOf(const std::vector<String>& Names, const std::vector<TDetails>& Details)
{
    std::vector<String> Hints;
    if (Details.size() != Names.size())
        return Hints;
    Hints.reserve(Details.size());
    for (std::size_t I = 0; I < Details.size(); ++I)
        Hints.push_back(HintOf(Names[I], Details[I]));
    return Hints;
}

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner)
{
    RegisterComponentClass("TMySQLConnection", [](TComponent* Owner) -> TComponent* {
        return new TMySQLConnection(Owner);
    });
    LoadFromDescription(Form1Description, Handlers(), Fields());
    // What a screen reader says each list holds.
    ListBox1->Widget()->setAccessibleName(QStringLiteral("Databases"));
    ListBox2->Widget()->setAccessibleName(QStringLiteral("Tables"));
    ListBox3->Widget()->setAccessibleName(QStringLiteral("Fields"));
    TreeView1->Widget()->setAccessibleName(QStringLiteral("Schema"));
    ListBox3->SetItemHint([this](int Index) {
        return Index >= 0 && std::size_t(Index) < FFieldHints.size() ? FFieldHints[std::size_t(Index)] : String();
    });
    TreeView1->SetNodeHint([this](const TTreeNode& Node) { return NodeHint(Node); });
    AddCopyActionsToViews();
    FRequests = std::make_unique<TWindowRequests>(
        *Widget(), *MySQLConnection1,
        std::vector<QWidget*>{Button1->Widget(), Button2->Widget(), Button3->Widget(), Button4->Widget()});
}

void TForm1::AddCopyActionsToViews()
{
    for (TListBox* List : {ListBox1, ListBox2, ListBox3}) {
        auto Name = [List]() -> std::optional<String> {
            String Text;
            return SelectedText(*List, Text) ? std::optional(Text) : std::nullopt;
        };
        AddCopyActions(*List->View(), Name, [Name] { return AsIdentifier(Name()); });
    }
    TTreeView* Tree = TreeView1;
    AddCopyActions(
        *Tree->View(),
        [Tree]() -> std::optional<String> {
            const TTreeNode* Node = Tree->Selected();
            return Node ? std::optional(Node->Text()) : std::nullopt;
        },
        [Tree] { return NodeIdentifier(Tree->Selected()); });
}

String TForm1::NodeHint(const TTreeNode& Node) const
{
    const auto Found = FNodeHints.find(ItemOf(&Node));
    return Found == FNodeHints.end() ? String() : Found->second;
}

TForm1::~TForm1()
{
    // No request's end is heard from now on; the connection, destroyed with
    // the window's components, abandons what still runs.
    FRequests.reset();
    // The nodes go before the items they point to, and no view asks for a
    // hint once the hints are gone.
    ClearTree();
    if (ListBox3)
        ListBox3->SetItemHint(nullptr);
    if (TreeView1)
        TreeView1->SetNodeHint(nullptr);
}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    FItemCount = 0;
}

TLoginDetails TForm1::NextLoginDetails() const
{
    const TMySQLDirectConnect& Direct = *MySQLConnection1->ServerOption()->DirectConnection();
    return {.Host = Direct.Host, .Port = Direct.Port, .User = Direct.UserName, .Password = {},
            .LastAttemptFailed = FLastAttemptFailed, .Encryption = Direct.Encryption, .CaFile = Direct.SslCA,
            .CertFile = Direct.SslCert, .KeyFile = Direct.SslKey,
            .FailureReason = FLastAttemptFailed ? FLastFailure : String()};
}

// Asks for the login when none of this run can be used: before the first,
// and after one that failed. A session that was lost is reopened by the
// request itself, with the settings of this run.
bool TForm1::ReadyToRequest()
{
    if (MySQLConnection1->Connected() || (FLoggedIn && !FLastAttemptFailed))
        return true;
    return PromptForLogin();
}

// The login dialog; OK puts what was accepted into the connection's
// settings, Cancel changes nothing.
bool TForm1::PromptForLogin()
{
    TLoginDetails Login = NextLoginDetails();
    if (!LoginPrompt || !LoginPrompt(Login))
        return false;
    TMySQLDirectConnect& Direct = *MySQLConnection1->ServerOption()->DirectConnection();
    Direct.Host = std::move(Login.Host);
    Direct.Port = Login.Port;
    Direct.UserName = std::move(Login.User);
    Direct.UserPassword = std::move(Login.Password);
    Direct.Encryption = Login.Encryption;
    Direct.SslCA = std::move(Login.CaFile);
    Direct.SslCert = std::move(Login.CertFile);
    Direct.SslKey = std::move(Login.KeyFile);
    return true;
}

// Starts Request. When a session of this run was lost and cannot be opened
// again, the login dialog opens with the reason, as before a first login,
// and OK sends the request once more.
void TForm1::Request(TListingRequest Request, TWindowRequests::TFinished Done)
{
    FRequests->Start(Request, [this, Request, Done = std::move(Done)](TListingResult& Result) mutable {
        if (Result.Outcome == TRequestOutcome::LoginFailed) {
            FLastAttemptFailed = true;
            FLastFailure = Result.Failure.Reason;
            if (FLoggedIn && PromptForLogin())
                return this->Request(std::move(Request), std::move(Done));
        } else if (Result.LoggedIn) {
            FLoggedIn = true;
            FLastAttemptFailed = false;
        }
        Done(Result);
    });
}

// "list database": appends every database to ListBox1, which only grows.
void TForm1::Button1Click(TObject* /*Sender*/)
{
    if (!ReadyToRequest())
        return;
    Request(TListingRequest::Databases(), [this](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Listed)
            ListBox1->Items().AddStrings(std::move(Result.Names));
    });
}

// "list tables": the tables of the database selected in ListBox1. The list
// changes once they have arrived: a failure empties it, a cancel leaves it.
void TForm1::Button2Click(TObject* /*Sender*/)
{
    String Database;
    if (!SelectedText(*ListBox1, Database))
        return;
    Request(TListingRequest::Tables(Database), [this](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Cancelled)
            return;
        ListBox2->Clear();
        ListBox2->Items().AddStrings(std::move(Result.Names));
    });
}

// "list fields": the columns of the table selected in ListBox2, in the
// database selected in ListBox1 at the press.
void TForm1::Button3Click(TObject* /*Sender*/)
{
    String Database, Table;
    if (!SelectedText(*ListBox1, Database) || !SelectedText(*ListBox2, Table))
        return;
    Request(TListingRequest::Columns(Database, Table), [this](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Cancelled)
            return;
        ListBox3->Clear();
        FFieldHints = HintsOf(Result.Names, Result.Columns);
        ListBox3->Items().AddStrings(std::move(Result.Names));
    });
}

// "Build Tree": a fresh top level of databases; lower levels come on
// expansion. The old tree goes at once.
void TForm1::Button4Click(TObject* /*Sender*/)
{
    ClearTree();
    if (!ReadyToRequest())
        return;
    Request(TListingRequest::Databases(), [this, Generation = FTreeGeneration](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Listed && Generation == FTreeGeneration)
            AddNodes(nullptr, std::move(Result.Names), ikDatabase, 0);
    });
}

// Fetches a node's children on its first expansion only; every later
// expansion opens it with what it has. While they are on their way the node
// shows "Loading…".
void TForm1::TreeView1Expanding(TObject* /*Sender*/, TTreeNode* Node, bool& /*AllowExpansion*/)
{
    auto* Item = static_cast<TDBTreeItem*>(Node ? Node->Data() : nullptr);
    if (!Item || Item->Loaded || Node->Loading())
        return;
    TListingRequest Listing;
    const std::optional<TDBTreeItemKind> Kind = ChildrenRequest(*Node, *Item, Listing);
    if (!Kind) {
        if (Item->Kind == ikTable)
            AddNodes(Node, {"fields", "index"}, ikGroup, Item->Id);
        Item->Loaded = true;
        return;
    }
    Node->SetLoading(true);
    Request(std::move(Listing), [this, Node, Item, Kind = *Kind, Generation = FTreeGeneration](TListingResult& Result) {
        if (Generation == FTreeGeneration)
            ChildrenArrived(*Node, *Item, Kind, Result);
    });
}

// What the server is asked for Node's children, and their kind; none where
// a node's children need no request (a table's two groups) or it has none.
std::optional<TDBTreeItemKind> TForm1::ChildrenRequest(const TTreeNode& Node, const TDBTreeItem& Item,
                                                      TListingRequest& Request) const
{
    if (Item.Kind == ikDatabase) {
        Request = TListingRequest::Tables(Item.Name);
        return ikTable;
    }
    if (Item.Kind != ikGroup)
        return std::nullopt;
    const TDBTreeItem* Table = ItemOf(Node.Parent());
    const TDBTreeItem* Database = Table ? ItemOf(Node.Parent()->Parent()) : nullptr;
    if (!Database)
        return std::nullopt;
    if (Item.Name == "fields") {
        Request = TListingRequest::Columns(Database->Name, Table->Name);
        return ikColumn;
    }
    if (Item.Name == "index") {
        Request = TListingRequest::Indexes(Database->Name, Table->Name);
        return ikIndex;
    }
    return std::nullopt;
}

// A listing for Node has ended. Its children are added, and the node counts
// as loaded, also when the listing failed; when nothing was asked of the
// server after all (cancelled, or no login), it closes and asks again when
// next opened.
void TForm1::ChildrenArrived(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, TListingResult& Result)
{
    if (Result.Outcome == TRequestOutcome::Cancelled || Result.Outcome == TRequestOutcome::LoginFailed) {
        Node.SetLoading(false);
        Node.Collapse();
        return;
    }
    std::vector<String> Hints = Kind == ikColumn ? HintsOf(Result.Names, Result.Columns)
                                                 : HintsOf(Result.Names, Result.Indexes);
    FFills.push_back({&Node, &Item, Kind, std::move(Result.Names), std::move(Hints)});
    if (!FFilling.Busy())
        FFilling.Start([this](const TSliceTime& Time) { return FillSlice(Time); });
}

// Adds the children that have arrived, a slice of time at a time, so that
// the window answers while a large listing goes into the tree; each node
// keeps showing "Loading…" until its last child is in, and then shows them
// all at once. True once every node has its children.
bool TForm1::FillSlice(const TSliceTime& Time)
{
    constexpr std::size_t kBetweenLooks = 256; // nodes added between looks at the time
    while (!FFills.empty()) {
        TFill& Fill = FFills.front();
        const bool Hinted = Fill.Hints.size() == Fill.Names.size();
        while (Fill.Next < Fill.Names.size()) {
            const std::size_t End = std::min(Fill.Names.size(), Fill.Next + kBetweenLooks);
            for (; Fill.Next < End; ++Fill.Next)
                AddNode(Fill.Node, std::move(Fill.Names[Fill.Next]), Fill.Kind, Fill.Item->Id,
                        Hinted ? Fill.Hints[Fill.Next] : String());
            if (Time.Up() && Fill.Next < Fill.Names.size())
                return false;
        }
        Fill.Item->Loaded = true;
        TTreeNode& Node = *Fill.Node;
        FFills.pop_front();
        Node.SetLoading(false);
        if (Time.Up())
            return FFills.empty();
    }
    return true;
}

void TForm1::AddNodes(TTreeNode* Parent, std::vector<String>&& Names, TDBTreeItemKind Kind, std::int32_t ParentId)
{
    TTreeNodes& Nodes = TreeView1->Items();
    Nodes.BeginUpdate();
    for (String& Name : Names)
        AddNode(Parent, std::move(Name), Kind, ParentId, {});
    Nodes.EndUpdate();
}

void TForm1::AddNode(TTreeNode* Parent, String&& Name, TDBTreeItemKind Kind, std::int32_t ParentId, const String& Hint)
{
    // Wraps like the 32-bit counter it is, never overflows.
    FItemCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FItemCount) + 1);
    FItems.push_back(TDBTreeItem{Kind, std::move(Name), ParentId, FItemCount, false});
    TDBTreeItem& Item = FItems.back();
    // The node shows the item's Name, which lives as long as the node.
    TTreeNode* Node = TreeView1->Items().AddChildObjectSharingText(Parent, Item.Name, &Item);
    if (Kind != ikColumn && Kind != ikIndex)
        Node->SetHasChildren(true);
    if (!Hint.empty())
        FNodeHints.emplace(&Item, Hint);
}

void TForm1::ClearTree()
{
    ++FTreeGeneration;
    FFilling.Stop();
    FFills.clear();
    if (TreeView1)
        TreeView1->Items().Clear();
    FNodeHints.clear();
    FItems.clear();
}
