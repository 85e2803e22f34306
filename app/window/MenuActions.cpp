// The window's menu bar as the window runs it: what each item acts on and
// when it can act, another server in place of the one shown, a new window,
// forgetting a remembered server, and Help's windows.
#include "app/find/FindWindow.h"
#include "app/startup/LoginFields.h"
#include "app/window/Unit1.h"
#include "mysql/mysql.h"
#include "platform/controls/DisplayText.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Connects the menu bar to the window: AddMenuBar registers a test for the items that can be
// unavailable, ties the bar's own actions to the handlers below, and must run after the copy,
// filter, find, refresh, request and details objects exist, as it takes their actions. The
// handlers share two names that ShowLoggedInServer sets after a login: FServerName, empty unless
// the server is a remembered one, and FServerShown, the label in the title. Since a key can
// trigger an action whose menu test was not run, handlers check again for themselves whether they
// can act.
extern const char* const LicenceText; // LICENSE, built in

namespace {

// user@host:port, as the title and the status line name a server.
String ServerLabel(const TMySQLDirectConnect& Direct)
{
    String Label = Direct.UserName;
    Label += '@';
    Label += Direct.Host;
    Label += ':';
    Label += std::to_string(Direct.Port);
    return Label;
}

// The keys of the views and dialogs, which are no action of the menus.
const std::pair<const char*, const char*> OtherKeys[] = {
    {"F10 or Alt", "Open the menu bar"},
    {"Typing in a list or the tree", "Filter it by what is typed"},
    {"Escape in a filter", "Close the filter"},
    {"Up, Down in a filter", "Move through what it shows"},
    {"Right, Left in the tree", "Open, close a node"},
    {"Shift+F10 or Menu", "The context menu of a list or the tree"},
    {"Enter in Find", "Search; on a result, show it in the tree"},
    {"Enter, Escape in a dialog", "OK, Cancel"},
};

} // namespace

void TForm1::AddMenuBar()
{
    // Filled by position in the order of TSharedActions' fields. They are all QAction pointers, so
    // two swapped entries would still compile and put the wrong action under a menu item.
    const TSharedActions Shared{&FCopy->CopyName(),   &FCopy->CopyIdentifier(), FFilterAction,
                                FFindAction,          FRefreshAction,           &FDefinitions->ShowAction(),
                                &FDetails->Toggle(),  &FRequests->CancelAction()};
    // The bar object is a QObject child of the window's widget, which deletes it.
    FMenu = new TMenuBar(*Widget(), Shared);
    SetMenuBar(FMenu->Bar());
    // The tests are kept and run as a menu opens, so each reads the state of that moment and not
    // of this call. The find, details and cancel actions get none here.
    FMenu->EnableWhen(FCopy->CopyName(), [this] { return FCopy->Name().has_value(); });
    FMenu->EnableWhen(FCopy->CopyIdentifier(), [this] { return FCopy->Identifier().has_value(); });
    FMenu->EnableWhen(*FFilterAction, [this] { return TargetFilter() != nullptr; });
    FMenu->EnableWhen(*FRefreshAction, [this] { return CanRefresh(); });
    FMenu->EnableWhen(FDefinitions->ShowAction(), [this] { return FDefinitions->Target().has_value(); });
    FMenu->EnableWhen(FMenu->ConnectAction(), [this] { return !FRequests->Switching(); });
    FMenu->EnableWhen(FMenu->NewWindowAction(), [this] { return !FServerShown.empty(); });
    // Both parts count: a server reached by address has an empty FServerName, so there is no
    // remembered entry to forget.
    FMenu->EnableWhen(FMenu->ForgetAction(),
                      [this] { return MySQLConnection1->Connected() && !FServerName.empty(); });
    // The views' context menus show the same shared actions, so opening and closing one has to run
    // the same state changes as a menu of the bar.
    FCopy->MenuOpens = [this] { FMenu->MenuOpens(); };
    FCopy->MenuClosed = [this] { FMenu->MenuClosed(); };
    FMenu->FillRemembered = [this](QMenu& Menu) { FillRemembered(Menu); };

    QObject::connect(&FMenu->ConnectAction(), &QAction::triggered, Widget(), [this] { ConnectToAnotherServer(); });
    QObject::connect(&FMenu->NewWindowAction(), &QAction::triggered, Widget(), [this] { OpenNewWindow(); });
    QObject::connect(&FMenu->ForgetAction(), &QAction::triggered, Widget(), [this] { ForgetThisServer(); });
    QObject::connect(&FMenu->QuitAction(), &QAction::triggered, Widget(), [this] { Close(); });
    QObject::connect(&FMenu->ShortcutsAction(), &QAction::triggered, Widget(), [this] { ShowShortcuts(); });
    QObject::connect(&FMenu->AboutAction(), &QAction::triggered, Widget(), [this] { ShowAbout(); });
    // Program and Confirm are read at the moment of use: OpenNewWindow starts the first, and
    // ForgetThisServer asks through the second.
    Program = QCoreApplication::applicationFilePath();
    Confirm = [this](const QString& Question) {
        return QMessageBox::question(Widget(), QStringLiteral("Catalogue Browser"), Question) == QMessageBox::Yes;
    };
}

