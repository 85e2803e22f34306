// "Table details": with it on, each table in the tables list and the tree
// shows its kind by an icon and in its hint, and its estimated rows and size
// after its name. They come from one statement per database, sent once its
// names are shown; with it off, nothing more is sent than the names' own
// listings. The choice is remembered in the user's configuration folder,
// written only when toggled.
#pragma once

#include "app/requests/WindowRequests.h"
#include "connection/Listing.h"

#include <QIcon>
#include <QObject>
#include <QVariant>

#include <array>
#include <functional>
#include <map>
#include <unordered_map>

class QAction;
class TListBox;
class TSchemaTree;
class TTreeNode;
class TTreeView;

class TTableDetails : public QObject {
public:
    using TSend = std::function<void(TListingRequest Request, TWindowRequests::TFinished Finished)>;

    // Tables is the tables list, Tree the schema tree; Send sends a request
    // as the window's buttons do.
    TTableDetails(TListBox& Tables, TSchemaTree& Tree, TSend Send);
    ~TTableDetails() override;

    bool On() const { return FOn; }
    // Remembers the choice (unless not Remember); turned on, asks for the
    // details of what is shown.
    void SetOn(bool On, bool Remember = true);
    // The checkable "Table details", in the views' context menus.
    QAction& Toggle() const { return *FToggle; }

    // The tables list is emptied for the tables of Database, then shows them
    // (Listed).
    void TablesCleared(const String& Database);
    void TablesListed(const String& Database);
    // The database whose tables the list shows.
    const String& ListDatabase() const { return FListDatabase; }
    // Every table of a database node is in the tree; the tree is cleared.
    void TablesFilled(const TTreeNode& Database);
    void TreeCleared();
    // The window shows another server: what is known of the last one's keys goes.
    void ServerChanged() { FKeys.clear(); }

    // What a table shows, in the list (by item) or the tree (a table node).
    QVariant ListData(int Index, int Role) const;
    QVariant NodeData(const TTreeNode& Node, int Role) const;
    String ListHint(int Index) const;
    String NodeHint(const TTreeNode& Node) const;
    TTableKind ListKind(int Index) const;
    TTableKind NodeKind(const TTreeNode& Node) const;
    // The details of an item of the tables list; null where none are known.
    const TTableStatus* ListStatus(int Index) const;

    // Foreign keys known of a table (from its definition window, or asked
    // for with its columns while details are on), and the column that a
    // column of it references: "`db`.`t`.`c`", empty when none is known.
    void KeysKnown(const String& Database, const String& Table, const std::vector<TForeignKey>& Keys);
    String References(const String& Database, const String& Table, const String& Column) const;
    // The columns of Database.Table are shown: with details on, the keys it
    // holds are asked for, unless known; Known runs once they are.
    void ColumnsListed(const String& Database, const String& Table, std::function<void()> Known);

    // The bytes kept for the details of the tables shown, for the benchmarks.
    std::size_t KeptBytes() const;

    // The icon of a kind: a shape of its own for each.
    QIcon IconOf(TTableKind Kind) const;
    // The file the choice is kept in: view.ini in the program's folder of
    // the user's configuration folder, group [view].
    static QString SettingsFile();
    // Why the file was not read or written, the last time it was not;
    // also said on standard error.
    const QString& Problem() const { return FProblem; }

private:
    bool ReadChoice();
    void WriteChoice(bool On);
    bool Say(const QString& Problem);
    const TTableStatus* NodeStatus(const TTreeNode& Node, const TTableStatusList** List) const;
    QVariant DataOf(const TTableStatus* Status, int Role) const;
    void AskForList();
    void AskForNode(const TTreeNode& Database);
    void ShowAll();

    TListBox& FTables;
    TSchemaTree& FSchema;
    TTreeView& FTree;
    TSend FSend;
    bool FOn = false;
    QString FProblem;
    QAction* FToggle;
    std::array<QIcon, 6> FIcons;

    // The tables list's details and the database they are of.
    String FListDatabase;
    bool FListListed = false;
    unsigned FListGeneration = 0;
    TTableStatusList FListStatus;
    // The tree's, by database node; the nodes whose tables are all in. An
    // answer is for the tree it was asked of, with details on since then.
    unsigned FToggles = 0;
    std::unordered_map<const TTreeNode*, TTableStatusList> FTreeStatus;
    std::vector<const TTreeNode*> FFilled;
    // Foreign keys by the table that holds or is referenced by them.
    std::map<std::pair<String, String>, std::vector<TForeignKey>> FKeys;
};
