// The main window: three list browsers and a schema tree over one
// connection.
#pragma once

#include "app/LoginDialog.h"
#include "app/LoginPolicy.h"
#include "app/TreeWalk.h"
#include "app/TreeFill.h"
#include "app/WindowRequests.h"
#include "connection/MySQLConnection.h"
#include "platform/controls/Button.h"
#include "platform/controls/Form.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <QPointer>
#include <unordered_map>
#include <vector>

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
    // window unless replaced (tests need no dialog).
    TLoginPrompt LoginPrompt = [this](TLoginDetails& Details) { return ShowLoginDialog(Widget(), Details); };
    // What the next login prompt is given: the connection's settings, an
    // empty password, and whether and why the last attempt failed.
    TLoginDetails NextLoginDetails() const { return FLogin->NextLoginDetails(); }

    std::int32_t ItemCount() const { return FTree.ItemCount(); }

    // The requests that the buttons and the tree send, and the status line.
    TWindowRequests& Requests() { return *FRequests; }
    // True while a request is under way or waits for the login dialog, or
    // its names are still going into the tree.
    bool Busy() const { return FRequests->Busy() || FLogin->Waiting() || FTree.Busy(); }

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
    // Opens and selects tree nodes by name as they arrive.
    TTreeWalk& TreeWalk() { return FWalk; }

private:
    void ClearTree();
    std::optional<TDBTreeItemKind> ChildrenRequest(const TTreeNode& Node, const TDBTreeItem& Item,
                                                   TListingRequest& Request) const;
    void ChildrenArrived(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, TListingResult& Result);
    void AddCopyActionsToViews();
    String NodeHint(const TTreeNode& Node) const;
    // FindAndRefresh.cpp
    void AddFindAndRefresh();
    std::optional<String> SelectedDatabase() const;
    void RefreshList(TListBox& List);
    void RefreshTree();
    void WhenIdle(std::function<void()> Then);

    // Counts the trees that Build Tree has made, so that a request for a node
    // of an earlier tree finds its node gone.
    unsigned FTreeGeneration = 0;
    std::unique_ptr<TWindowRequests> FRequests;
    // When to ask for a login; sends the requests through FRequests.
    std::unique_ptr<TLoginPolicy> FLogin;
    // The tree's nodes and items, and the names still going in.
    TTreeFill FTree{TreeView1};
    // The hint of each item of ListBox3, by index.
    std::vector<String> FFieldHints;
    QPointer<TFindWindow> FFind; // owned by the window's widget
    TTreeWalk FWalk{*this};
    // What waits for the window's requests to end, and the look for it.
    std::vector<std::function<void()>> FWhenIdle;
    QTimer FIdlePoll;
};

extern TForm1* Form1;

// The window's stored description, as built into the program.
extern const char* const Form1Description;
