#include "platform/controls/ListModel.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/ItemHint.h"

#include <iterator>

int TListModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : FShown;
}

QVariant TListModel::data(const QModelIndex& Index, int Role) const
{
    if (IsHintRole(Role))
        return Hint && checkIndex(Index, CheckIndexOption::IndexIsValid) ? HintData(Hint(Index.row()), Role) : QVariant();
    if (Role != Qt::DisplayRole || !checkIndex(Index, CheckIndexOption::IndexIsValid))
        return {};
    return DisplayName(FItems[Index.row()]);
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
    FItems.clear();
    FShown = 0;
    endResetModel();
}

void TListModel::SetBatching(bool Batching)
{
    FBatching = Batching;
    if (!FBatching)
        AnnounceNew();
}

void TListModel::AnnounceNew()
{
    if (FShown == Count())
        return;
    beginInsertRows({}, FShown, Count() - 1);
    FShown = Count();
    endInsertRows();
}
