/*
 * Turns the window's fields into a catalogue search, hands it out through OnSearch and shows the
 * rows that come back. Each search has its own shared inbox, whose descriptor wakes a socket
 * notifier; TakeFound then moves the waiting batches into the model, which reveals them to the
 * view in pages. FInbox marks the current search, so replacing or resetting it is what makes an
 * older one go unheard. Whoever runs the request must call Finished with the same inbox, as that
 * takes the last rows and removes the notifier.
 */
#include "app/find/FindWindow.h"

#include "platform/FreeLater.h"
#include "platform/controls/DisplayText.h"
#include "platform/controls/NameFilter.h"
#include "platform/controls/WindowAccessible.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const char* const kHeadings[] = {"Database", "Table", "Column", "Type"};

// The result refers into Row, so it lasts only as long as that row stays where it is. Any column
// past 2 gives the type.
const String& FieldOf(const TFoundRow& Row, int Column)
{
    switch (Column) {
    case 0:
        return Row.Database;
    case 1:
        return Row.Table;
    case 2:
        return Row.Column;
    default:
        return Row.Type;
    }
}

// The exact choice among what the server sent: the filter's rules over the
// name's bytes. Called on the request thread; the filter is its own copy.
std::function<bool(std::string_view)> ExactMatch(const String& Text)
{
    // Held by shared pointer so that copies of the returned function share one constant filter,
    // which lives on after this call.
    auto Filter = std::make_shared<const TNameFilter>(DisplayText(Text));
    return [Filter](std::string_view Name) { return Filter->Matches(Name); };
}

} // namespace

// Rows taken at once that are moved onto the last block rather than kept as a block.
constexpr std::size_t kSmallBlock = 1024;

TFoundModel::TFoundModel(QObject* Parent) : QAbstractTableModel(Parent) {}

TFoundModel::~TFoundModel() = default;

void TFoundModel::Clear()
{
    // The starts and both counts must be reset together with the blocks, since Row finds its block
    // through FStarts.
    beginResetModel();
    FreeLater(FBlocks, FCount); // leaves FBlocks empty
    FStarts.clear();
    FCount = 0;
    FShown = 0;
    endResetModel();
}

void TFoundModel::Append(TFoundBatch&& Rows)
{
    // Counted before the rows are moved away, as FCount needs the number afterwards.
    const std::size_t Added = Rows.size();
    if (Added == 0)
        return;
    // A few rows join the last block where it has room (growing it would move it whole); more
    // become a block of their own, not moved.
    if (!FBlocks.empty() && Added < kSmallBlock &&
        FBlocks.back().capacity() - FBlocks.back().size() >= Added) {
        std::move(Rows.begin(), Rows.end(), std::back_inserter(FBlocks.back()));
    } else {
        // A block starts at the count before it is added: blocks of 2000 and 3000 rows get starts
        // 0 and 2000. Rows joined to the last block need no new start, as no block follows it.
        FStarts.push_back(FCount);
        FBlocks.push_back(std::move(Rows));
    }
    FCount += Added;
    // The first page shows as soon as its rows are here; later ones as the
    // view scrolls to them.
    if (FShown < kPage)
        Show(kPage - FShown);
}

void TFoundModel::Show(int Rows)
{
    // Qt counts rows in int, hence the cap. With 700 rows held, 512 shown and 512 more asked for,
    // Left is 188, and rows 512 to 699 are inserted.
    const int Left = static_cast<int>(std::min<std::size_t>(FCount, INT32_MAX)) - FShown;
    const int Added = std::min(Rows, Left);
    if (Added <= 0)
        return;
    beginInsertRows({}, FShown, FShown + Added - 1);
    FShown += Added;
    endInsertRows();
}

const TFoundRow& TFoundModel::Row(std::size_t Index) const
{
    // Finds the first block that starts after Index and steps back one. With starts 0, 2000 and
    // 5000, index 2000 gives block 1, row 0. Index must be below Count(), which the callers see
    // to.
    const auto Block = std::size_t(std::upper_bound(FStarts.begin(), FStarts.end(), Index) - FStarts.begin() - 1);
    return FBlocks[Block][Index - FStarts[Block]];
}

int TFoundModel::rowCount(const QModelIndex& Parent) const
{
    // The list is flat: only the invisible root has rows.
    return Parent.isValid() ? 0 : FShown;
}

int TFoundModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : 4;
}

QVariant TFoundModel::data(const QModelIndex& Index, int Role) const
{
    if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= FShown)
        return {};
    return DisplayName(FieldOf(Row(std::size_t(Index.row())), Index.column()));
}

QVariant TFoundModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 || Section > 3)
        return {};
    return QString::fromLatin1(kHeadings[Section]);
}

bool TFoundModel::canFetchMore(const QModelIndex& Parent) const
{
    return !Parent.isValid() && std::size_t(FShown) < FCount;
}

void TFoundModel::fetchMore(const QModelIndex& Parent)
{
    // Show cuts the page to the rows that have arrived, so a short last page needs no care here.
    if (!Parent.isValid())
        Show(kPage);
}

