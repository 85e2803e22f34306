/*
 * Lays out the menus from the shared actions and the bar's own, and sets when they can act. Each
 * opening runs the tests that EnableWhen stored in FWhen; each closing enables the actions with
 * keys again, since Qt ignores the key of a disabled action. A handler reached by key therefore
 * has to check its own conditions. ActionKeys reads the finished menus back, so the list of keys
 * follows what was laid out.
 */
#include "app/window/MenuBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

TMenuBar::TMenuBar(QWidget& Window, const TSharedActions& Shared)
    : QObject(&Window), FWindow(Window), FBar(new QMenuBar)
{
    FBar->setAccessibleName(QStringLiteral("Menu bar"));

    QMenu* Server = AddMenu(QStringLiteral("&Server"));
    FConnect = NewAction(QStringLiteral("&Connect to Another Server…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    Server->addAction(FConnect);
    FRemembered = Server->addMenu(QStringLiteral("&Remembered Servers"));
    FRemembered->setAccessibleName(QStringLiteral("Remembered Servers"));
    // aboutToShow comes before the menu is drawn, so the entries are current. Clearing first keeps
    // them from piling up, and the disabled line gives an empty list something to show.
    QObject::connect(FRemembered, &QMenu::aboutToShow, this, [this] {
        FRemembered->clear();
        if (FillRemembered)
            FillRemembered(*FRemembered);
        if (FRemembered->isEmpty())
            FRemembered->addAction(QStringLiteral("No Remembered Servers"))->setEnabled(false);
    });
    FNewWindow = NewAction(QStringLiteral("&New Window"), QKeySequence::New);
    Server->addAction(FNewWindow);
    Server->addSeparator();
    FForget = NewAction(QStringLiteral("&Forget This Server…"), {});
    Server->addAction(FForget);
    Server->addSeparator();
    FQuit = NewAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // On macOS the role moves the item to the application menu.
    FQuit->setMenuRole(QAction::QuitRole);
    Server->addAction(FQuit);

    QMenu* Edit = AddMenu(QStringLiteral("&Edit"));
    Edit->addAction(Shared.CopyName);
    Edit->addAction(Shared.CopyIdentifier);
    Edit->addSeparator();
    Edit->addAction(Shared.Filter);
    Edit->addAction(Shared.Find);

    QMenu* View = FView = AddMenu(QStringLiteral("&View"));
    View->addAction(Shared.Refresh);
    View->addAction(Shared.ShowDefinition);
    View->addAction(Shared.TableDetails);
    View->addSeparator();
    // Two separators stand side by side until AddFill inserts its action before this one; Qt draws
    // adjacent separators as one.
    FFillPlace = View->addSeparator();
    View->addAction(Shared.Cancel);

    QMenu* Help = AddMenu(QStringLiteral("&Help"));
    FShortcuts = NewAction(QStringLiteral("&Keyboard Shortcuts"), QKeySequence(Qt::Key_F1));
    // Replaces the single F1 that NewAction set. NewAction still needs a key, or it would not add
    // the action to the window.
    FShortcuts->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    Help->addAction(FShortcuts);
    FAbout = NewAction(QStringLiteral("&About Catalogue Browser"), {});
    FAbout->setMenuRole(QAction::AboutRole);
    Help->addAction(FAbout);

    // F10 opens the first menu, as Alt alone reaches the bar.
    auto* F10 = new QShortcut(QKeySequence(Qt::Key_F10), &Window);
    F10->setContext(Qt::WindowShortcut);
    QObject::connect(F10, &QShortcut::activated, this, [this] {
        const QList<QAction*> Menus = FBar->actions();
        if (!Menus.isEmpty()) {
            FBar->setFocus(Qt::ShortcutFocusReason);
            // Making a menu's action active also opens that menu.
            FBar->setActiveAction(Menus.first());
        }
    });
}

void TMenuBar::AddFill(QAction& Fill)
{
    FView->insertAction(FFillPlace, &Fill);
}

QMenu* TMenuBar::AddMenu(const QString& Title)
{
    QMenu* Menu = FBar->addMenu(Title);
    // "&Server" is announced as "Server", without the mnemonic mark.
    Menu->setAccessibleName(QString(Title).remove(QLatin1Char('&')));
    QObject::connect(Menu, &QMenu::aboutToShow, this, [this] { MenuOpens(); });
    QObject::connect(Menu, &QMenu::aboutToHide, this, [this] { MenuClosed(); });
    return Menu;
}

QAction* TMenuBar::NewAction(const QString& Text, const QKeySequence& Key)
{
    auto* Action = new QAction(Text, &FWindow);
    // An action without a key gets no shortcut, so MenuClosed leaves it in the state its last test
    // gave.
    if (!Key.isEmpty()) {
        Action->setShortcut(Key);
        Action->setShortcutContext(Qt::WindowShortcut);
        FWindow.addAction(Action);
    }
    return Action;
}

void TMenuBar::EnableWhen(QAction& Action, std::function<bool()> CanAct)
{
    // Only the pointer is kept, so the action must live as long as menus can open.
    FWhen.emplace_back(&Action, std::move(CanAct));
}

void TMenuBar::MenuOpens()
{
    for (auto& [Action, CanAct] : FWhen)
        Action->setEnabled(CanAct());
}

void TMenuBar::MenuClosed()
{
    // For example, a menu opened during a switch disables Connect. Without this step its
    // Ctrl+Shift+O would stay dead after the switch ended, until some menu was opened again.
    for (auto& [Action, CanAct] : FWhen)
        if (!Action->shortcuts().isEmpty())
            Action->setEnabled(true);
}

std::vector<std::pair<QString, QString>> TMenuBar::ActionKeys() const
{
    std::vector<std::pair<QString, QString>> Keys;
    std::vector<const QMenu*> Menus;
    for (const QAction* Top : FBar->actions())
        if (const QMenu* Menu = Top->menu())
            Menus.push_back(Menu);
    for (const QMenu* Menu : Menus)
        for (const QAction* Action : Menu->actions()) {
            // Separators and submenus have no shortcuts and drop out here; entries inside a
            // submenu are not visited. An action with two keys gives one row, such as "F1 or
            // Ctrl+?" with "Keyboard Shortcuts".
            QStringList Shortcuts;
            for (const QKeySequence& Key : Action->shortcuts())
                Shortcuts << Key.toString(QKeySequence::NativeText);
            if (!Shortcuts.isEmpty())
                Keys.emplace_back(Shortcuts.join(QStringLiteral(" or ")), QString(Action->text()).remove(QLatin1Char('&')));
        }
    return Keys;
}
