#include "app/window/CopyActions.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/ViewTarget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

void Copy(const std::optional<String>& Copied)
{
    if (Copied)
        QGuiApplication::clipboard()->setText(DisplayText(*Copied));
}

// The other actions added to the view, after a separator.
void AddViewsOtherActions(QMenu& Menu, const QAbstractItemView& View, std::initializer_list<const QAction*> Shown)
{
    bool First = true;
    for (QAction* Action : View.actions()) {
        if (std::find(Shown.begin(), Shown.end(), Action) != Shown.end())
            continue;
        if (std::exchange(First, false))
            Menu.addSeparator();
        Menu.addAction(Action);
    }
}

} // namespace

TCopyActions::TCopyActions(QWidget& Window)
    : FName(new QAction(QStringLiteral("&Copy Name"), &Window)),
      FIdentifier(new QAction(QStringLiteral("Copy as &Identifier"), &Window))
{
    WatchFocusForActions();
    // A window's key: a line edit that has the focus takes its own copy
    // first, and the key copies nothing where no view has the focus.
    FName->setShortcuts(QKeySequence::Copy);
    FName->setShortcutContext(Qt::WindowShortcut);
    Window.addAction(FName);
    QObject::connect(FName, &QAction::triggered, FName, [this] { Copy(Name()); });
    QObject::connect(FIdentifier, &QAction::triggered, FIdentifier, [this] { Copy(Identifier()); });
}

void TCopyActions::AddView(QAbstractItemView& View, TNameSource Name, TNameSource Identifier)
{
    FViews.push_back({&View, std::move(Name), std::move(Identifier)});
    View.addAction(FName);
    View.addAction(FIdentifier);
    View.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&View, &QWidget::customContextMenuRequested, &View,
                     [this, &View](const QPoint& At) { ShowMenu(View, At); });
}

const TCopyActions::TView* TCopyActions::Target() const
{
    for (const TView& View : FViews)
        if (TargetView({View.View}))
            return &View;
    return nullptr;
}

std::optional<String> TCopyActions::Name() const
{
    const TView* View = Target();
    return View ? View->Name() : std::nullopt;
}

std::optional<String> TCopyActions::Identifier() const
{
    const TView* View = Target();
    return View ? View->Identifier() : std::nullopt;
}

// Every action of the view, the two copies first; while it is open they
// act on this view.
void TCopyActions::ShowMenu(QAbstractItemView& View, const QPoint& At)
{
    const TContextMenuOf Context(View);
    if (MenuOpens)
        MenuOpens();
    QMenu Menu;
    Menu.addAction(FName);
    Menu.addAction(FIdentifier);
    AddViewsOtherActions(Menu, View, {FName, FIdentifier});
    Menu.exec(View.viewport()->mapToGlobal(At));
    if (MenuClosed)
        MenuClosed();
}