TFindWindow::TFindWindow(QWidget* Parent)
    : QWidget(Parent, Qt::Window), FText(new QLineEdit), FTables(new QCheckBox(QStringLiteral("tables"))),
      FColumns(new QCheckBox(QStringLiteral("columns"))), FInAll(new QRadioButton(QStringLiteral("all databases"))),
      FInSelected(new QRadioButton(QStringLiteral("the selected database"))),
      FFind(new QPushButton(QStringLiteral("Find"))), FResults(new QTreeView), FModel(new TFoundModel(this))
{
    InstallWindowAccessibility();
    setWindowTitle(QStringLiteral("Find in the catalogue"));
    FText->setAccessibleName(QStringLiteral("Name or pattern"));
    FText->setPlaceholderText(QStringLiteral("a name, or a pattern with * and ?"));
    FTables->setChecked(true);
    FColumns->setChecked(true);
    FInAll->setChecked(true);
    FResults->setAccessibleName(QStringLiteral("Found"));
    FResults->setRootIsDecorated(false);
    // Lets the view take one row's height for all instead of measuring each.
    FResults->setUniformRowHeights(true);
    FResults->setItemsExpandable(false);
    FResults->setModel(FModel);
    FResults->header()->setStretchLastSection(true);
    // Text whose script needs no shaping (Latin, for one) is drawn without it: shaping four
    // columns of names was half of each paint of the results. Other scripts are shaped still.
    QFont Unshaped;
    Unshaped.setStyleStrategy(QFont::PreferNoShaping);
    FResults->setFont(Unshaped);

    auto* Line = new QHBoxLayout;
    Line->addWidget(FText, 1);
    Line->addWidget(FFind);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Line);
    Layout->addWidget(Choices());
    Layout->addWidget(FResults, 1);
    resize(560, 420);

    connect(FText, &QLineEdit::returnPressed, this, [this] { Search(); });
    connect(FFind, &QPushButton::clicked, this, [this] { Search(); });
    // The view sits directly on the model with no sorting between, so its row number is the
    // model's index.
    connect(FResults, &QTreeView::activated, this, [this](const QModelIndex& Index) { Reveal(Index.row()); });
}

TFindWindow::~TFindWindow() = default;

// Both radio buttons become children of Box, and Qt makes radio buttons with the same parent
// exclude each other.
QWidget* TFindWindow::Choices()
{
    auto* Box = new QWidget;
    auto* Row = new QHBoxLayout(Box);
    Row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* Choice : std::initializer_list<QWidget*>{FTables, FColumns, FInAll, FInSelected})
        Row->addWidget(Choice);
    Row->addStretch(1);
    return Box;
}

void TFindWindow::Search()
{
    TFindQuery Query;
    const QByteArray Typed = FText->text().toUtf8();
    Query.Text.assign(Typed.constData(), std::size_t(Typed.size()));
    Query.Tables = FTables->isChecked();
    Query.Columns = FColumns->isChecked();
    // For all databases Query.Database stays unset.
    if (FInSelected->isChecked())
        Query.Database = SelectedDatabase ? SelectedDatabase() : std::nullopt;
    if (Query.Text.empty() || (!Query.Tables && !Query.Columns) || (FInSelected->isChecked() && !Query.Database))
        return;
    // Checked before anything changes, so without a handler the earlier results stay.
    if (!OnSearch)
        return;
    // Must come before the next line, which moves Query and its text away.
    auto Filter = ExactMatch(Query.Text);
    FInbox = std::make_shared<TFoundInbox>(std::move(Query), std::move(Filter));
    FModel->Clear();
    delete FArrived;
    // A notifier watches one descriptor, so each search needs its own. It is connected before
    // OnSearch runs, ready for the first rows.
    FArrived = new QSocketNotifier(FInbox->Descriptor(), QSocketNotifier::Read, this);
    connect(FArrived, &QSocketNotifier::activated, this, [this] { TakeFound(); });
    OnSearch(FInbox);
}

void TFindWindow::TakeFound()
{
    if (!FInbox)
        return;
    TFoundInbox::TTaken Taken = FInbox->Take();
    // Clearing comes before the appends, so batches taken along with a restart are kept.
    if (Taken.Restart)
        FModel->Clear();
    for (TFoundBatch& Batch : Taken.Batches)
        FModel->Append(std::move(Batch));
}

void TFindWindow::Finished(const std::shared_ptr<TFoundInbox>& Inbox)
{
    if (Inbox != FInbox)
        return; // an earlier search's
    // Rows may have come since the last wake-up, and once the notifier is gone nothing else would
    // take them.
    TakeFound();
    delete FArrived;
    FArrived = nullptr;
}

void TFindWindow::ClearResults()
{
    // With no inbox here, a late Finished from the old request no longer matches and adds no rows.
    FInbox.reset();
    delete FArrived;
    FArrived = nullptr;
    FModel->Clear();
}

void TFindWindow::Reveal(int Row)
{
    // An invalid index has row -1, so the sign is tested before the conversion to an unsigned
    // type.
    if (Row < 0 || std::size_t(Row) >= FModel->Count() || !OnReveal)
        return;
    OnReveal(FModel->Row(std::size_t(Row)));
}
