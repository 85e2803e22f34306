/*
 * Shows a list of strings in a flat tree view, with a filter field that narrows the rows. The
 * strings live in the model: the string list handed out as the box's items only forwards to it,
 * and the view draws from it. Typed filter text goes to the model, which reports back through
 * Filtered; the selection and the field's summary then follow. Callers count items while the view
 * counts rows, so indexes are translated in both directions.
 */
#include "platform/controls/ListBox.h"

#include "platform/controls/FilterField.h"
#include "platform/controls/ListModel.h"

#include "platform/controls/TreeItemView.h"

#include <QStyledItemDelegate>

// Gives every row the list box's ItemHeight. The view asks only the first
// row, since all rows are of one size.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Zero or less keeps the height the style gives; 20 makes a row 20 pixels high and leaves its
    // width alone.
    int Height = 0;

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
        if (Height > 0)
            Size.setHeight(Height);
        return Size;
    }
};

namespace {

// The list box's items as a string list; they live in the model.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TListModel& Model) : FModel(Model) {}
    std::string_view ClassName() const override { return "TListBoxStrings"; }
    int Count() const override { return FModel.Count(); }
    const String& Get(int Index) const override { return FModel.Get(Index); }
    int Add(String S) override { return FModel.Add(std::move(S)); }
    void AddStrings(std::vector<String>&& Strings) override { FModel.Append(std::move(Strings)); }
    void Clear() override { FModel.Clear(); }

protected:
    void SetUpdateState(bool Updating) override { FModel.SetBatching(Updating); }

private:
    TListModel& FModel;
};

} // namespace

// The base is constructed first, with the new view, so View() already works in the initializers
// below.
TListBox::TListBox(TComponent* AOwner)
    : TControl(AOwner, new TTreeItemView),
      FModel(new TListModel(View())),
      FHeights(new TItemHeightDelegate(View())),
      FItems(std::make_unique<TListBoxStrings>(*FModel))
{
    auto* V = static_cast<TTreeItemView*>(View());
    // A list view lays out every row, and keeps a place for each, whenever
    // the rows change; the flat tree view finds a row by its number.
    V->setFlat(true);
    V->setSelectionMode(QAbstractItemView::SingleSelection);
    V->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not own its delegate; the delegate lives as long as the view because the view
    // is its parent.
    V->setItemDelegate(FHeights);
    V->setModel(FModel);

    // Made after setModel, because the field expects a view that has its model.
    FFilterField = new TFilterField(*V);
    FFilterField->TextChanged = [this](const QString& Text) { FModel->SetFilter(Text); };
    FFilterField->Summarize = [this] { return FilterSummary(FModel->rowCount(), FModel->Announced()); };
    FModel->Filtered = [this](bool NewText) {
        // Without a new text the selection is left alone and only the summary is renewed.
        if (NewText)
            SelectAMatch();
        FFilterField->Refresh();
    };
}

TListBox::~TListBox()
{
    // The field's callbacks capture this list box, so it is destroyed before the members they use.
    delete FFilterField.data();
}

TFilterField* TListBox::FilterField() const
{
    return FFilterField;
}

TPropTable TListBox::Published() const
{
    static constexpr auto Table = accessors::Join(
        ControlProperties, std::array{accessors::Int32<&TListBox::ItemHeight, &TListBox::SetItemHeight>("ItemHeight")});
    return Table;
}

// Returns -1 when nothing is selected. If a filter leaves items 4 and 9, selecting the second row
// gives ItemAt(1), which is 9.
int TListBox::ItemIndex() const
{
    const QModelIndexList Selected = View()->selectionModel()->selectedRows();
    return Selected.isEmpty() ? -1 : FModel->ItemAt(Selected.first().row());
}

// An Index that leads to no valid row clears the selection and the current item.
void TListBox::SetItemIndex(int Index)
{
    const QModelIndex Item = FModel->index(FModel->RowOf(Index));
    if (Item.isValid())
        View()->selectionModel()->setCurrentIndex(Item, QItemSelectionModel::ClearAndSelect);
    else
        View()->selectionModel()->clear();
}

void TListBox::SelectAMatch()
{
    ::SelectAMatch(*View(), !FModel->FilterText().isEmpty(), [this] { return FModel->index(0); });
}

int TListBox::ItemHeight() const
{
    return FHeights->Height;
}

void TListBox::SetItemHeight(int Value)
{
    FHeights->Height = Value;
    // Changing the delegate's field tells the view nothing, so it is made to lay out its rows
    // again.
    View()->doItemsLayout();
}

void TListBox::SetItemHint(std::function<String(int Index)> Hint)
{
    FModel->Hint = std::move(Hint);
}

void TListBox::SetItemData(std::function<QVariant(int Index, int Role)> Data)
{
    FModel->MoreData = std::move(Data);
    FModel->ItemsChanged();
}

void TListBox::ItemsChanged()
{
    FModel->ItemsChanged();
}

// The cast holds because the constructor always passes a TTreeItemView to the base.
QAbstractItemView* TListBox::View() const
{
    return static_cast<TTreeItemView*>(Widget());
}
