// The window's "Find in the catalogue" and "Refresh": their actions in the
// views' context menus and their keys, the search window's requests, a
// found name revealed in the tree, and each view listed again.
#include "app/find/FindWindow.h"
#include "app/window/Unit1.h"
#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>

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

bool Holds(const QWidget* Outer, const QWidget* Inner)
{
    return Outer && Inner && (Outer == Inner || Outer->isAncestorOf(Inner));
}

// Whether the focus is in View or in its filter field.
bool HasFocus(const QWidget* View, const TFilterField* Filter)
{
    const QWidget* Focus = QApplication::focusWidget();
    return Holds(View, Focus) || Holds(Filter, Focus);
}

} // namespace

void TForm1::AddFindAndRefresh()
{
    const std::vector<QWidget*> Views = {ListBox1->View(), ListBox2->View(), ListBox3->View(), TreeView1->View()};
    QAction* Find = WindowAction(*Widget(), QStringLiteral("Find in the catalogue…"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), Views);
    QObject::connect(Find, &QAction::triggered, Find, [this] { ShowFind(); });
    QAction* Again = WindowAction(*Widget(), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), Views);
    QObject::connect(Again, &QAction::triggered, Again, [this] { Refresh(); });
    FIdlePoll.setInterval(20);
    QObject::connect(&FIdlePoll, &QTimer::timeout, &FIdlePoll, [this] {
        if (Busy())
            return;
        FIdlePoll.stop();
        for (const std::function<void()>& Then : std::exchange(FWhenIdle, {}))
            Then();
    });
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
    if (const TTreeNode* Node = TreeView1->Selected()) {
        while (Node->Parent())
            Node = Node->Parent();
        return Node->Text();
    }
    const int Index = ListBox1->ItemIndex();
    return Index < 0 ? std::nullopt : std::optional(ListBox1->Items().Get(Index));
}

void TForm1::Reveal(const TFoundRow& Row)
{
    TNodePath Path = {Row.Database, Row.Table};
    if (Row.IsColumn) {
        Path.push_back("fields");
        Path.push_back(Row.Column);
    }
    Widget()->raise();
    Widget()->activateWindow();
    FWalk.Start({}, std::move(Path), true);
}

void TForm1::Refresh()
{
    for (TListBox* List : {ListBox1, ListBox2, ListBox3})
        if (HasFocus(List->Widget(), List->FilterField()))
            return RefreshList(*List);
    if (HasFocus(TreeView1->Widget(), TreeView1->FilterField()))
        Refresh(*TreeView1);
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
    if (&List == ListBox1) {
        ListBox1->Clear();
        Button1Click(nullptr);
    } else if (&List == ListBox2) {
        Button2Click(nullptr);
    } else {
        Button3Click(nullptr);
    }
    if (!Selected)
        return;
    WhenIdle([&List, Name = *Selected] {
        for (int I = 0; I < List.Items().Count(); ++I)
            if (List.Items().Get(I) == Name)
                return List.SetItemIndex(I);
    });
}

// The tree again with Build Tree's statements, then each node that was
// open opened again (fetching its children again) and the selected one
// selected, where their names remain.
void TForm1::RefreshTree()
{
    if (Busy())
        return;
    std::deque<TNodePath> Open;
    std::vector<const TTreeNode*> Pending;
    for (int I = TreeView1->Items().TopLevelCount() - 1; I >= 0; --I)
        Pending.push_back(TreeView1->Items().TopLevelItem(I));
    while (!Pending.empty()) {
        const TTreeNode* Node = Pending.back();
        Pending.pop_back();
        if (!Node->Expanded())
            continue;
        Open.push_back(TTreeWalk::PathOf(*Node));
        for (int I = Node->Count() - 1; I >= 0; --I)
            Pending.push_back(Node->Item(I));
    }
    std::optional<TNodePath> Selected;
    if (const TTreeNode* Node = TreeView1->Selected())
        Selected = TTreeWalk::PathOf(*Node);
    // A filter hides the nodes to open: it closes meanwhile and opens again
    // with its text once they are open.
    TFilterField* Filter = TreeView1->FilterField();
    std::optional<QString> Filtered;
    if (Filter && Filter->IsOpen()) {
        Filtered = Filter->Text();
        Filter->Close();
    }
    Button4Click(nullptr);
    FWalk.Start(std::move(Open), std::move(Selected), false, [Tree = TreeView1, Filtered] {
        if (Filtered && Tree->FilterField())
            Tree->FilterField()->Open(*Filtered);
    });
}

void TForm1::WhenIdle(std::function<void()> Then)
{
    FWhenIdle.push_back(std::move(Then));
    FIdlePoll.start();
}
