// The main window: three list browsers and a schema tree over one
// connection.
#pragma once

#include "app/details/DefinitionActions.h"
#include "app/login/LoginDialog.h"
#include "app/login/LoginPolicy.h"
#include "app/login/ServerChoice.h"
#include "app/requests/WindowRequests.h"
#include "app/tree/SchemaTree.h"
#include "app/window/CopyActions.h"
#include "app/window/MenuBar.h"
#include "app/window/WindowLayout.h"
#include "connection/MySQLConnection.h"
#include "platform/controls/Button.h"
#include "platform/controls/Form.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <QPointer>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class TFilterField;
class TFindWindow;
class TListBox;
struct TFoundRow;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;
    std::string_view ClassName() const override { return "TForm1"; }

    TMySQLConnection* MySQLConnection1 = nullptr;
    TListBox* ListBox1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TListBox* ListBox2 = nullptr;
    TListBox* ListBox3 = nullptr;
    TButton* Button3 = nullptr;
    TTreeView* TreeView1 = nullptr;
    TButton* Button4 = nullptr;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void TreeView1Expanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
    void FormCreate(TObject* Sender);

    // Asked for host, port, user and password before each attempt to
    // connect; false skips the attempt. Shows the login dialog over this
    // window, with the remembered servers, unless replaced (tests need no
    // dialog).
    TLoginPrompt LoginPrompt = [this](TLoginDetails& Details) {
        return ShowLoginDialog(Widget(), Details, FServers.get());
    };
    // What the next login prompt is given: the connection's settings, an
    // empty password, and whether and why the last attempt failed.
    TLoginDetails NextLoginDetails() const { return FLogin->NextLoginDetails(); }
    // How the run starts: Prefill changes what the login dialog shows as it
    // opens, until one is answered with OK (a Cancel loses nothing of it). With AskNow that dialog opens once the event loop runs;
    // after the login the databases are listed, and then Database, when it
    // is among them, is selected and its tables are listed.
    void StartWith(std::function<void(TLoginDetails&)> Prefill, bool AskNow, String Database);

    // The servers the login dialog offers and remembers, and the keyring.
    TServers& Servers() { return *FServers; }

    std::int32_t ItemCount() const { return FTree.ItemCount(); }

    // The requests that the buttons and the tree send, and the status line.
    TWindowRequests& Requests() { return *FRequests; }
    // True while a request is under way or waits for the login dialog, or
    // its names are still going into the tree, or the tree is walked to a
    // place.
    bool Busy() const { return FRequests->Busy() || FLogin->Waiting() || FTree.Busy() || FTree.Walk().Busy(); }

    // "Table details", "Show definition" and showing a table in the tree.
    TTableDetails& Details() { return *FDetails; }
    TDefinitionActions& Definitions() { return *FDefinitions; }
    // "Find in the catalogue" (Ctrl+Shift+F): opens the search window, made
    // when first asked for; null until then.
    void ShowFind();
    TFindWindow* FindWindow() const;
    // Opens a found table or column's nodes and selects it.
    void Reveal(const TFoundRow& Row);
    // "Refresh" (F5): lists again what the focused view shows, keeping the
    // selection, open nodes and an open filter where their names remain.
    void Refresh();
    void Refresh(TControl& View);
    // Opens and selects tree nodes by place as they arrive.
    TTreeWalk& TreeWalk() { return FTree.Walk(); }
    // "Fill the Window", and the layout it switches.
    QAction& FillAction() const { return FLayout->FillAction(); }
    TWindowLayout& Layout() const { return *FLayout; }

    // The menu bar (MenuActions.cpp) and the copy actions it shares with the
    // views' context menus.
    TMenuBar& Menu() const { return *FMenu; }
    TCopyActions& CopyActions() const { return *FCopy; }
    QAction& FindAction() const { return *FFindAction; }
    QAction& RefreshAction() const { return *FRefreshAction; }
    QAction& FilterAction() const { return *FFilterAction; }
    // "Connect to Another Server…": the login dialog, opened on the server
    // shown or on the remembered server Name; OK ends this session and logs
    // in to the other, Cancel or a failed login keeps this one.
    void ConnectToAnotherServer(const String& Name = {});
    // "New Window": the program again, started as Program with the server
    // shown named on its command line (never its password).
    void OpenNewWindow();
    QString Program;
    // The process "New Window" started last; 0 for none.
    qint64 NewWindowProcess() const { return FNewWindowProcess; }
    // "Forget This Server…": asks first (Confirm), then forgets the
    // remembered server shown and its keyring entry.
    void ForgetThisServer();
    std::function<bool(const QString& Question)> Confirm;
    // What the window shows: the remembered server's name, else
    // user@host:port; empty before the first login.
    const String& ServerShown() const { return FServerShown; }
    // Help's windows, made when first asked for.
    QWidget* ShowShortcuts();
    QWidget* ShowAbout();
    QString AboutText() const;

