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
    AddFindAndRefresh();
    FRequests = std::make_unique<TWindowRequests>(
        *Widget(), *MySQLConnection1,
        std::vector<QWidget*>{Button1->Widget(), Button2->Widget(), Button3->Widget(), Button4->Widget()});
    FLogin = std::make_unique<TLoginPolicy>(*MySQLConnection1, *FRequests, LoginPrompt);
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
    return FTree.Hint(Node);
}

TForm1::~TForm1()
{
    // No request's end is heard from now on; the connection, destroyed with
    // the window's components, abandons what still runs.
    FLogin.reset();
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
    FTree.RestartNumbering();
}

// "list database": appends every database to ListBox1, which only grows.
void TForm1::Button1Click(TObject* /*Sender*/)
{
    if (!FLogin->ReadyToRequest())
        return;
    FLogin->Request(TListingRequest::Databases(), [this](TListingResult& Result) {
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
    FLogin->Request(TListingRequest::Tables(Database), [this](TListingResult& Result) {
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
    FLogin->Request(TListingRequest::Columns(Database, Table), [this](TListingResult& Result) {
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
    if (!FLogin->ReadyToRequest())
        return;
    FLogin->Request(TListingRequest::Databases(), [this, Generation = FTreeGeneration](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Listed && Generation == FTreeGeneration)
            FTree.AddNodes(nullptr, std::move(Result.Names), ikDatabase, 0);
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
            FTree.AddNodes(Node, {"fields", "index"}, ikGroup, Item->Id);
        Item->Loaded = true;
        return;
    }
    Node->SetLoading(true);
    FLogin->Request(std::move(Listing),
                    [this, Node, Item, Kind = *Kind, Generation = FTreeGeneration](TListingResult& Result) {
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
    FTree.Fill(Node, Item, Kind, std::move(Result.Names), std::move(Hints));
}

void TForm1::ClearTree()
{
    ++FTreeGeneration;
    FTree.Clear();
}
