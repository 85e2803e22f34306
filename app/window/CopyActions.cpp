#include "app/window/CopyActions.h"

#include "platform/controls/DisplayText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace {

QAction* CopyAction(QAbstractItemView& View, const QString& Text, TNameSource Source)
{
    auto* Action = new QAction(Text, &View);
    QObject::connect(Action, &QAction::triggered, &View, [Source = std::move(Source)] {
        if (const std::optional<String> Copied = Source())
            QGuiApplication::clipboard()->setText(DisplayText(*Copied));
    });
    View.addAction(Action);
    return Action;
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

void AddCopyActions(QAbstractItemView& View, TNameSource Name, TNameSource Identifier)
{
    QAction* CopyName = CopyAction(View, QStringLiteral("Copy name"), Name);
    QAction* CopyIdentifier = CopyAction(View, QStringLiteral("Copy as identifier"), Identifier);
    // The shortcut belongs to the view alone, and takes the place of the
    // view's own copy of the drawn text.
    CopyName->setShortcuts(QKeySequence::Copy);
    CopyName->setShortcutContext(Qt::WidgetShortcut);

    View.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&View, &QWidget::customContextMenuRequested, &View,
                     [&View, CopyName, CopyIdentifier, Name, Identifier](const QPoint& At) {
                         CopyName->setEnabled(Name().has_value());
                         CopyIdentifier->setEnabled(Identifier().has_value());
                         // Every action of the view, the two copies first.
                         QMenu Menu;
                         Menu.addAction(CopyName);
                         Menu.addAction(CopyIdentifier);
                         AddViewsOtherActions(Menu, View, {CopyName, CopyIdentifier});
                         Menu.exec(View.viewport()->mapToGlobal(At));
                         // The shortcut stays live whatever the menu showed.
                         CopyName->setEnabled(true);
                         CopyIdentifier->setEnabled(true);
                     });
}
