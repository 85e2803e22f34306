#include "app/Unit1.h"

#include "app/CopyActions.h"
#include "connection/NameDetails.h"
#include "platform/controls/BusyCursor.h"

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
std::vector<String> HintsOf(const TStrings& Names, const std::vector<TDetails>& Details)
{
    std::vector<String> Hints;
    if (Details.size() != std::size_t(Names.Count()))
        return Hints;
    Hints.reserve(Details.size());
    for (std::size_t I = 0; I < Details.size(); ++I)
        Hints.push_back(HintOf(Names.Get(int(I)), Details[I]));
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
            .FailureReason = FLastAttemptFailed ? MySQLConnection1->ConnectError() : String()};
}

bool TForm1::ConnectIfNeeded()
{
    if (!MySQLConnection1->Connected()) {
        TMySQLDirectConnect& Direct = *MySQLConnection1->ServerOption()->DirectConnection();
        TLoginDetails Login = NextLoginDetails();
        if (!LoginPrompt || !LoginPrompt(Login))
            return false;
        Direct.Host = std::move(Login.Host);
        Direct.Port = Login.Port;
        Direct.UserName = std::move(Login.User);
        Direct.UserPassword = std::move(Login.Password);
        Direct.Encryption = Login.Encryption;
        Direct.SslCA = std::move(Login.CaFile);
        Direct.SslCert = std::move(Login.CertFile);
        Direct.SslKey = std::move(Login.KeyFile);
        TBusyCursor Busy;
        MySQLConnection1->Connect();
        FLastAttemptFailed = !MySQLConnection1->Connected();
    }
    return MySQLConnection1->Connected();
}

// "list database": appends every database to ListBox1, which only grows.
void TForm1::Button1Click(TObject* /*Sender*/)
{
    if (!ConnectIfNeeded())
        return;
    TBusyCursor Busy;
    MySQLConnection1->ListDatabases(&ListBox1->Items());
}

// "list tables": the tables of the database selected in ListBox1.
void TForm1::Button2Click(TObject* /*Sender*/)
{
    String Database;
    if (!SelectedText(*ListBox1, Database))
        return;
    ListBox2->Clear();
    TBusyCursor Busy;
    MySQLConnection1->ListTables(Database, &ListBox2->Items());
}

// "list fields": the columns of the table selected in ListBox2, in the
// database selected in ListBox1 at this moment.
void TForm1::Button3Click(TObject* /*Sender*/)
{
    String Database, Table;
    if (!SelectedText(*ListBox1, Database) || !SelectedText(*ListBox2, Table))
        return;
    ListBox3->Clear();
    FFieldHints.clear();
    TBusyCursor Busy;
    std::vector<TColumnDetails> Details;
    MySQLConnection1->ListColumns(Database, Table, &ListBox3->Items(), &Details);
    FFieldHints = HintsOf(ListBox3->Items(), Details);
}

// "Build Tree": a fresh top level of databases; lower levels come on
// expansion.
void TForm1::Button4Click(TObject* /*Sender*/)
{
    ClearTree();
    if (!ConnectIfNeeded())
        return;
    TStringList Names;
    {
        TBusyCursor Busy;
        MySQLConnection1->ListDatabases(&Names);
    }
    AddNodes(nullptr, Names, ikDatabase, 0);
}

// Fetches a node's children on its first expansion only; every later
// expansion opens it with what it has.
void TForm1::TreeView1Expanding(TObject* /*Sender*/, TTreeNode* Node, bool& /*AllowExpansion*/)
{
    auto* Item = static_cast<TDBTreeItem*>(Node ? Node->Data() : nullptr);
    if (!Item || Item->Loaded)
        return;
    const std::int32_t ParentId = Item->Id;
    TStringList Names;
    std::vector<String> Hints;
    const TDBTreeItemKind Kind = ListChildren(*Node, *Item, Names, Hints);
    AddNodes(Node, Names, Kind, ParentId, Hints);
    Item->Loaded = true;
}

// Lists the children of Node into Names, with the hints of columns and
// indexes, and returns their kind; Names stays empty where a kind has no
// children.
TDBTreeItemKind TForm1::ListChildren(TTreeNode& Node, const TDBTreeItem& Item, TStringList& Names,
                                     std::vector<String>& Hints)
{
    TBusyCursor Busy;
    switch (Item.Kind) {
    case ikDatabase:
        MySQLConnection1->ListTables(Item.Name, &Names);
        return ikTable;
    case ikTable:
        Names.Add("fields");
        Names.Add("index");
        return ikGroup;
    case ikGroup: {
        const TDBTreeItem* Table = ItemOf(Node.Parent());
        const TDBTreeItem* Database = Table ? ItemOf(Node.Parent()->Parent()) : nullptr;
        if (!Database)
            break;
        if (Item.Name == "fields") {
            std::vector<TColumnDetails> Details;
            MySQLConnection1->ListColumns(Database->Name, Table->Name, &Names, &Details);
            Hints = HintsOf(Names, Details);
            return ikColumn;
        }
        if (Item.Name == "index") {
            std::vector<TIndexDetails> Details;
            MySQLConnection1->ListIndexes(Database->Name, Table->Name, &Names, &Details);
            Hints = HintsOf(Names, Details);
            return ikIndex;
        }
        break;
    }
    case ikColumn:
    case ikIndex:
        break;
    }
    return Item.Kind; // nothing was listed
}

void TForm1::AddNodes(TTreeNode* Parent, const TStringList& Names, TDBTreeItemKind Kind, std::int32_t ParentId,
                      const std::vector<String>& Hints)
{
    const bool HasChildren = Kind != ikColumn && Kind != ikIndex;
    TTreeNodes& Nodes = TreeView1->Items();
    Nodes.BeginUpdate();
    const bool Hinted = Hints.size() == Names.Items().size();
    for (std::size_t I = 0; I < Names.Items().size(); ++I) {
        const String& Name = Names.Items()[I];
        // Wraps like the 32-bit counter it is, never overflows.
        FItemCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FItemCount) + 1);
        FItems.push_back(TDBTreeItem{Kind, Name, ParentId, FItemCount, false});
        TDBTreeItem& Item = FItems.back();
        // The node shows the item's Name, which lives as long as the node.
        TTreeNode* Node = Nodes.AddChildObjectSharingText(Parent, Item.Name, &Item);
        if (HasChildren)
            Node->SetHasChildren(true);
        if (Hinted && !Hints[I].empty())
            FNodeHints.emplace(&Item, Hints[I]);
    }
    Nodes.EndUpdate();
}

void TForm1::ClearTree()
{
    if (TreeView1)
        TreeView1->Items().Clear();
    FNodeHints.clear();
    FItems.clear();
}
