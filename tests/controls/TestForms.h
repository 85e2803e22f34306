// Forms built from descriptions, the way the program's window is built.
#pragma once

#include "platform/controls/Button.h"
#include "platform/controls/Form.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

#include <string>
#include <vector>

// One control of each kind, a handler for each event type, and a log of
// the handlers called.
class TTestForm : public TForm {
public:
    static const char* const Layout;
    explicit TTestForm(TComponent* Owner, std::string_view Text = Layout);
    std::string_view ClassName() const override { return "TTestForm"; }

    TListBox* ListBox1 = nullptr;
    TButton* Button1 = nullptr;
    TTreeView* TreeView1 = nullptr;

    struct TCall {
        std::string Handler;
        TObject* Sender;
        bool operator==(const TCall&) const = default;
    };
    std::vector<TCall> Calls;
    // Whether every component and event was in place when OnCreate fired.
    bool ReadyAtCreate = false;

    void Button1Click(TObject* Sender);
    void TreeView1Expanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
    void FormCreate(TObject* Sender);
};

// One button, for descriptions that go wrong.
class TOneButtonForm : public TForm {
public:
    explicit TOneButtonForm(std::string_view Text);
    std::string_view ClassName() const override { return "TOneButtonForm"; }

    TButton* Button1 = nullptr;

    void Button1Click(TObject*) {}
    void TreeExpanding(TObject*, TTreeNode*, bool&) {}
};
