#include "app/window/Unit1.h"

#include "app/details/DetailsDelegate.h"
#include "app/login/AskPass.h"
#include "app/window/CopyActions.h"
#include "connection/NameDetails.h"
#include "connection/SqlText.h"
#include "platform/controls/TreeItemView.h"

#include <QAbstractItemView>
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

std::optional<String> AsIdentifier(const std::optional<String>& Name)
{
    return Name ? std::optional(QuotedIdentifier(*Name)) : std::nullopt;
}

// The name of a database, table or column node qualified by its ancestors
// (`db`.`table`.`column`; groups are no part of it); an index node's name
// alone, as a statement names an index; none for a group.
std::optional<String> NodeIdentifier(const TTreeNode* Node)
{
    const std::optional<TTreePlace> Place = Node ? PlaceOf(*Node) : std::nullopt;
    if (!Place || Place->Kind == ikFieldsGroup || Place->Kind == ikIndexGroup)
        return std::nullopt;
    if (Place->Kind == ikIndex)
        return QuotedIdentifier(Place->Name);
    String Identifier = QuotedIdentifier(Place->Database);
    if (Place->Kind == ikDatabase)
        return Identifier;
    Identifier += '.';
    Identifier += QuotedIdentifier(Place->Table);
    if (Place->Kind == ikColumn) {
        Identifier += '.';
        Identifier += QuotedIdentifier(Place->Name);
    }
    return Identifier;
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
        *ClientArea(), *MySQLConnection1,
        std::vector<QWidget*>{Button1->Widget(), Button2->Widget(), Button3->Widget(), Button4->Widget()});
    FLogin = std::make_unique<TLoginPolicy>(*MySQLConnection1, *FRequests, LoginPrompt);
    FLogin->LoggedIn = [this] {
        FServers->LoggedIn();
        ShowLoggedInServer();
    };
    AddDetailsToViews();
    AddMenuBar();
    AddWindowLayout();
}

// "Fill the Window", in the View menu and the views' context menus. Made
// after the menu bar, whose height the window's stored size then holds.
void TForm1::AddWindowLayout()
{
    FLayout = std::make_unique<TWindowLayout>(*this, std::array{ListBox1, ListBox2, ListBox3},
                                              std::array{Button1, Button2, Button3}, *TreeView1, *Button4);
    for (TListBox* List : {ListBox1, ListBox2, ListBox3})
        List->View()->addAction(&FLayout->FillAction());
    TreeView1->View()->addAction(&FLayout->FillAction());
    FMenu->AddFill(FLayout->FillAction());
}

void TForm1::AddDetailsToViews()
{
    const TTableDetails::TSend Send = [this](TListingRequest Request, TWindowRequests::TFinished Done) {
        FLogin->Request(std::move(Request), std::move(Done));
    };
    FDetails = std::make_unique<TTableDetails>(*ListBox2, FTree, Send);
    FDefinitions = std::make_unique<TDefinitionActions>(*Widget(), *FDetails, FTree.Walk(), Send);
    ListBox2->SetItemData([this](int Index, int Role) { return FDetails->ListData(Index, Role); });
    ListBox2->SetItemHint([this](int Index) { return FDetails->ListHint(Index); });
    TreeView1->SetNodeData([this](const TTreeNode& Node, int Role) { return FDetails->NodeData(Node, Role); });
    TDetailsDelegate::Install(*ListBox2->View());
    TDetailsDelegate::Install(*TreeView1->View());
    FDefinitions->AddTo(*ListBox2->View(), [this] { return SelectedListTable(); });
    FDefinitions->AddTo(*TreeView1->View(), [this] { return SelectedTreeTable(); });
    FTree.Filled = [this](TTreeNode& Node, TDBTreeItem& Item) { Filled(Node, Item); };
    FTree.Walk().Build = [this] { Button4Click(nullptr); };
    FTree.Walk().Say = [this](const QString& Words) {
        if (FRequests) // not while the window goes
            FRequests->Status().ShowFinished(Words);
    };
}

std::optional<TTableTarget> TForm1::SelectedListTable() const
{
    String Table;
    if (!SelectedText(*ListBox2, Table))
        return std::nullopt;
    return TTableTarget{FDetails->ListDatabase(), Table,
                        FDetails->ListKind(ListBox2->ItemIndex()) == TTableKind::View};
}