void TForm1::FillRemembered(QMenu& Menu)
{
    // Runs at each opening of the submenu, which TMenuBar has just emptied; if no offer is
    // remembered, nothing is added and TMenuBar puts in its disabled line.
    for (const TServerOffer& Offer : FServers->Offers()) {
        if (!Offer.Remembered)
            continue;
        QAction* Item = Menu.addAction(DisplayText(Offer.Name));
        // The item is chosen long after this loop, so the lambda holds its own copy of the name
        // and no reference to Offer.
        const String Name = Offer.Name;
        QObject::connect(Item, &QAction::triggered, Widget(), [this, Name] { ConnectToAnotherServer(Name); });
    }
}

void TForm1::ConnectToAnotherServer(const String& Name)
{
    // The action's key is enabled again once the menus close, so the menu's test alone would not
    // keep a second switch from starting during the first.
    if (FRequests->Switching())
        return;
    // The dialog opens on the remembered server named, filled from it, or
    // on the server shown with its details.
    if (!Name.empty() && FServers->Find(Name))
        FServers->Choose(Name);
    else
        FServers->Choose(FServerName, false);
    // Shown is copied now because ShowLoggedInServer may rewrite FServerName before the callback
    // runs. When no switch took place, that earlier name is handed back, with false beside it if
    // the server was not a remembered one.
    FLogin->SwitchServer([this, Shown = FServerName](bool Switched) {
        // The server shown stays the one the servers log in to again.
        if (!Switched)
            return FServers->Accepted(Shown, !Shown.empty());
        // Clearing waits for a switch that succeeded, so giving up in the dialog leaves the lists
        // and the tree as they were.
        ClearForAnotherServer();
        FRequests->Status().ShowFinished(QStringLiteral("Connected to ") + DisplayText(FServerShown) +
                                         QStringLiteral("."));
    });
}

// The title names the server shown.
void TForm1::ShowLoggedInServer()
{
    // Called from the login's LoggedIn hook after FServers->LoggedIn(). With a remembered server
    // "Work" both names become "Work"; with none accepted, FServerName is empty and FServerShown
    // is built from the connection, such as "root@localhost:3306".
    FServerName = FServers->AcceptedServer();
    FServerShown = FServerName.empty() ? ServerLabel(*MySQLConnection1->ServerOption()->DirectConnection())
                                       : FServerName;
    SetCaption(FServerShown);
}

// Every name of the other server goes.
void TForm1::ClearForAnotherServer()
{
    ListBox1->Clear();
    ListBox2->Clear();
    ListBox3->Clear();
    // The hints are indexed by the rows of ListBox3, and the two names say whose references
    // FieldHint looks up, so they have to go together with that list.
    FFieldHints.clear();
    FFieldsDatabase.clear();
    FFieldsTable.clear();
    ClearTree();
    FDetails->TablesCleared({});
    FDetails->ServerChanged();
    if (FFind)
        FFind->ClearResults();
}

// The address names the server; a remembered one is named by --server, so
// that its keyring entry is found. The new process asks for the password.
void TForm1::OpenNewWindow()
{
    // The key can arrive before any login, when there is no server to pass on.
    if (FServerShown.empty())
        return;
    // A remembered server by its name; any other by every setting that
    // says where it is and how it is reached (the SSH host, the socket, the
    // encryption and its files too), so that the new window's dialog opens
    // on the same server reached the same way.
    QStringList Arguments;
    if (!FServerName.empty()) {
        Arguments << QStringLiteral("--server") << QString::fromLocal8Bit(FServerName);
    } else {
        TLoginDetails Details;
        DetailsFromDirect(*MySQLConnection1->ServerOption()->DirectConnection(), Details);
        for (const std::string& Option : CommandLineOf(Details))
            Arguments << QString::fromLocal8Bit(Option);
    }
    QProcess Process;
    Process.setProgram(Program);
    Process.setArguments(Arguments);
    // A changed copy goes to the child only; this process keeps its own environment. Left in,
    // MYSQL_PWD would be inherited and could supply a password in place of the question.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("MYSQL_PWD"));
    Process.setProcessEnvironment(Environment);
    qint64 Id = 0;
    // Detached, the new window outlives this one. The process id is stored only on success, so a
    // failed start leaves the previous id in place.
    if (Process.startDetached(&Id))
        FNewWindowProcess = Id;
    else
        FRequests->Status().ShowFinished(QStringLiteral("Could not start a new window: ") + Process.errorString());
}

