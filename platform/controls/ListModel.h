// The items of a list box: the byte strings themselves, decoded from UTF-8
// only when the view draws them. Items added while a batch is open are
// announced to the view as one insertion when it closes.
#pragma once

#include "platform/Classes.h"

#include <QAbstractListModel>
#include <functional>
#include <vector>

class TListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;

    // Every item, announced or not.
    int Count() const { return static_cast<int>(FItems.size()); }
    const String& Get(int Index) const { return FItems.at(Index); }
    int Add(String Item);
    // Appends Items as one insertion; an empty model takes them over whole.
    void Append(std::vector<String>&& Items);
    void Clear();
    void SetBatching(bool Batching);

    // The hint of the item at an index; empty for none.
    std::function<String(int Index)> Hint;

private:
    void AnnounceNew();

    std::vector<String> FItems;
    int FShown = 0; // items the view knows of: the first FShown
    bool FBatching = false;
};
