// The items of a list box: the byte strings themselves, decoded from UTF-8
// only when the view draws them. Items added while a batch is open are
// announced to the view as one insertion when it closes.
//
// A filter may leave items out of the rows: then row and item numbers
// differ, and ItemAt and RowOf turn one into the other.
#pragma once

#include "platform/Classes.h"
#include "platform/controls/ListFilter.h"

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <vector>

class TListModel : public TFilteredModel<QAbstractListModel, TListFilter> {
public:
    explicit TListModel(QObject* Parent = nullptr);
    ~TListModel() override;

    int rowCount(const QModelIndex& Parent = {}) const override;
    QModelIndex index(int Row, int Column = 0, const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;

    // Every item, announced or not.
    int Count() const { return static_cast<int>(FItems.size()); }
    const String& Get(int Index) const { return FItems.at(Index); }
    int Add(String Item);
    // Appends Items as one insertion; an empty model takes them over whole.
    void Append(std::vector<String>&& Items);
    void Clear();
    void SetBatching(bool Batching);

    // The items the view knows of, shown or not.
    int Announced() const { return FShown; }
    int ItemAt(int Row) const;
    // The row of Item; -1 while it is not shown.
    int RowOf(int Item) const;

    // The hint of the item at an index; empty for none.
    std::function<String(int Index)> Hint;
    // What an item shows besides its name and hint, by role (an icon, a
    // trailing text); an invalid value for none.
    std::function<QVariant(int Index, int Role)> MoreData;
    // Tells the view that what MoreData or Hint gives may have changed.
    void ItemsChanged();

private:
    friend class TListFilter;
    std::unique_ptr<TListFilter> NewFilter() override { return std::make_unique<TListFilter>(*this); }
    int Rows() const;
    void AnnounceNew();
    // Runs Change, which gives the rows other items; every persistent index
    // follows its item, or becomes invalid where the item is no longer shown.
    void ChangeRows(const std::function<void()>& Change);
    void AppendRows(const std::function<void()>& Append, int Added);

    std::vector<String> FItems;
    int FShown = 0; // items the view knows of: the first FShown
    bool FBatching = false;
};
