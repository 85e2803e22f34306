/*
 * Keeps items in one vector and serves them to a Qt view by row, announcing changes as it goes.
 * New items are stored first, and FShown marks how many have been announced; the rest wait while a
 * batch is open. With no filter hiding items, announcing inserts rows directly. Otherwise the
 * filter matches the new items and calls back AppendRows, or ChangeRows when its text changes.
 */
#include "platform/controls/ListModel.h"

#include "platform/FreeLater.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/ItemHint.h"

TListModel::TListModel(QObject* Parent) : TFilteredModel(Parent) {}

TListModel::~TListModel() = default;

#include <iterator>

int TListModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : Rows();
}

// The view asks for an index of every row it lays out: without the checks
// of the base class, that is a good part faster for a long list.
QModelIndex TListModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    return Column == 0 && Row >= 0 && Row < Rows() && !Parent.isValid() ? createIndex(Row, 0) : QModelIndex();
}

QVariant TListModel::data(const QModelIndex& Index, int Role) const
{
    if (IsHintRole(Role))
        return Hint && checkIndex(Index, CheckIndexOption::IndexIsValid) ? HintData(Hint(ItemAt(Index.row())), Role)
                                                                         : QVariant();
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid))
        return {};
    if (Role != Qt::DisplayRole)
        return MoreData ? MoreData(ItemAt(Index.row()), Role) : QVariant();
    return DisplayName(FItems[static_cast<std::size_t>(ItemAt(Index.row()))]);
}

void TListModel::ItemsChanged()
{
    // With no rows, index(0) would be invalid, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

int TListModel::Add(String Item)
{
    FItems.push_back(std::move(Item));
    if (!FBatching)
        AnnounceNew();
    return Count() - 1;
}

void TListModel::Append(std::vector<String>&& Items)
{
    if (FItems.empty())
        FItems = std::move(Items);
    else
        FItems.insert(FItems.end(), std::make_move_iterator(Items.begin()), std::make_move_iterator(Items.end()));
    if (!FBatching)
        AnnounceNew();
}

void TListModel::Clear()
{
    beginResetModel();
    FreeLater(FItems, FItems.size());
    FShown = 0;
    if (FFilter)
        FFilter->ItemsCleared();
    endResetModel();
}

void TListModel::SetBatching(bool Batching)
{
    FBatching = Batching;
    if (!FBatching)
        AnnounceNew();
}

int TListModel::ItemAt(int Row) const
{
    return Hiding() ? FFilter->ItemAt(Row) : Row;
}

int TListModel::RowOf(int Item) const
{
    // An item still waiting in an open batch is at or past FShown, so it has no row yet.
    if (Item < 0 || Item >= FShown)
        return -1;
    return Hiding() ? FFilter->RowOf(Item) : Item;
}

int TListModel::Rows() const
{
    return Hiding() ? FFilter->RowCount() : FShown;
}

void TListModel::AnnounceNew()
{
    if (FShown == Count())
        return;
    if (Hiding()) {
        // Raised before the call, since the filter matches items only up to Announced(), which is
        // FShown.
        FShown = Count();
        FFilter->ItemsAnnounced(); // which of them show is the filter's to say
        return;
    }
    // With 3 items announced and 5 stored, rows 3 to 4 are inserted; FShown must grow between
    // begin and end, as it is the row count here.
    beginInsertRows({}, FShown, Count() - 1);
    FShown = Count();
    endInsertRows();
}

void TListModel::ChangeRows(const std::function<void()>& Change)
{
    ChangeRowsKeeping(
        Change, [this](const QModelIndex& Index) { return ItemAt(Index.row()); },
        [this](int Item) {
            const int Row = RowOf(Item);
            return Row < 0 ? QModelIndex() : createIndex(Row, 0);
        });
}

void TListModel::AppendRows(const std::function<void()>& Append, int Added)
{
    // Read before Append runs, because Append makes Rows() grow: 10 rows and 3 added give 10 to
    // 12. Added must be at least 1.
    const int First = Rows();
    beginInsertRows({}, First, First + Added - 1);
    Append();
    endInsertRows();
}