std::optional<TTableTarget> TForm1::SelectedTreeTable() const
{
    const TTreeNode* Node = TreeView1->Selected();
    const std::optional<TTreePlace> Place = Node ? PlaceOf(*Node) : std::nullopt;
    if (!Place || Place->Kind != ikTable)
        return std::nullopt;
    return TTableTarget{Place->Database, Place->Table, FDetails->NodeKind(*Node) == TTableKind::View};
}

// A database's tables are all in: their details may be asked for. A fields
// group's columns are: the keys of their table may be.
void TForm1::Filled(TTreeNode& Node, TDBTreeItem& Item)
{
    if (Item.Kind == ikDatabase)
        return FDetails->TablesFilled(Node);
    const std::optional<TTreePlace> Place = Item.Kind == ikFieldsGroup ? PlaceOf(Node) : std::nullopt;
    if (Place)
        FDetails->ColumnsListed(Place->Database, Place->Table,
                                [this, &Node, Generation = FTree.Generation()] {
                                    if (Generation == FTree.Generation())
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
    FCopy = std::make_unique<TCopyActions>(*Widget());
    for (TListBox* List : {ListBox1, ListBox2, ListBox3}) {
        auto Name = [List]() -> std::optional<String> {
            String Text;
            return SelectedText(*List, Text) ? std::optional(Text) : std::nullopt;
        };
        FCopy->AddView(*List->View(), Name, [Name] { return AsIdentifier(Name()); });
    }
    TTreeView* Tree = TreeView1;
    FCopy->AddView(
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
    const std::optional<TTreePlace> Place = Item->Kind == ikColumn ? PlaceOf(Node) : std::nullopt;
    const String References = Place ? FDetails->References(Place->Database, Place->Table, Place->Name) : String();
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
    ListTables(nullptr);
}

void TForm1::ListTables(std::function<void()> Listed)
{
    String Database;
    if (!SelectedText(*ListBox1, Database))
        return;
    FLogin->Request(TListingRequest::Tables(Database), [this, Database, Listed = std::move(Listed)](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Cancelled)
            return;
        ListBox2->Clear();
        FDetails->TablesCleared(Database);
        const bool Found = Result.Outcome == TRequestOutcome::Listed;
        ListBox2->Items().AddStrings(std::move(Result.Names));
        if (Found)
            FDetails->TablesListed(Database); // once the names are in
        if (Found && Listed)
            Listed();
    });
}

// "list fields": the columns of the table selected in ListBox2, in the
// database selected in ListBox1 at the press.
void TForm1::Button3Click(TObject* /*Sender*/)
{
    ListFields(nullptr);
}

void TForm1::ListFields(std::function<void()> Listed)
{
    String Database, Table;
    if (!SelectedText(*ListBox1, Database) || !SelectedText(*ListBox2, Table))
        return;
    FLogin->Request(TListingRequest::Columns(Database, Table),
                    [this, Database, Table, Listed = std::move(Listed)](TListingResult& Result) {
        if (Result.Outcome == TRequestOutcome::Cancelled)
            return;
        ListBox3->Clear();
        FFieldHints = HintsOf(Result.Names, Result.Columns);
        FFieldsDatabase = Database;
        FFieldsTable = Table;
        const bool Found = Result.Outcome == TRequestOutcome::Listed;
        ListBox3->Items().AddStrings(std::move(Result.Names));
        if (Found)
            FDetails->ColumnsListed(Database, Table, [this] { ListBox3->ItemsChanged(); });
        if (Found && Listed)
            Listed();
    });
}

// "Build Tree": a fresh top level of databases; lower levels come on
// expansion. The old tree goes at once.
void TForm1::Button4Click(TObject* /*Sender*/)
{
    ClearTree();
    if (!FLogin->ReadyToRequest())
        return;
    FTree.Build();
}

// Fetches a node's children on its first expansion only (TSchemaTree).
void TForm1::TreeView1Expanding(TObject* /*Sender*/, TTreeNode* Node, bool& /*AllowExpansion*/)
{
    if (Node)
        FTree.Expanding(*Node);
}

void TForm1::ClearTree()
{
    if (FDetails)
        FDetails->TreeCleared();
    FTree.Clear();
}
