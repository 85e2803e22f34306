// The search window: a name or pattern, whether tables, columns or both
// are sought, in every database or the selected one, and the list of what
// is found, filled in as the rows arrive. Enter or a double click on a
// result asks for it to be revealed in the tree.
#pragma once

#include "connection/Find.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSocketNotifier;
class QTreeView;

// What was found, as rows of database, table, column and type. The view is
// told of the rows a page at a time, as it scrolls to them, so that a
// million results never cost one long layout. The rows stay in the blocks
// they arrived in, so taking them costs the same however many came at once,
// and those of a search cleared away are freed on a thread of their own:
// freeing a million rows reads all of their memory, which can take the GUI
// thread far longer than a frame.
class TFoundModel : public QAbstractTableModel {
public:
    explicit TFoundModel(QObject* Parent);
    ~TFoundModel() override;

    void Clear();
    void Append(TFoundBatch&& Rows);
    std::size_t Count() const { return FCount; }
    const TFoundRow& Row(std::size_t Index) const;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    bool canFetchMore(const QModelIndex& Parent) const override;
    void fetchMore(const QModelIndex& Parent) override;

    // Rows the view is told of at a time.
    static constexpr int kPage = 512;

private:
    void Show(int Rows);

    std::vector<TFoundBatch> FBlocks; // the rows, in the blocks they came in
    std::vector<std::size_t> FStarts; // the index of each block's first row
    std::size_t FCount = 0;
    int FShown = 0; // the first FShown rows are the view's
};

class TFindWindow : public QWidget {
public:
    explicit TFindWindow(QWidget* Parent);
    ~TFindWindow() override;

    // Starts the search's request; its Done must call Finished.
    std::function<void(std::shared_ptr<TFoundInbox> Inbox)> OnSearch;
    // Reveals a result in the tree.
    std::function<void(const TFoundRow& Row)> OnReveal;
    // The database the views have selected, for "the selected database".
    std::function<std::optional<String>()> SelectedDatabase;

    // Searches for what the fields say; nothing when the text is empty, or
    // neither tables nor columns are chosen, or no database is selected
    // for "the selected database".
    void Search();
    // The search's request has ended: the last rows are taken.
    void Finished(const std::shared_ptr<TFoundInbox>& Inbox);
    void Reveal(int Row);
    // Another server is shown: the results go, and a search under way is
    // no longer heard.
    void ClearResults();

    QLineEdit& Text() const { return *FText; }
    QCheckBox& Tables() const { return *FTables; }
    QCheckBox& Columns() const { return *FColumns; }
    QRadioButton& InSelected() const { return *FInSelected; }
    QTreeView& Results() const { return *FResults; }
    const TFoundModel& Found() const { return *FModel; }

private:
    void TakeFound();
    QWidget* Choices();

    QLineEdit* FText;
    QCheckBox* FTables;
    QCheckBox* FColumns;
    QRadioButton* FInAll;
    QRadioButton* FInSelected;
    QPushButton* FFind;
    QTreeView* FResults;
    TFoundModel* FModel;
    std::shared_ptr<TFoundInbox> FInbox; // the search under way or last made
    QSocketNotifier* FArrived = nullptr;
};
