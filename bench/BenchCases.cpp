/*
 * Holds the benchmark's table of timed listings, the functions they run and the statements they
 * are measured against. A case's Prepare, which is not timed, puts a string list, list box or tree
 * into its starting state; its Run then does the listing and returns a count that the reports
 * compare with the raw loop's rows. Window cases call the button's handler, wait for the requests
 * and paint, so the time covers the listing up to the drawn result. TBenchContext carries what the
 * two steps share, such as the windows, the string list and the tree node to open. A case finds
 * its reference by name, so the texts in the tables must agree.
 */
#include "bench/BenchCases.h"

#include "bench/BenchWindow.h"
#include "connection/RequestRunner.h"
#include "platform/controls/TreeItemView.h"
#include "tests/app/WindowTestSupport.h"

#include <QAbstractItemView>
#include <stdexcept>

namespace {

const String kTables = "catalogue_tables"; // 100,000 tables
const String kMore = "catalogue_more";     // 200,000 tables
const String kShapes = "catalogue_shapes"; // the wide and the indexed table
const String kMillion = "catalogue_million"; // 1,000,000 tables, in a large catalogue
const String kDetails = "catalogue_details"; // 100,000 InnoDB tables, for their status

String ClientLibraryDir()
{
    const String File = BENCH_CLIENT_LIBRARY;
    // Split at the last slash: "/usr/lib/libx.so" gives "/usr/lib" here and "libx.so" in
    // ClientLibraryName, since the component takes the two apart.
    return File.substr(0, File.rfind('/'));
}

String ClientLibraryName()
{
    const String File = BENCH_CLIENT_LIBRARY;
    // The + 1 leaves the slash itself out of the name.
    return File.substr(File.rfind('/') + 1);
}

// Logs in; with a CaFile, encrypted with Mode (Verify server: against it).
void Connect(TMySQLConnection& Connection, unsigned Port, const String& CaFile = {},
             TMySQLEncryption Mode = meVerifyServer)
{
    // The settings must all be in place before Connect() below, which logs in with them.
    Connection.LibraryPath = ClientLibraryDir();
    TMySQLDirectConnect& Direct = *Connection.ServerOption()->DirectConnection();
    Direct.LibraryName = ClientLibraryName();
    Direct.Port = Port;
    // Without a CaFile, Mode is ignored and the connection keeps the encryption settings it was
    // made with.
    if (!CaFile.empty()) {
        Direct.Encryption = Mode;
        Direct.SslCA = CaFile;
    }
    // A failed login ends the run here; otherwise a window with no session would be timed.
    if (!Connection.Connect())
        throw std::runtime_error("the connection component cannot log in: " + Connection.ConnectError());
}

// --- the component into a string list --------------------------------------

void ClearNames(TBenchContext& C)
{
    // The string list cases return the list's count, so names from the run before must not be left
    // in it.
    C.Names.Clear();
}

int ListDatabases(TBenchContext& C)
{
    C.Connection.ListDatabases(&C.Names);
    return C.Names.Count();
}

int ListTables(TBenchContext& C)
{
    C.Connection.ListTables(kTables, &C.Names);
    return C.Names.Count();
}

int ListMoreTables(TBenchContext& C)
{
    C.Connection.ListTables(kMore, &C.Names);
    return C.Names.Count();
}

int ListMillionTables(TBenchContext& C)
{
    C.Connection.ListTables(kMillion, &C.Names);
    return C.Names.Count();
}

// The table must be the one that the "columns" reference names, or the two counts would differ.
// The same holds for "indexed" below and the "indexes" reference.
int ListColumns(TBenchContext& C)
{
    C.Connection.ListColumns(kShapes, "wide", &C.Names);
    return C.Names.Count();
}

int ListIndexes(TBenchContext& C)
{
    C.Connection.ListIndexes(kShapes, "indexed", &C.Names);
    return C.Names.Count();
}

// --- the three list boxes ------------------------------------------------------

int Painted(TListBox& List)
{
    // Painting is part of the timed step; the count is taken from the items, not from the rows
    // that fit in the view.
    PaintNow(*List.View());
    return List.Items().Count();
}

void EmptyDatabaseListOf(TForm1& Window)
{
    Window.ListBox1->Clear();
    // Painted while still untimed, so that drawing the emptied list does not fall into the run
    // that follows.
    PaintNow(*Window.ListBox1->View());
}

int ClickListDatabaseOf(TForm1& Window)
{
    Window.Button1Click(Window.Button1);
    // The handler returns before the names are there; they come with the request, so the list can
    // be counted only after this wait.
    AwaitRequests(Window);
    return Painted(*Window.ListBox1);
}

// Prepare and Run are plain function pointers that take only the context, so each window needs
// small functions of its own around the shared ones.
void EmptyDatabaseList(TBenchContext& C)
{
    EmptyDatabaseListOf(*C.Window);
}

int ClickListDatabase(TBenchContext& C)
{
    return ClickListDatabaseOf(*C.Window);
}

void EmptyEncryptedDatabaseList(TBenchContext& C)
{
    EmptyDatabaseListOf(*C.EncryptedWindow);
}

int ClickEncryptedListDatabase(TBenchContext& C)
{
    return ClickListDatabaseOf(*C.EncryptedWindow);
}

void EmptyRelayedDatabaseList(TBenchContext& C)
{
    EmptyDatabaseListOf(*C.RelayedWindow);
}

int ClickRelayedListDatabase(TBenchContext& C)
{
    return ClickListDatabaseOf(*C.RelayedWindow);
}

void EmptyTunnelDatabaseList(TBenchContext& C)
{
    EmptyDatabaseListOf(*C.TunnelWindow);
}

int ClickTunnelListDatabase(TBenchContext& C)
{
    return ClickListDatabaseOf(*C.TunnelWindow);
}

// Lists Window's databases unless it has them, selects Database and empties
// the tables list, painted, for a "list tables" to come.
void SelectDatabaseOf(TForm1& Window, const String& Database)
{
    // Only the first run has to list the databases; later ones find them still there and just
    // select again.
    if (Window.ListBox1->Items().Count() == 0) {
        Window.Button1Click(Window.Button1);
        AwaitRequests(Window);
    }
    // The selection tells the coming "list tables" which database to list; a missing database
    // throws here.
    SelectItem(*Window.ListBox1, Database);
    Window.ListBox2->Clear();
    PaintNow(*Window.ListBox2->View());
}

void SelectTunnelTables(TBenchContext& C)
{
    SelectDatabaseOf(*C.TunnelWindow, kTables);
}

int ClickTunnelListTables(TBenchContext& C)
{
    C.TunnelWindow->Button2Click(C.TunnelWindow->Button2);
    AwaitRequests(*C.TunnelWindow);
    return Painted(*C.TunnelWindow->ListBox2);
}

void SelectDatabase(TBenchContext& C, const String& Database)
{
    SelectDatabaseOf(*C.Window, Database);
}

void SelectTables(TBenchContext& C)
{
    SelectDatabase(C, kTables);
}

void SelectMore(TBenchContext& C)
{
    SelectDatabase(C, kMore);
}

void SelectMillion(TBenchContext& C)
{
    SelectDatabase(C, kMillion);
}

int ClickListTables(TBenchContext& C)
{
    C.Window->Button2Click(C.Window->Button2);
    AwaitRequests(*C.Window);
    return Painted(*C.Window->ListBox2);
}

void SelectWide(TBenchContext& C)
{
    // This leaves the tables list empty, so the tables are listed again before "wide" can be
    // selected. None of it is timed.
    SelectDatabase(C, kShapes);
    C.Window->Button2Click(C.Window->Button2);
    AwaitRequests(*C.Window);
    SelectItem(*C.Window->ListBox2, "wide");
    C.Window->ListBox3->Clear();
    PaintNow(*C.Window->ListBox3->View());
}

int ClickListFields(TBenchContext& C)
{
    C.Window->Button3Click(C.Window->Button3);
    AwaitRequests(*C.Window);
    return Painted(*C.Window->ListBox3);
}

// --- the schema tree -----------------------------------------------------------

TTreeItemView& TreeView(TBenchContext& C)
{
    return *C.Window->TreeView1->View();
}

void EmptyTree(TBenchContext& C)
{
    // Building the tree is timed from an empty, painted tree, so clearing the old nodes is not
    // part of the figure.
    C.Window->TreeView1->Items().Clear();
    PaintNow(TreeView(C));
}

int ClickBuildTree(TBenchContext& C)
{
    C.Window->Button4Click(C.Window->Button4);
    AwaitRequests(*C.Window);
    PaintNow(TreeView(C));
    // The top-level nodes are the databases, which is why the reference of this case is
    // "databases".
    return C.Window->TreeView1->Items().TopLevelCount();
}

// A fresh tree with Path opened down to the node that the case opens.
void OpenDownTo(TBenchContext& C, std::initializer_list<String> Path)
{
    // The tree is built anew each time, because a node opened by the run before would leave
    // ExpandTarget nothing to fetch.
    C.Window->Button4Click(C.Window->Button4);
    AwaitRequests(*C.Window);
    TTreeNode* Node = nullptr;
    for (const String& Name : Path) {
        // Opens the parent before looking for its child. With {kShapes, "wide", "fields"} the
        // first pass finds the database, the second opens it and finds "wide", the third opens
        // "wide" and finds "fields". The last node stays closed, as opening it is what
        // ExpandTarget times.
        if (Node) {
            Node->Expand();
            AwaitRequests(*C.Window);
        }
        Node = &ChildNode(*C.Window->TreeView1, Node, Name);
    }
    C.Target = Node;
    PaintNow(TreeView(C));
}

void ReachTables(TBenchContext& C)
{
    OpenDownTo(C, {kTables});
}

void ReachMore(TBenchContext& C)
{
    OpenDownTo(C, {kMore});
}

void ReachMillion(TBenchContext& C)
{
    OpenDownTo(C, {kMillion});
}

void ReachFields(TBenchContext& C)
{
    OpenDownTo(C, {kShapes, "wide", "fields"});
}

void ReachIndex(TBenchContext& C)
{
    OpenDownTo(C, {kShapes, "indexed", "index"});
}

int ExpandTarget(TBenchContext& C)
{
    // Needs a Reach function to have run just before: it sets Target to a node of the present
    // tree.
    C.Target->Expand();
    AwaitRequests(*C.Window);
    PaintNow(TreeView(C));
    return C.Target->Count();
}

// --- "Table details" ---------------------------------------------------------------

double BytesPerTable = 0;

// The details' one statement and reading into what the window keeps, on
// the request thread as the window has it done.
int ListDetails(TBenchContext& C)
{
    int Count = 0;
    // Count is captured by reference and returned right after, so this relies on Call having run
    // the function by the time it returns.
    C.Connection.Requests().Call([&Count](TSession& Session) {
        TListingResult Result;
        Session.List(TListingRequest::TableStatus(kDetails), Result);
        Count = static_cast<int>(Result.Status.Count());
    });
    return Count;
}

void SelectTablesWithDetails(TBenchContext& C)
{
    // The names-first case ends while details may still be on their way; without this wait they
    // would run into the next timed run.
    AwaitRequests(*C.DetailsWindow); // the details of the last run
    SelectDatabaseOf(*C.DetailsWindow, kDetails);
}

// Until the names are shown; their details are asked for after them.
int ClickListTablesNamesFirst(TBenchContext& C)
{
    TForm1& Window = *C.DetailsWindow;
    Window.Button2Click(Window.Button2);
    // Ends only once the list has an item, so kDetails must hold at least one table, and Prepare
    // must have emptied the list or old names could end the wait at once.
    while (Window.ListBox2->Items().Count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return Painted(*Window.ListBox2);
}

// Until the details are shown as well; counts the tables that show them, so
// that details which never came count wrong against the statement's rows.
int ClickListTablesWithDetails(TBenchContext& C)
{
    TForm1& Window = *C.DetailsWindow;
    Window.Button2Click(Window.Button2);
    AwaitRequests(Window);
    const int Count = Painted(*Window.ListBox2);
    // 2,000,000 bytes kept for 100,000 tables give 20; an empty list gives 0 instead of a division
    // by zero. Each run overwrites the figure.
    BytesPerTable = Count > 0 ? static_cast<double>(Window.Details().KeptBytes()) / Count : 0;
    int WithDetails = 0;
    for (int I = 0; I < Count; ++I)
        WithDetails += Window.Details().ListStatus(I) ? 1 : 0;
    return WithDetails;
}

} // namespace

// Only the case that waits for the details sets this, and only in its own process: first runs
// happen in child processes and do not reach it. At 0 the report leaves its section out.
double DetailsBytesPerTable()
{
    return BytesPerTable;
}

TBenchContext::TBenchContext(unsigned Port, const String& CaFile)
    : Raw(BENCH_CLIENT_LIBRARY, Port), EncryptedRaw(BENCH_CLIENT_LIBRARY, Port, CaFile),
      Window(NewShownWindow(Port)), EncryptedWindow(NewShownWindow(Port)), RelayedWindow(NewShownWindow(Port)),
      DetailsWindow(NewShownWindow(Port))
{
    // Switched on before the login, so the window's first "list tables" already asks for details.
    DetailsWindow->Details().SetOn(true, false);
    Connect(Connection, Port);
    Connect(*Window->MySQLConnection1, Port);
    Connect(*EncryptedWindow->MySQLConnection1, Port, CaFile);
    // Same authority file as the encrypted window, but with meRequired in place of the default
    // meVerifyServer.
    Connect(*RelayedWindow->MySQLConnection1, Port, CaFile, meRequired);
    Connect(*DetailsWindow->MySQLConnection1, Port);
    // The window logs in through the tunnel, and the raw client goes
    // through that very tunnel's socket.
    TunnelWindow = NewShownWindow(Port);
    TMySQLConnection& Tunnelled = *TunnelWindow->MySQLConnection1;
    Tunnelled.ServerOption()->DirectConnection()->SshHost = SshSetup.SshHost();
    Tunnelled.ServerOption()->DirectConnection()->SshKeyFile = Ssh.KeyFile();
    Connect(Tunnelled, Port);
    String TunnelSocket;
    // The socket is asked for after the login, which opens the tunnel, and on the request thread,
    // where the session is used.
    Tunnelled.Requests().Call([&](TSession& Session) { TunnelSocket = Session.TunnelSocket(); });
    // Port 0, as this client connects by the socket. It depends on the tunnel of TunnelWindow;
    // being the last member declared, it is destroyed before that window.
    TunnelRaw = std::make_unique<TRawClient>(BENCH_CLIENT_LIBRARY, 0, String(), TunnelSocket);
}

const std::vector<TReference>& References()
{
    // Column counts from 0: the names come first in these rows except for SHOW INDEX, whose key
    // name is the third column, hence 2.
    static const std::vector<TReference> List = {
        {"databases", "SHOW DATABASES;", 0, false, false},
        {"databases, encrypted", "SHOW DATABASES;", 0, false, true},
        {"databases, through SSH", "SHOW DATABASES;", 0, false, false, true},
        {"tables, through SSH", ShowTablesStatement(kTables), 0, false, false, true},
        {"tables", ShowTablesStatement(kTables), 0, false, false},
        {"tables-200k", ShowTablesStatement(kMore), 0, false, false},
        {"tables-1M", ShowTablesStatement(kMillion), 0, true, false},
        {"columns", ShowColumnsStatement(kShapes, "wide"), 0, false, false},
        {"indexes", ShowIndexStatement(kShapes, "indexed"), 2, false, false},
        {"tables, InnoDB", ShowTablesStatement(kDetails), 0, false, false},
        {"table details", TableStatusStatement(kDetails), 0, false, false},
    };
    return List;
}

const std::vector<TBenchCase>& Cases()
{
    // Built once and never changed, so the benchmarks can keep references to its cases. Names must
    // be unique, as results and --first= go by them. For "list tables", a loop of 100 ms allows
    // 130 ms warm and 150 ms on a first run. Where a ratio and SmallResult are both set, both must
    // hold: a loop of 2 ms allows 2.2 ms, not 7.
    static const std::vector<TBenchCase> List = {
        {"string list: databases", "databases", 1.1, 0, true, ClearNames, ListDatabases},
        {"list database", "databases", 0, 0, true, EmptyDatabaseList, ClickListDatabase},
        {"list database, encrypted", "databases, encrypted", 0, 0, true, EmptyEncryptedDatabaseList,
         ClickEncryptedListDatabase},
        {"list database, Required (relayed)", "databases, encrypted", 0, 0, true, EmptyRelayedDatabaseList,
         ClickRelayedListDatabase},
        {"list database, through SSH", "databases, through SSH", 0, 0, true, EmptyTunnelDatabaseList,
         ClickTunnelListDatabase},
        {"Build Tree", "databases", 0, 0, true, EmptyTree, ClickBuildTree},
        // Processor time: into a string list or a list box the program should
        // spend little more than the loop (1.3x); the tree also makes a node
        // and an item of each name (2x).
        {"string list: tables", "tables", 1.1, 0, false, ClearNames, ListTables, 1.3},
        {"list tables", "tables", 1.3, 1.5, false, SelectTables, ClickListTables, 1.3},
        {"list tables, through SSH", "tables, through SSH", 1.3, 0, false, SelectTunnelTables, ClickTunnelListTables},
        {"expand database", "tables", 1.5, 1.5, false, ReachTables, ExpandTarget, 2.0},
        {"string list: 200k tables", "tables-200k", 1.1, 0, false, ClearNames, ListMoreTables},
        {"list tables 200k", "tables-200k", 0, 0, false, SelectMore, ClickListTables},
        {"expand database 200k", "tables-200k", 0, 0, false, ReachMore, ExpandTarget},
        {"string list: 1M tables", "tables-1M", 0, 0, false, ClearNames, ListMillionTables, 1.3},
        {"list tables 1M", "tables-1M", 1.2, 1.5, false, SelectMillion, ClickListTables, 1.3},
        {"expand database 1M", "tables-1M", 1.3, 1.5, false, ReachMillion, ExpandTarget, 2.0},
        {"string list: columns", "columns", 1.1, 0, true, ClearNames, ListColumns},
        {"list fields", "columns", 0, 0, true, SelectWide, ClickListFields},
        {"expand fields", "columns", 0, 0, true, ReachFields, ExpandTarget},
        {"string list: indexes", "indexes", 1.1, 0, true, ClearNames, ListIndexes},
        {"expand index", "indexes", 0, 0, true, ReachIndex, ExpandTarget},
        {"component: table details", "table details", 1.3, 0, false, ClearNames, ListDetails},
        {"list tables, details on: names", "tables, InnoDB", 1.3, 0, false, SelectTablesWithDetails,
         ClickListTablesNamesFirst},
        {"list tables, details on: all", "table details", 0, 0, false, SelectTablesWithDetails,
         ClickListTablesWithDetails},
    };
    return List;
}

const std::vector<std::pair<const char*, const char*>>& EncryptedTwins()
{
    // Both names must match cases exactly; the report silently skips a pair it has no figures for.
    static const std::vector<std::pair<const char*, const char*>> List = {
        {"list database, encrypted", "list database"},
        {"list database, Required (relayed)", "list database"},
    };
    return List;
}

const TReference& ReferenceOf(const TBenchCase& Case)
{
    // Converting to String makes this compare the text; two const char* would be compared by
    // address.
    for (const TReference& R : References())
        if (String(R.Name) == Case.Reference)
            return R;
    throw std::runtime_error(String("no reference ") + Case.Reference);
}

bool Runs(const TBenchCase& Case, bool HasMillion)
{
    // Only "tables-1M" is marked Million, so the three cases that refer to it are left out without
    // the large database.
    return HasMillion || !ReferenceOf(Case).Million;
}

bool IsDetailsCase(const TBenchCase& Case)
{
    // Told by the Run function, not the name: a new details case must be added here, or ordinary
    // full runs would time it and --details would not.
    return Case.Run == ListDetails || Case.Run == ClickListTablesNamesFirst || Case.Run == ClickListTablesWithDetails;
}

const TBenchCase& FindCase(const std::string& Name)
{
    // A child process finds its case here from the --first= text, so the match is exact, spaces
    // and commas included.
    for (const TBenchCase& Case : Cases())
        if (Name == Case.Name)
            return Case;
    throw std::runtime_error("no case " + Name);
}
