#include "app/Unit1.h"

#include "platform/controls/BusyCursor.h"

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
}

TForm1::~TForm1()
{
    // The nodes go before the items they point to.
    ClearTree();
}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    FItemCount = 0;
}

bool TForm1::ConnectIfNeeded()
{
    if (!MySQLConnection1->Connected()) {
        TMySQLDirectConnect& Direct = *MySQLConnection1->ServerOption()->DirectConnection();
        TLoginDetails Login{.Host = Direct.Host, .Port = Direct.Port, .User = Direct.UserName,
                            .Password = {}, .LastAttemptFailed = FLastAttemptFailed,
                            .Encryption = Direct.Encryption, .CaFile = Direct.SslCA,
                            .CertFile = Direct.SslCert, .KeyFile = Direct.SslKey,
                            .FailureReason = FLastAttemptFailed ? MySQLConnection1->ConnectError() : String()};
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
    TBusyCursor Busy;
    MySQLConnection1->ListColumns(Database, Table, &ListBox3->Items());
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
    const TDBTreeItemKind Kind = ListChildren(*Node, *Item, Names);
    AddNodes(Node, Names, Kind, ParentId);
    Item->Loaded = true;
}

// Lists the children of Node into Names and returns their kind; Names stays
// empty where a kind has no children.
TDBTreeItemKind TForm1::ListChildren(TTreeNode& Node, const TDBTreeItem& Item, TStringList& Names)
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
            MySQLConnection1->ListColumns(Database->Name, Table->Name, &Names);
            return ikColumn;
        }
        if (Item.Name == "index") {
            MySQLConnection1->ListIndexes(Database->Name, Table->Name, &Names);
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

void TForm1::AddNodes(TTreeNode* Parent, const TStringList& Names, TDBTreeItemKind Kind, std::int32_t ParentId)
{
    const bool HasChildren = Kind != ikColumn && Kind != ikIndex;
    TTreeNodes& Nodes = TreeView1->Items();
    Nodes.BeginUpdate();
    for (const String& Name : Names.Items()) {
        // Wraps like the 32-bit counter it is, never overflows.
        FItemCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FItemCount) + 1);
        FItems.push_back(TDBTreeItem{Kind, Name, ParentId, FItemCount, false});
        TDBTreeItem& Item = FItems.back();
        // The node shows the item's Name, which lives as long as the node.
        TTreeNode* Node = Nodes.AddChildObjectSharingText(Parent, Item.Name, &Item);
        if (HasChildren)
            Node->SetHasChildren(true);
    }
    Nodes.EndUpdate();
}

void TForm1::ClearTree()
{
    if (TreeView1)
        TreeView1->Items().Clear();
    FItems.clear();
}
