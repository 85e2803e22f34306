// The window's "Find in the catalogue" and "Refresh": their actions in the
// views' context menus and their keys, the search window's requests, a
// found name revealed in the tree, and each view listed again.
#include "app/find/FindWindow.h"
#include "app/window/Unit1.h"
#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"
#include "platform/controls/ViewTarget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>

namespace {

// An action with a key for the whole window, offered in each view's
// context menu too (one action, so the key is never ambiguous).
QAction* WindowAction(QWidget& Window, const QString& Text, const QKeySequence& Key, std::vector<QWidget*> Views)
{
    auto* Action = new QAction(Text, &Window);
    Action->setShortcut(Key);
    Action->setShortcutContext(Qt::WindowShortcut);
    Window.addAction(Action);
    for (QWidget* View : Views)
        View->addAction(Action);
    return Action;
}

} // namespace

void TForm1::AddFindAndRefresh()
{
    const std::vector<QWidget*> Views = {ListBox1->View(), ListBox2->View(), ListBox3->View(), TreeView1->View()};
    QAction* Find = WindowAction(*Widget(), QStringLiteral("&Find in the Catalogue…"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), Views);
    QObject::connect(Find, &QAction::triggered, Find, [this] { ShowFind(); });
    QAction* Again = WindowAction(*Widget(), QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5), Views);
    QObject::connect(Again, &QAction::triggered, Again, [this] { Refresh(); });
    // Opens the filter field of the view it acts on; the field itself takes
    // the key while it has the focus.
    QAction* Filter = WindowAction(*Widget(), QStringLiteral("F&ilter…"), QKeySequence::Find, {});
    QObject::connect(Filter, &QAction::triggered, Filter, [this] {
        if (TFilterField* Field = TargetFilter())
            Field->Open();
    });
    FFindAction = Find;
    FRefreshAction = Again;
    FFilterAction = Filter;
}

// The filter field of the view that the window's actions act on.
TFilterField* TForm1::TargetFilter() const
{
    if (TControl* View = TargetControl())
        return View == TreeView1 ? TreeView1->FilterField() : static_cast<TListBox*>(View)->FilterField();
    return nullptr;
}

TControl* TForm1::TargetControl() const
{
    const QAbstractItemView* View = TargetView({ListBox1->View(), ListBox2->View(), ListBox3->View(), TreeView1->View()});
    for (TListBox* List : {ListBox1, ListBox2, ListBox3})
        if (View == List->View())
            return List;
    return View && View == TreeView1->View() ? TreeView1 : nullptr;
}

// Whether the view the window's actions act on shows anything to list
// again.
bool TForm1::CanRefresh() const
{
    const TControl* View = TargetControl();
    if (!View || Busy())
        return false;
    if (View == TreeView1)
        return TreeView1->Items().TopLevelCount() > 0;
    return static_cast<const TListBox*>(View)->Items().Count() > 0;
}

TFindWindow* TForm1::FindWindow() const
{
    return FFind;
}

void TForm1::ShowFind()
{
    if (!FFind) {
        FFind = new TFindWindow(Widget());
        FFind->SelectedDatabase = [this] { return SelectedDatabase(); };
        FFind->OnReveal = [this](const TFoundRow& Row) { Reveal(Row); };
        FFind->OnSearch = [this](std::shared_ptr<TFoundInbox> Inbox) {
            if (!FLogin->ReadyToRequest())
                return;
            FLogin->Request(TListingRequest::Find(Inbox), [this, Inbox](TListingResult&) {
                if (FFind)
                    FFind->Finished(Inbox);
            });
        };
    }
    FFind->show();
    FFind->raise();
    FFind->activateWindow();
    FFind->Text().setFocus();
}

// The database of the tree's selected node, else the one selected in the
// first list.
std::optional<String> TForm1::SelectedDatabase() const
{
    if (const TTreeNode* Node = TreeView1->Selected())
        if (const std::optional<TTreePlace> Place = PlaceOf(*Node))
            return Place->Database;
    const int Index = ListBox1->ItemIndex();
    return Index < 0 ? std::nullopt : std::optional(ListBox1->Items().Get(Index));
}

void TForm1::Reveal(const TFoundRow& Row)
{
    const TTreePlace Place = Row.IsColumn ? TTreePlace{ikColumn, Row.Database, Row.Table, Row.Column}
                                          : TTreePlace{ikTable, Row.Database, Row.Table, {}};
    Widget()->raise();
    Widget()->activateWindow();
    FTree.Walk().Reveal(Place);
}

void TForm1::Refresh()
{
    if (TControl* View = TargetControl())
        Refresh(*View);
}

void TForm1::Refresh(TControl& View)
{
    if (&View == TreeView1)
        return RefreshTree();
    if (auto* List = dynamic_cast<TListBox*>(&View))
        RefreshList(*List);
}

// The list's listing again, by its button, and the same name selected
// once it has arrived. The databases' list only grows on its button, so
// it is emptied first.
void TForm1::RefreshList(TListBox& List)
{
    if (Busy())
        return;
    const int Index = List.ItemIndex();
    const std::optional<String> Selected = Index < 0 ? std::nullopt : std::optional(List.Items().Get(Index));
    std::function<void()> Reselect;
    if (Selected)
        Reselect = [&List, Name = *Selected] {
            for (int I = 0; I < List.Items().Count(); ++I)
                if (List.Items().Get(I) == Name)
                    return List.SetItemIndex(I);
        };
    if (&List == ListBox1) {
        ListBox1->Clear();
        ListDatabases(std::move(Reselect));
    } else if (&List == ListBox2) {
        ListTables(std::move(Reselect));
    } else {
        ListFields(std::move(Reselect));
    }
}

// The tree again with Build Tree's statements, then each node that was
// open opened again (fetching its children again) and the selected one
// selected, where their names remain.
void TForm1::RefreshTree()
{
    if (Busy())
        return;
    TWalk Walk;
    std::vector<const TTreeNode*> Pending;
    for (int I = TreeView1->Items().TopLevelCount() - 1; I >= 0; --I)
        Pending.push_back(TreeView1->Items().TopLevelItem(I));
    while (!Pending.empty()) {
        const TTreeNode* Node = Pending.back();
        Pending.pop_back();
        if (!Node->Expanded())
            continue;
        if (std::optional<TTreePlace> Place = PlaceOf(*Node))
            Walk.Open.push_back(std::move(*Place));
        for (int I = Node->Count() - 1; I >= 0; --I)
            Pending.push_back(Node->Item(I));
    }
    if (const TTreeNode* Node = TreeView1->Selected())
        Walk.Select = PlaceOf(*Node);
    Walk.Focus = true;
    // A filter hides the nodes to open: it closes meanwhile and opens again
    // with its text once they are open.
    TFilterField* Filter = TreeView1->FilterField();
    std::optional<QString> Filtered;
    if (Filter && Filter->IsOpen()) {
        Filtered = Filter->Text();
        Filter->Close();
    }
    Walk.Then = [Tree = TreeView1, Filtered] {
        if (Filtered && Tree->FilterField())
            Tree->FilterField()->Open(*Filtered);
    };
    Button4Click(nullptr);
    FTree.Walk().Start(std::move(Walk));
}