private:
    // Appends every database to ListBox1; Listed runs once they are in.
    void ListDatabases(std::function<void()> Listed);
    // The tables of the database selected in ListBox1, the fields of the
    // table selected in ListBox2; Listed runs once they are in.
    void ListTables(std::function<void()> Listed);
    void ListFields(std::function<void()> Listed);
    void ShowDatabase(const String& Database);
    void ClearTree();
    void AddCopyActionsToViews();
    void AddDetailsToViews();
    void AddWindowLayout();
    String NodeHint(const TTreeNode& Node) const;
    String FieldHint(int Index) const;
    void Filled(TTreeNode& Node, TDBTreeItem& Item);
    std::optional<TTableTarget> SelectedListTable() const;
    std::optional<TTableTarget> SelectedTreeTable() const;
    // FindAndRefresh.cpp
    void AddFindAndRefresh();
    std::optional<String> SelectedDatabase() const;
    void RefreshList(TListBox& List);
    void RefreshTree();
    TControl* TargetControl() const;
    TFilterField* TargetFilter() const;
    bool CanRefresh() const;
    // MenuActions.cpp
    void AddMenuBar();
    void FillRemembered(QMenu& Menu);
    void ShowLoggedInServer();
    void ClearForAnotherServer();

    // Nothing is read or asked until the first login dialog.
    std::unique_ptr<TServers> FServers = std::make_unique<TServers>();
    std::unique_ptr<TWindowRequests> FRequests;
    // When to ask for a login; sends the requests through FRequests.
    std::unique_ptr<TLoginPolicy> FLogin;
    // The schema tree: its nodes and items, their requests, the names still
    // going in, and the walk to a place.
    TSchemaTree FTree{TreeView1, [this](TListingRequest Request, TWindowRequests::TFinished Done) {
                          FLogin->Request(std::move(Request), std::move(Done));
                      }};
    // The hint of each item of ListBox3, by index, and the table they are of.
    std::vector<String> FFieldHints;
    String FFieldsDatabase, FFieldsTable;
    std::unique_ptr<TTableDetails> FDetails;
    std::unique_ptr<TDefinitionActions> FDefinitions;
    QPointer<TFindWindow> FFind; // owned by the window's widget
    std::unique_ptr<TWindowLayout> FLayout;
    std::unique_ptr<TCopyActions> FCopy;
    QAction* FFindAction = nullptr;
    QAction* FRefreshAction = nullptr;
    QAction* FFilterAction = nullptr;
    TMenuBar* FMenu = nullptr; // owned by the window's widget
    String FServerShown;
    String FServerName; // the remembered server shown; empty for none
    qint64 FNewWindowProcess = 0;
    QPointer<QWidget> FShortcuts, FAbout;
};

extern TForm1* Form1;

// The window's stored description, as built into the program.
extern const char* const Form1Description;
