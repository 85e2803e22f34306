#include "app/window/Unit1.h"

#include "app/details/DetailsDelegate.h"
#include "app/login/AskPass.h"
#include "app/window/CopyActions.h"
#include "connection/NameDetails.h"
#include "connection/SqlText.h"
#include "platform/controls/TreeItemView.h"

#include <QListView>
#include <QTimer>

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
    MySQLConnection1->SshAskPass = AskPassProgram();
    // What a screen reader says each list holds.
    ListBox1->Widget()->setAccessibleName(QStringLiteral("Databases"));
    ListBox2->Widget()->setAccessibleName(QStringLiteral("Tables"));
    ListBox3->Widget()->setAccessibleName(QStringLiteral("Fields"));
    TreeView1->Widget()->setAccessibleName(QStringLiteral("Schema"));
    ListBox3->SetItemHint([this](int Index) { return FieldHint(Index); });
    TreeView1->SetNodeHint([this](const TTreeNode& Node) { return NodeHint(Node); });
    AddCopyActionsToViews();
    AddFindAndRefresh();
    FRequests = std::make_unique<TWindowRequests>(
        *Widget(), *MySQLConnection1,
        std::vector<QWidget*>{Button1->Widget(), Button2->Widget(), Button3->Widget(), Button4->Widget()});
    FLogin = std::make_unique<TLoginPolicy>(*MySQLConnection1, *FRequests, LoginPrompt);
    FLogin->LoggedIn = [this] { FServers->LoggedIn(); };
    AddDetailsToViews();
}

void TForm1::AddDetailsToViews()
{
    const TTableDetails::TSend Send = [this](TListingRequest Request, TWindowRequests::TFinished Done) {
        FLogin->Request(std::move(Request), std::move(Done));
    };
    FDetails = std::make_unique<TTableDetails>(*ListBox2, *TreeView1, Send);
    FReveal = std::make_unique<TTreeReveal>(*TreeView1, [this](const QString& Words) {
        FRequests->Status().ShowFinished(Words);
    });
    FDefinitions = std::make_unique<TDefinitionActions>(*Widget(), *FDetails, *FReveal, Send);
    ListBox2->SetItemData([this](int Index, int Role) { return FDetails->ListData(Index, Role); });
    ListBox2->SetItemHint([this](int Index) { return FDetails->ListHint(Index); });
    TreeView1->SetNodeData([this](const TTreeNode& Node, int Role) { return FDetails->NodeData(Node, Role); });
    TDetailsDelegate::Install(*ListBox2->View());
    TDetailsDelegate::Install(*TreeView1->View());
    FDefinitions->AddTo(*ListBox2->View(), [this] { return SelectedListTable(); });
    FDefinitions->AddTo(*TreeView1->View(), [this] { return SelectedTreeTable(); });
    FTree.Filled = [this](TTreeNode& Node, TDBTreeItem& Item) { Filled(Node, Item); };
}

std::optional<TTableTarget> TForm1::SelectedListTable() const
{
    String Table;
    if (!SelectedText(*ListBox2, Table))
        return std::nullopt;
    return TTableTarget{FTablesDatabase, Table, FDetails->ListKind(ListBox2->ItemIndex()) == TTableKind::View};
}

std::optional<TTableTarget> TForm1::SelectedTreeTable() const
{
    const TTreeNode* Node = TreeView1->Selected();
    const TDBTreeItem* Item = ItemOf(Node);
    const TDBTreeItem* Database = Item && Item->Kind == ikTable ? ItemOf(Node->Parent()) : nullptr;
    if (!Database)
        return std::nullopt;
    return TTableTarget{Database->Name, Item->Name, FDetails->NodeKind(*Node) == TTableKind::View};
}

// A database's tables are all in: their details may be asked for. A fields
// group's columns are: the keys of their table may be.
void TForm1::Filled(TTreeNode& Node, TDBTreeItem& Item)
{
    if (Item.Kind == ikDatabase)
        return FDetails->TablesFilled(Node);
    const TDBTreeItem* Table = Item.Kind == ikGroup && Item.Name == "fields" ? ItemOf(Node.Parent()) : nullptr;
    const TDBTreeItem* Database = Table ? ItemOf(Node.Parent()->Parent()) : nullptr;
    if (Database)
        FDetails->ColumnsListed(Database->Name, Table->Name,
                                [this, &Node, Generation = FTreeGeneration] {
                                    if (Generation == FTreeGeneration)
                                        TreeView1->NodesChanged(&Node);
                                });
}

