// The main window: three list browsers and a schema tree over one
// connection.
#pragma once

#include "app/LoginDialog.h"
#include "app/WindowRequests.h"
#include "connection/MySQLConnection.h"
#include "platform/controls/Button.h"
#include "platform/controls/Form.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/SlicedWork.h"
#include "platform/controls/TreeView.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

enum TDBTreeItemKind : std::uint8_t { ikDatabase, ikTable, ikColumn, ikIndex, ikGroup };

// What a node of the schema tree stands for.
struct TDBTreeItem {
    TDBTreeItemKind Kind;
    String Name;              // as the server listed it, or the group's name
    std::int32_t ParentId;    // Id of the item whose expansion made this one
    std::int32_t Id;          // numbered by the window, from 1
    bool Loaded;              // its node's first expansion has been handled
};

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
    TLoginDetails NextLoginDetails() const;

    std::int32_t ItemCount() const { return FItemCount; }

    // The requests that the buttons and the tree send, and the status line.
    TWindowRequests& Requests() { return *FRequests; }
    // True while a request is under way, or its names are still going into
    // the tree.
    bool Busy() const { return FRequests->Busy() || !FFills.empty(); }

private:
    bool ReadyToRequest();
    bool PromptForLogin();
    void Request(TListingRequest Request, TWindowRequests::TFinished Done);
    void ClearTree();
    void AddNodes(TTreeNode* Parent, std::vector<String>&& Names, TDBTreeItemKind Kind, std::int32_t ParentId);
    void AddNode(TTreeNode* Parent, String&& Name, TDBTreeItemKind Kind, std::int32_t ParentId, const String& Hint);
    bool FillSlice(const TSliceTime& Time);
    std::optional<TDBTreeItemKind> ChildrenRequest(const TTreeNode& Node, const TDBTreeItem& Item,
                                                   TListingRequest& Request) const;
    void ChildrenArrived(TTreeNode& Node, TDBTreeItem& Item, TDBTreeItemKind Kind, TListingResult& Result);
    void AddCopyActionsToViews();
    String NodeHint(const TTreeNode& Node) const;

    std::int32_t FItemCount = 0;
    // A login of this run has succeeded: a lost session is reopened with
    // the same settings, without asking.
    bool FLoggedIn = false;
    // The last attempt to log in failed, and why.
    bool FLastAttemptFailed = false;
    String FLastFailure;
    // Counts the trees that Build Tree has made, so that a request for a node
    // of an earlier tree finds its node gone.
    unsigned FTreeGeneration = 0;
    std::unique_ptr<TWindowRequests> FRequests;
    // Names that have arrived for a node and go into the tree a slice at a
    // time, the first node's first.
    struct TFill {
        TTreeNode* Node;
        TDBTreeItem* Item;
        TDBTreeItemKind Kind;
        std::vector<String> Names;
        std::vector<String> Hints; // one per name, or none
        std::size_t Next = 0;      // the first name not yet added
    };
    std::deque<TFill> FFills;
    TSlicedWork FFilling;
    // One item per tree node, released together with the nodes.
    std::deque<TDBTreeItem> FItems;
    // The hints of column and index nodes only; no other node has one.
    std::unordered_map<const TDBTreeItem*, String> FNodeHints;
    // The hint of each item of ListBox3, by index.
    std::vector<String> FFieldHints;
};

extern TForm1* Form1;

// The window's stored description, as built into the program.
extern const char* const Form1Description;
