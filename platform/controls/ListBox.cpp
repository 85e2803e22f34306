#include "platform/controls/ListBox.h"

#include "platform/controls/FilterField.h"
#include "platform/controls/ListModel.h"

#include <QListView>
#include <QStyledItemDelegate>

// Gives every row the list box's ItemHeight. The view asks only the first
// row, since all rows are of one size.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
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

// Rows laid out in one turn: a few milliseconds' worth.
constexpr int LayoutBatch = 50000;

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

TListBox::TListBox(TComponent* AOwner)
    : TControl(AOwner, new QListView),
      FModel(new TListModel(View())),
      FHeights(new TItemHeightDelegate(View())),
      FItems(std::make_unique<TListBoxStrings>(*FModel))
{
    QListView* V = View();
    V->setUniformItemSizes(true);
    // Scrolling an item at a time keeps a table of every row's scroll value,
    // rebuilt each time the rows change: by the pixel, a new set of a million
    // rows is laid out in half the time. The wheel still scrolls whole rows.
    V->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view lays a new set of rows out a batch at a time, between which
    // the window answers: laying out a million rows at once holds it 25 to
    // 40 ms. The rows are there at once; only the scroll range grows to the
    // whole within a few turns of the event loop.
    V->setLayoutMode(QListView::Batched);
    V->setBatchSize(LayoutBatch);
    V->setSelectionMode(QAbstractItemView::SingleSelection);
    V->setEditTriggers(QAbstractItemView::NoEditTriggers);
    V->setItemDelegate(FHeights);
    V->setModel(FModel);

    FFilterField = new TFilterField(*V);
    FFilterField->TextChanged = [this](const QString& Text) { FModel->SetFilter(Text); };
    FFilterField->Summarize = [this] { return FilterSummary(FModel->rowCount(), FModel->Announced()); };
    FModel->Filtered = [this](bool NewText) {
        if (NewText)
            SelectAMatch();
        FFilterField->Refresh();
    };
}

TListBox::~TListBox()
{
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

int TListBox::ItemIndex() const
{
    const QModelIndexList Selected = View()->selectionModel()->selectedRows();
    return Selected.isEmpty() ? -1 : FModel->ItemAt(Selected.first().row());
}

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

QListView* TListBox::View() const
{
    return static_cast<QListView*>(Widget());
}
