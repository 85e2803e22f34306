// The window's menu bar: Server, Edit, View and Help. Each item is the one
// action that the views' context menus and the window's keys use too; the
// bar only lays them out, says when each can act, and adds the actions of
// its own (connecting, a new window, forgetting a server, quitting, the
// keys and About).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

// The actions the bar shares with the window's views and keys.
struct TSharedActions {
    QAction* CopyName;
    QAction* CopyIdentifier;
    QAction* Filter;
    QAction* Find;
    QAction* Refresh;
    QAction* ShowDefinition;
    QAction* TableDetails; // checkable
    QAction* Cancel;       // enabled while requests run, by their owner
};

class TMenuBar : public QObject {
public:
    // Window is the main window, which holds the bar's actions (so that
    // their keys work wherever its focus is).
    TMenuBar(QWidget& Window, const TSharedActions& Shared);

    QMenuBar* Bar() const { return FBar; }
    QAction& ConnectAction() const { return *FConnect; }
    QMenu& RememberedMenu() const { return *FRemembered; }
    QAction& NewWindowAction() const { return *FNewWindow; }
    QAction& ForgetAction() const { return *FForget; }
    QAction& QuitAction() const { return *FQuit; }
    QAction& ShortcutsAction() const { return *FShortcuts; }
    QAction& AboutAction() const { return *FAbout; }

    // Action is enabled only while CanAct says it can act. The states are
    // set as a menu (or a view's context menu) opens; once it closes, the
    // actions with keys are enabled again, their keys doing nothing where
    // they cannot act.
    void EnableWhen(QAction& Action, std::function<bool()> CanAct);
    void MenuOpens();
    void MenuClosed();
    // Puts the window's "Fill the Window" in the View menu, after Table
    // Details. The layout it switches is made once the bar is in place, so
    // that the window's stored size already holds the bar.
    void AddFill(QAction& Fill);
    // Fills the remembered servers' submenu, as it opens.
    std::function<void(QMenu& Menu)> FillRemembered;

    // Every key of the window's actions, with what it does, in the order of
    // the menus: "Ctrl+Shift+O\tConnect to Another Server…".
    std::vector<std::pair<QString, QString>> ActionKeys() const;

private:
    QMenu* AddMenu(const QString& Title);
    QAction* NewAction(const QString& Text, const QKeySequence& Key);

    QWidget& FWindow;
    QMenuBar* FBar;
    QMenu* FView;
    QAction* FFillPlace; // the separator that "Fill the Window" goes before
    QAction* FConnect;
    QMenu* FRemembered;
    QAction* FNewWindow;
    QAction* FForget;
    QAction* FQuit;
    QAction* FShortcuts;
    QAction* FAbout;
    std::vector<std::pair<QAction*, std::function<bool()>>> FWhen;
};