String TForm1::FieldHint(int Index) const
{
    if (Index < 0 || std::size_t(Index) >= FFieldHints.size())
        return {};
    const String References =
        FDetails ? FDetails->References(FFieldsDatabase, FFieldsTable, ListBox3->Items().Get(Index)) : String();
    return References.empty() ? FFieldHints[std::size_t(Index)]
                              : FFieldHints[std::size_t(Index)] + ", references " + References;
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

// A table's hint is its details; a column's names the column it references.
String TForm1::NodeHint(const TTreeNode& Node) const
{
    const TDBTreeItem* Item = ItemOf(&Node);
    if (!Item || !FDetails)
        return FTree.Hint(Node);
    if (Item->Kind == ikTable)
        return FDetails->NodeHint(Node);
    const TTreeNode* Group = Item->Kind == ikColumn ? Node.Parent() : nullptr;
    const TDBTreeItem* Table = Group ? ItemOf(Group->Parent()) : nullptr;
    const TDBTreeItem* Database = Table ? ItemOf(Group->Parent()->Parent()) : nullptr;
    const String References = Database ? FDetails->References(Database->Name, Table->Name, Item->Name) : String();
    return References.empty() ? FTree.Hint(Node) : FTree.Hint(Node) + ", references " + References;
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
    if (ListBox2) {
        ListBox2->SetItemHint(nullptr);
        ListBox2->SetItemData(nullptr);
    }
    if (TreeView1) {
        TreeView1->SetNodeHint(nullptr);
        TreeView1->SetNodeData(nullptr);
    }
    FDefinitions.reset();
    FReveal.reset();
    FDetails.reset();
}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    FTree.RestartNumbering();
}

// "list database": appends every database to ListBox1, which only grows.
void TForm1::Button1Click(TObject* /*Sender*/)
{
    ListDatabases(nullptr);
}

void TForm1::ListDatabases(std::function<void()> Listed)
{
    if (!FLogin->ReadyToRequest())
        return;
    FLogin->Request(TListingRequest::Databases(), [this, Listed = std::move(Listed)](TListingResult& Result) {
        if (Result.Outcome != TRequestOutcome::Listed)
            return;
        ListBox1->Items().AddStrings(std::move(Result.Names));
        if (Listed)
            Listed();
    });
}

void TForm1::StartWith(std::function<void(TLoginDetails&)> Prefill, bool AskNow, String Database)
{
    FLogin->PrefillNextLogin(std::move(Prefill));
    if (!AskNow)
        return;
    QTimer::singleShot(0, Widget(), [this, Database = std::move(Database)] {
        ListDatabases([this, Database] { ShowDatabase(Database); });
    });
}

// Selects Database in ListBox1 and lists its tables, as a person would.
void TForm1::ShowDatabase(const String& Database)
{
    if (Database.empty())
        return;
    const TStrings& Names = ListBox1->Items();
    for (int I = 0; I < Names.Count(); ++I) {
        if (Names.Get(I) == Database) {
            ListBox1->SetItemIndex(I);
            Button2Click(nullptr);
            return;
        }
    }
}

// "list tables": the tables of the database selected in ListBox1. The list
// changes once they have arrived: a failure empties it, a cancel leaves it.
void TForm1::Button2Click(TObject* /*Sender*/)
{
    String Database;
    if (!SelectedText(*ListBox1, Database))
        return;
    FLogin->Request(TListingRequest::Tables(Database), [this, Database](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Cancelled)
            return;
        ListBox2->Clear();
        FDetails->TablesCleared();
        const bool Listed = Result.Outcome == TRequestOutcome::Listed;
        ListBox2->Items().AddStrings(std::move(Result.Names));
        FTablesDatabase = Database;
        if (Listed)
            FDetails->TablesListed(Database); // once the names are in
    });
}

// "list fields": the columns of the table selected in ListBox2, in the
// database selected in ListBox1 at the press.
void TForm1::Button3Click(TObject* /*Sender*/)
{
    String Database, Table;
    if (!SelectedText(*ListBox1, Database) || !SelectedText(*ListBox2, Table))
        return;
    FLogin->Request(TListingRequest::Columns(Database, Table), [this, Database, Table](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Cancelled)
            return;
        ListBox3->Clear();
        FFieldHints = HintsOf(Result.Names, Result.Columns);
        FFieldsDatabase = Database;
        FFieldsTable = Table;
        const bool Listed = Result.Outcome == TRequestOutcome::Listed;
        ListBox3->Items().AddStrings(std::move(Result.Names));
        if (Listed)
            FDetails->ColumnsListed(Database, Table, [this] { ListBox3->ItemsChanged(); });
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
    if (FDetails)
        FDetails->TreeCleared();
    FTree.Clear();
}
