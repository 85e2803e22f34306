// A list box: one column of items, unsorted, one selected at a time.
#pragma once

#include "platform/controls/Control.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class QAbstractItemView;
class TFilterField;
class TListModel;
class TItemHeightDelegate;

class TListBox : public TControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    std::string_view ClassName() const override { return "TListBox"; }
    TPropTable Published() const override;

    // Add appends a new last item; items added between BeginUpdate and the
    // outermost EndUpdate reach the view as one insertion.
    TStrings& Items() { return *FItems; }
    const TStrings& Items() const { return *FItems; }
    void Clear() { FItems->Clear(); }

    // The selected item, -1 when none. Setting an index outside the items,
    // or of an item the filter hides, selects none.
    int ItemIndex() const;
    void SetItemIndex(int Index);

    // The height of every row in pixels; 0 leaves it to the font.
    int ItemHeight() const;
    void SetItemHeight(int Value);

    // Gives each item a hint (tooltip and accessible description) by its
    // index; an empty hint gives none.
    void SetItemHint(std::function<String(int Index)> Hint);
    // Gives each item what it shows besides its name and hint, by role (an
    // icon, a trailing text: ItemRoles.h); ItemsChanged tells the view that
    // it, or a hint, changed.
    void SetItemData(std::function<QVariant(int Index, int Role)> Data);
    void ItemsChanged();

    // Typing in the list (or Ctrl+F) opens its filter field: the list then
    // shows only the items whose names match, and items that arrive are
    // filtered too; items keep their indexes. A new text keeps the selected
    // item while it shows, else selects the first match (none if none).
    TFilterField* FilterField() const;

    // The view: every row as high as the first, laid out without walking
    // the rows, so a million names cost no more to show than ten.
    QAbstractItemView* View() const;

private:
    void SelectAMatch();

    TListModel* FModel;           // owned by the view
    TItemHeightDelegate* FHeights; // owned by the view
    std::unique_ptr<TStrings> FItems;
    QPointer<TFilterField> FFilterField; // in the view's parent widget
};
