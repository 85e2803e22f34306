/*
 * Answers assistive technology's questions about a TTreeItemView. The factory at the end wraps the
 * view in a TTreeAccessible, which finds rows by asking the view what stands at a row number, a
 * point or the cursor, and hands out a TTreeCell for it. Cells are registered with Qt when first
 * asked for, their ids kept in a hash so that the same index gives the same object, and dropped
 * when the view announces new rows. A cell reads from the view and the model at the moment of the
 * call, so it has no copy of text or state that could go stale.
 */
#include "platform/controls/TreeAccessible.h"

#include "platform/controls/TreeItemView.h"

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One row as a screen reader sees it. A client may hold on to a cell while the view or the row
// goes away, so both are held in ways that notice this, and isValid() is asked before either is
// used for content.
class TTreeCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TTreeCell(TTreeItemView* View, const QModelIndex& Index) : FView(View), FIndex(Index) {}

    bool isValid() const override { return FView && FIndex.isValid(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FView); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override
    {
        // Tests the view itself, not isValid(): the role depends on the view's mode alone, and the
        // view may be gone already.
        return FView && FView->isFlat() ? QAccessible::ListItem : QAccessible::TreeItem;
    }

    QString text(QAccessible::Text Kind) const override
    {
        if (!isValid())
            return {};
        if (Kind == QAccessible::Description)
            return FIndex.data(Qt::AccessibleDescriptionRole).toString();
        if (Kind != QAccessible::Name)
            return {};
        const QString Name = FIndex.data(Qt::AccessibleTextRole).toString();
        return Name.isEmpty() ? FIndex.data(Qt::DisplayRole).toString() : Name;
    }

    QRect rect() const override
    {
        // visualRect answers in viewport coordinates, so the viewport, not the view with its
        // frame, does the mapping to the screen. A row under a closed node has no rectangle and
        // gives an empty one.
        const QRect Item = isValid() ? FView->visualRect(FIndex) : QRect();
        return Item.isValid() ? QRect(FView->viewport()->mapToGlobal(Item.topLeft()), Item.size()) : QRect();
    }

    QAccessible::State state() const override
    {
        QAccessible::State State;
        if (!isValid())
            return State;
        const Qt::ItemFlags Flags = FIndex.flags();
        State.selectable = (Flags & Qt::ItemIsSelectable) != 0;
        State.selected = isSelected();
        State.focusable = true;
        State.focused = FView->hasFocus() && FView->currentIndex() == FIndex;
        // The flag is tested before hasChildren, so the model is not asked about a row that says
        // it has none.
        State.expandable =
            !FView->isFlat() && !(Flags & Qt::ItemNeverHasChildren) && FIndex.model()->hasChildren(FIndex);
        State.expanded = FView->isExpanded(FIndex);
        // Claimed only for a row that can open; otherwise a leaf would be announced as closed.
        State.collapsed = State.expandable && !State.expanded;
        // A row scrolled out of the viewport still has a row number and does not count as
        // invisible; one under a closed node has none.
        State.invisible = FView->rowOf(FIndex) < 0;
        return State;
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        // The cast matters: the cell interface is a second base at another address than the
        // object's start, and the caller turns the void pointer straight back into that base.
        return Type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && FView->selectionModel() && FView->selectionModel()->isSelected(FIndex);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return isValid() ? FView->rowOf(FIndex) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Becomes null by itself when the view is destroyed.
    QPointer<TTreeItemView> FView;
    // Persistent, so that rows inserted above do not leave the cell pointing at a different node.
    QPersistentModelIndex FIndex;
};

// The cells are made as they are asked for, and forgotten whenever the rows
// change, so a million rows cost nothing until read.
class TTreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TTreeAccessible(TTreeItemView* View) : QAccessibleWidget(View, QAccessible::Tree)
    {
        // The connection's context is the view, not this object, which is no QObject. Qt therefore
        // cuts it when the view dies but not when this object does; the destructor has to do that.
        FLaidOut = QObject::connect(View, &TTreeItemView::rowsLaidOut, View, [this] { Forget(); });
    }
    ~TTreeAccessible() override
    {
        QObject::disconnect(FLaidOut);
        Forget();
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }
    // Asked of the view on each call, since setFlat can change it after the base was given its
    // fixed role.
    QAccessible::Role role() const override { return View().isFlat() ? QAccessible::List : QAccessible::Tree; }
    int childCount() const override { return View().rowCount(); }
    QAccessibleInterface* child(int Index) const override { return cellAt(Index, 0); }
    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        // The call goes through interface_cast, so an interface that is not a table cell yields
        // null here and -1 as the answer. The const_cast is needed because Qt's accessor is not
        // const.
        auto* Cell = const_cast<QAccessibleInterface*>(Child)->tableCellInterface();
        return Cell ? Cell->rowIndex() : -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override
    {
        // A point beside the rows gives an invalid index, which Cell turns into null.
        return Cell(View().indexAt(View().viewport()->mapFromGlobal(QPoint(X, Y))));
    }
    QAccessibleInterface* focusChild() const override
    {
        return View().hasFocus() ? Cell(View().currentIndex()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int Row, int Column) const override
    {
        return Column == 0 ? Cell(View().indexAtRow(Row)) : nullptr;
    }
    int columnCount() const override { return 1; }
    int rowCount() const override { return View().rowCount(); }
    // With a single column, selected indexes and selected rows are the same number.
    int selectedCellCount() const override { return static_cast<int>(Selected().size()); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> Cells;
        for (const QModelIndex& Index : Selected())
            Cells.append(Cell(Index));
        return Cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> Rows;
        for (const QModelIndex& Index : Selected())
            Rows.append(View().rowOf(Index));
        return Rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int Row) const override
    {
        const QModelIndex Index = View().indexAtRow(Row);
        return Index.isValid() && View().selectionModel()->isSelected(Index);
    }
    // Replaces the whole selection, while unselectRow leaves the other rows as they are.
    bool selectRow(int Row) override { return Select(Row, QItemSelectionModel::ClearAndSelect); }
    bool unselectRow(int Row) override { return Select(Row, QItemSelectionModel::Deselect); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // RowsChanged emits rowsLaidOut before it sends this event, so the hash is usually empty by
    // now; cells made in between are dropped here.
    void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

private:
    TTreeItemView& View() const { return *static_cast<TTreeItemView*>(widget()); }
    QModelIndexList Selected() const
    {
        return View().selectionModel() ? View().selectionModel()->selectedIndexes() : QModelIndexList();
    }
    bool Select(int Row, QItemSelectionModel::SelectionFlags Command)
    {
        const QModelIndex Index = View().indexAtRow(Row);
        if (!Index.isValid() || !View().selectionModel())
            return false;
        View().selectionModel()->select(Index, Command);
        return true;
    }
    // Finds or makes the cell for an index. Null stands for "no such row", so callers can pass on
    // whatever index the view gave them.
    QAccessibleInterface* Cell(const QModelIndex& Index) const
    {
        if (!Index.isValid())
            return nullptr;
        if (const auto Found = FCells.constFind(Index); Found != FCells.constEnd())
            return QAccessible::accessibleInterface(*Found);
        auto* Made = new TTreeCell(&View(), Index);
        // Registering hands the object to Qt, which from then on owns it under the returned id.
        // That is why the hash keeps ids and Forget deletes through Qt rather than with delete.
        FCells.insert(Index, QAccessible::registerAccessibleInterface(Made));
        return Made;
    }
    void Forget() const
    {
        for (const QAccessible::Id Id : std::as_const(FCells))
            QAccessible::deleteAccessibleInterface(Id);
        FCells.clear();
    }

    QMetaObject::Connection FLaidOut;
    // Keyed by plain indexes, which hold good only until the rows change: the hash must be emptied
    // then, or a new node could be given an old node's cell. Mutable because Qt's const queries
    // fill it.
    mutable QHash<QModelIndex, QAccessible::Id> FCells;
};

// Qt offers the factory a class name together with the object. Null means "not mine" and lets Qt
// go on looking, so other widgets keep their usual interface.
QAccessibleInterface* TreeFactory(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String("TTreeItemView") && Object && Object->isWidgetType())
        return new TTreeAccessible(static_cast<TTreeItemView*>(Object));
    return nullptr;
}

} // namespace

void InstallTreeAccessibility()
{
    // The initialiser of a local static runs on the first call alone, so every view's constructor
    // can call this.
    static const bool Installed = [] {
        QAccessible::installFactory(&TreeFactory);
        return true;
    }();
    (void)Installed;
}