void TForm1::ForgetThisServer()
{
    if (FServerName.empty())
        return;
    // Taken before FServerName is cleared, because the closing message still needs it. The store
    // is given the raw name, not this display form.
    const QString Name = DisplayText(FServerName);
    // With no Confirm set, the server is forgotten without a question.
    if (Confirm && !Confirm(QStringLiteral("Forget the server “%1” and the password kept for it?").arg(Name)))
        return;
    // On failure FServerName stays, so the server still counts as remembered and forgetting can be
    // tried again.
    if (!FServers->Forget(FServerName))
        return FRequests->Status().ShowFinished(FServers->Store().Problem());
    FRequests->Status().ShowFinished(QStringLiteral("Forgot the server “%1”.").arg(Name));
    // Only the remembered name goes: the connection and FServerShown stay, so the title is
    // unchanged, and OpenNewWindow now describes the server by its settings instead of --server.
    FServerName.clear();
}

QWidget* TForm1::ShowShortcuts()
{
    // Built at the first call and then reused, since closing the dialog only hides it. The key
    // list is read once, here, so actions added to the menus later would not appear in it.
    if (!FShortcuts) {
        auto* Dialog = new QDialog(Widget());
        Dialog->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
        auto* Table = new QTableWidget(Dialog);
        Table->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
        Table->setColumnCount(2);
        Table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Action")});
        Table->verticalHeader()->hide();
        Table->horizontalHeader()->setStretchLastSection(true);
        Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        std::vector<std::pair<QString, QString>> Keys = FMenu->ActionKeys();
        for (const auto& [Key, What] : OtherKeys)
            Keys.emplace_back(QString::fromUtf8(Key), QString::fromUtf8(What));
        // The rows must exist before the loop, as setItem places nothing outside the table's
        // range. The table owns the items it is given.
        Table->setRowCount(int(Keys.size()));
        for (int Row = 0; Row < int(Keys.size()); ++Row) {
            Table->setItem(Row, 0, new QTableWidgetItem(Keys[std::size_t(Row)].first));
            Table->setItem(Row, 1, new QTableWidgetItem(Keys[std::size_t(Row)].second));
        }
        Table->resizeColumnsToContents();
        auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, Dialog);
        // A Close button has the reject role, so pressing it arrives as rejected.
        QObject::connect(Buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::close);
        auto* Layout = new QVBoxLayout(Dialog);
        Layout->addWidget(Table);
        Layout->addWidget(Buttons);
        Dialog->resize(480, 420);
        FShortcuts = Dialog;
    }
    FShortcuts->show();
    FShortcuts->raise();
    FShortcuts->activateWindow();
    return FShortcuts;
}

QString TForm1::AboutText() const
{
    QString Library = QStringLiteral("not loaded yet");
    // The client library is loaded while the program runs, so its function pointer may still be
    // null; both the status and the pointer are tested before the call.
    if (ClientLibStatus != clsNotLoaded && clientlib::mysql_get_client_info) {
        const TMySQLDirectConnect& Direct = *MySQLConnection1->ServerOption()->DirectConnection();
        const char* Version = clientlib::mysql_get_client_info();
        Library = DisplayText(Direct.LibraryName) + QStringLiteral(", version ") +
                  QString::fromUtf8(Version ? Version : "unknown");
    }
    const String& Server = FLogin->ServerVersion();
    const QString Licence = QString::fromUtf8(LicenceText).trimmed();
    // One arg call with four values fills all the places in a single pass, so a "%1" inside a
    // library name, server version or the licence is left as text. Chained calls would replace it.
    return QStringLiteral("Catalogue Browser %1\n\nA read-only browser of a MySQL or MariaDB server's catalogue.\n\n"
                          "Client library: %2\nServer: %3\n\n%4")
        .arg(QStringLiteral(CATALOGUE_VERSION), Library,
             MySQLConnection1->Connected() && !Server.empty() ? DisplayText(Server) : QStringLiteral("not connected"),
             Licence);
}

QWidget* TForm1::ShowAbout()
{
    if (!FAbout) {
        auto* Box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Catalogue Browser"), QString(),
                                    QMessageBox::Close, Widget());
        // Not modal, so the browser can be used while the box is open.
        Box->setModal(false);
        FAbout = Box;
    }
    // Set at every call, because the library may have been loaded or the server changed since the
    // box was made. The cast holds as FAbout is only given a QMessageBox here.
    static_cast<QMessageBox*>(FAbout.data())->setText(AboutText());
    FAbout->show();
    FAbout->raise();
    return FAbout;
}
