/*
 * Shows a tree model as one column of rows of equal height, scrolled by whole rows. FRows turns
 * the open nodes into a flat list and maps an index to its row and back; painting, hit tests,
 * selection and cursor moves go through it. The vertical scroll bar's value is the number of the
 * top row, so a row's y is its distance from that row times the row height. Opening, closing and
 * model changes end in RowsChanged, which must run before anyone relies on the new rows: it brings
 * the list, the scroll range and the picture up to date and then tells listeners.
 */
#include "platform/controls/TreeItemView.h"

#include "platform/controls/TreeAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

TTreeItemView::TTreeItemView(QWidget* Parent)
    : QAbstractItemView(Parent), FIndentation(style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this))
{
    InstallTreeAccessibility();
    setSelectionBehavior(SelectRows);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // items take the width and are elided
}

// A model that is the view's child is destroyed after this view is: it must
// no longer reach the rows then.
TTreeItemView::~TTreeItemView()
{
    DisconnectModel();
}

// Cuts only the connections made in setModel. They lead to lambdas, which can be disconnected by
// their handles alone, so the handles are kept.
void TTreeItemView::DisconnectModel()
{
    for (const QMetaObject::Connection& Connection : FModelConnections)
        disconnect(Connection);
    FModelConnections.clear();
}

void TTreeItemView::setModel(QAbstractItemModel* Model)
{
    DisconnectModel();
    FRows.SetModel(Model); // first: the base resets the view
    QAbstractItemView::setModel(Model);
    if (!Model)
        return;
    const auto Changed = [this] { RowsChanged(); };
    // Made after the base's own connections, so these handlers run after the base has dealt with
    // the same signal. A model reset needs no entry: the base answers it by calling reset(),
    // overridden below.
    FModelConnections = {
        connect(Model, &QAbstractItemModel::rowsInserted, this, Changed),
        connect(Model, &QAbstractItemModel::rowsRemoved, this, Changed),
        connect(Model, &QAbstractItemModel::rowsMoved, this, Changed),
        connect(Model, &QAbstractItemModel::layoutChanged, this, Changed),
        connect(Model, &QObject::destroyed, this, [this] { FRows.SetModel(nullptr); }),
    };
}

void TTreeItemView::setExpanded(const QModelIndex& Index, bool Expanded)
{
    if (Expanded)
        expand(Index);
    else
        collapse(Index);
}

// Marks the node open and then tells of it, as Qt's tree view does: a
// handler may add its children, or close it again, before any paint.
void TTreeItemView::expand(const QModelIndex& Index)
{
    // A flat view opens nothing, and neither does an index of another model or a row that declares
    // it has no children.
    if (FFlat || !Index.isValid() || Index.model() != model() || (Index.flags() & Qt::ItemNeverHasChildren))
        return;
    if (!FRows.Open(Index))
        return;
    // Comes before the signal, so that a handler finds the rows, scroll range and accessible cells
    // already matching the open node.
    RowsChanged();
    emit expanded(Index);
}

void TTreeItemView::collapse(const QModelIndex& Index)
{
    if (!FRows.Close(Index))
        return;
    RowsChanged();
    emit collapsed(Index);
}

void TTreeItemView::setFlat(bool Flat)
{
    FFlat = Flat;
    // Only going flat touches the rows. Going back brings the indentation and arrows, which the
    // repaint below is enough to show.
    if (FFlat) {
        FRows.Clear();
        RowsChanged();
    }
    viewport()->update();
}

void TTreeItemView::setIndentation(int Pixels)
{
    FIndentation = std::max(0, Pixels);
    viewport()->update();
}

// The height shared by the rows, measured once on the first row and kept, so a long list costs one
// sizeHint. Zero in FRowHeight means not measured. The result is at least 1, since other methods
// divide by it.
int TTreeItemView::rowHeight() const
{
    if (FRowHeight > 0)
        return FRowHeight;
    const QModelIndex First = FRows.IndexAt(0);
    // With no rows the font's height serves for now and is not stored, so the first real row will
    // still be measured.
    if (!First.isValid())
        return std::max(1, fontMetrics().height());
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    FRowHeight = std::max(1, itemDelegateForIndex(First)->sizeHint(Option, First).height());
    return FRowHeight;
}

QRect TTreeItemView::visualRect(const QModelIndex& Index) const
{
    const int Row = Index.column() == 0 ? FRows.RowOf(Index) : -1;
    if (Row < 0)
        return {};
    // The item starts after one cell per level plus its own arrow: at depth 2 with an indentation
    // of 20 it starts at 60. With row 12, top row 10 and height 18 its y is 36. The rectangle may
    // lie outside the viewport, which callers must expect.
    const int Left = FFlat ? 0 : (TTreeRows::Depth(Index) + 1) * FIndentation;
    return {Left, (Row - TopRow()) * rowHeight(), std::max(1, viewport()->width() - Left), rowHeight()};
}

// Opens the nodes above Index first, as Qt's tree view does.
void TTreeItemView::scrollTo(const QModelIndex& Index, ScrollHint Hint)
{
    if (!Index.isValid() || Index.model() != model())
        return;
    const QPersistentModelIndex Target(Index); // a handler may change the rows
    // Stops as soon as the view is busy with something such as a drag or an edit.
    for (QPersistentModelIndex Above = Index.parent(); Above.isValid() && state() == NoState;
         Above = Above.parent())
        expand(Above);
    // Looked up after the opening, as that may have moved the row; it is missing if a handler
    // closed a node above or removed it.
    const int Row = FRows.RowOf(Target);
    if (Row < 0)
        return;
    const int Page = PageRows();
    int Top = TopRow();
    switch (Hint) {
    case PositionAtTop: Top = Row; break;
    case PositionAtBottom: Top = Row - Page + 1; break;
    case PositionAtCenter: Top = Row - Page / 2; break;
    // Moves as little as possible. With top row 10 and a page of 10, rows 10 to 19 show; row 25
    // makes the top 16, so it becomes the last whole row, and row 12 changes nothing.
    case EnsureVisible:
        if (Row < Top)
            Top = Row;
        else if (Row >= Top + Page)
            Top = Row - Page + 1;
        break;
    }
    // The bar clamps the value, so the cases above need not: row 3 at the bottom of a page of 10
    // asks for -6 and gets 0.
    verticalScrollBar()->setValue(Top);
}

QModelIndex TTreeItemView::indexAt(const QPoint& Point) const
{
    // Negative y must be turned away here: integer division rounds towards zero, so -5 / 18 would
    // hit the top row. The indentation counts as part of the row, which OnArrow relies on.
    if (Point.y() < 0 || Point.x() < 0 || Point.x() >= viewport()->width())
        return {};
    return FRows.IndexAt(TopRow() + Point.y() / rowHeight());
}

// Measures the rows again too: their delegate or its size may have changed.
void TTreeItemView::doItemsLayout()
{
    // Height and rows come first because the base's layout calls updateGeometries, which computes
    // the scroll range from both.
    FRowHeight = 0;
    FRows.Update();
    QAbstractItemView::doItemsLayout();
}

void TTreeItemView::reset()
{
    QAbstractItemView::reset();
    FRows.Clear();
    FRowHeight = 0;
    FPressed = QPersistentModelIndex();
    updateGeometries();
    viewport()->update();
    // This path does not pass through RowsChanged, so it sends the signal itself; the accessible
    // cells made for the old indexes are dropped on it.
    emit rowsLaidOut();
}

QModelIndex TTreeItemView::moveCursor(CursorAction Action, Qt::KeyboardModifiers)
{
    // Persistent, because opening or closing below emits signals whose handlers may change the
    // model.
    const QPersistentModelIndex Current = currentIndex();
    const int Row = FRows.RowOf(Current);
    // With no current row, or one hidden under a closed node, the cursor starts at the first row.
    if (Row < 0)
        return FRows.IndexAt(0);
    const int Last = FRows.Count() - 1;
    switch (Action) {
    case MoveUp:
    case MovePrevious: return FRows.IndexAt(std::max(0, Row - 1));
    case MoveDown:
    case MoveNext: return FRows.IndexAt(std::min(Last, Row + 1));
    case MovePageUp: return FRows.IndexAt(std::max(0, Row - PageRows()));
    case MovePageDown: return FRows.IndexAt(std::min(Last, Row + PageRows()));
    case MoveHome: return FRows.IndexAt(0);
    case MoveEnd: return FRows.IndexAt(Last);
    case MoveLeft:
        // Left closes an open node and stays on it; the next press goes to the parent. A top-level
        // node has none and keeps the cursor.
        if (isExpanded(Current)) {
            collapse(Current);
            return Current;
        }
        return Current.parent().isValid() ? Current.parent() : QModelIndex(Current);
    case MoveRight:
        // Right opens a closed node and stays; the next press goes to its first child, if it has
        // one. An open node may still be empty, hence the rowCount test.
        if (!isExpanded(Current) && HasChildren(Current)) {
            expand(Current);
            return Current;
        }
        return isExpanded(Current) && model()->rowCount(Current) > 0 ? model()->index(0, 0, Current)
                                                                      : QModelIndex(Current);
    }
    return Current;
}

// The base wants pixels while the bar counts rows: top row 10 at height 18 gives 180.
int TTreeItemView::verticalOffset() const
{
    return TopRow() * rowHeight();
}

void TTreeItemView::setSelection(const QRect& Rect, QItemSelectionModel::SelectionFlags Command)
{
    if (!selectionModel())
        return;
    // A drag upwards or to the left gives a rectangle with negative size. Only its vertical extent
    // is used: y 20 to 60 with height 18 and top row 10 selects rows 11 to 13.
    const QRect Area = Rect.normalized();
    const int First = TopRow() + std::max(0, Area.top()) / rowHeight();
    const int Last = std::min(FRows.Count() - 1, TopRow() + std::max(0, Area.bottom()) / rowHeight());
    QItemSelection Selection;
    for (int Row = First; Row <= Last; ++Row) {
        const QModelIndex Index = FRows.IndexAt(Row);
        if (Index.flags() & Qt::ItemIsSelectable)
            Selection.select(Index, Index);
    }
    // Runs even when no row was found, so a command that includes clearing still empties the
    // selection.
    selectionModel()->select(Selection, Command);
}

QRegion TTreeItemView::visualRegionForSelection(const QItemSelection& Selection) const
{
    QRegion Region;
    const int Height = rowHeight();
    const int Top = TopRow();
    // A range covers siblings, but the rows between its ends may include children of open nodes.
    // Taking the whole stretch repaints those too, which does no harm.
    for (const QItemSelectionRange& Range : Selection) {
        const int First = FRows.RowOf(Range.topLeft());
        const int Last = FRows.RowOf(Range.bottomRight());
        if (First < 0 || Last < 0)
            continue;
        // Cut to one row beyond the viewport on either side. Rows 0 to 2 with top row 10 and
        // height 18 give -18 and -126, so nothing is added.
        const int Y = std::max(-Height, (First - Top) * Height);
        const int Bottom = std::min(viewport()->height() + Height, (Last - Top + 1) * Height);
        if (Bottom > Y)
            Region += QRect(0, Y, viewport()->width(), Bottom - Y);
    }
    return Region;
}

void TTreeItemView::updateGeometries()
{
    const int Page = PageRows();
    QScrollBar& Bar = *verticalScrollBar();
    // Ends where the last page is full: 100 rows with 10 to a page give 0 to 90. When rows
    // disappear, the bar pulls its value back into the range.
    Bar.setRange(0, std::max(0, FRows.Count() - Page));
    Bar.setPageStep(Page);
    Bar.setSingleStep(1);
    QAbstractItemView::updateGeometries();
}

// The distances come from the bar and count rows, not pixels, so the viewport is redrawn rather
// than shifted.
void TTreeItemView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TTreeItemView::currentChanged(const QModelIndex& Current, const QModelIndex& Previous)
{
    QAbstractItemView::currentChanged(Current, Previous);
    if (QAccessible::isActive() && Current.isValid() && hasFocus()) {
        QAccessibleEvent Event(this, QAccessible::Focus);
        // The child number is the row number, as TTreeAccessible::child expects.
        Event.setChild(FRows.RowOf(Current));
        QAccessible::updateAccessibility(&Event);
    }
}

void TTreeItemView::paintEvent(QPaintEvent*)
{
    QPainter Painter(viewport());
    const int Height = rowHeight();
    int Y = 0;
    // Starts at the top row and stops below the viewport, so the cost depends on the window's
    // height, not on the number of rows. A last row that is partly cut off is painted too.
    for (int Row = TopRow(); Row < FRows.Count() && Y < viewport()->height(); ++Row, Y += Height)
        DrawRow(Painter, FRows.IndexAt(Row), Y);
}

void TTreeItemView::DrawRow(QPainter& Painter, const QModelIndex& Index, int Y)
{
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    Option.rect = visualRect(Index);
    Option.rect.moveTop(Y);
    const bool Selected = selectionModel() && selectionModel()->isSelected(Index);
    if (Selected)
        Option.state |= QStyle::State_Selected;
    if (Index == currentIndex() && hasFocus())
        Option.state |= QStyle::State_HasFocus;
    if (!(Index.flags() & Qt::ItemIsEnabled))
        Option.state &= ~QStyle::State_Enabled;
    if (HasChildren(Index))
        Option.state |= QStyle::State_Children;
    if (isExpanded(Index))
        Option.state |= QStyle::State_Open;
    // With a single column the item is both the first and the last of its row, so the style draws
    // both ends.
    Option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    if (!FFlat)
        DrawBranches(Painter, Index, Y, Selected);
    itemDelegateForIndex(Index)->paint(&Painter, Option, Index);
}

// Left of the item, one cell per level: the node's own arrow, and the
// style's lines for the levels above it.
void TTreeItemView::DrawBranches(QPainter& Painter, const QModelIndex& Index, int Y, bool Selected)
{
    const int Depth = TTreeRows::Depth(Index);
    QStyleOption Option;
    Option.initFrom(this);
    const QStyle::State Base = Option.state | (Selected ? QStyle::State_Selected : QStyle::State_None);
    // Some styles highlight the whole row. The delegate paints only from the item's left edge on,
    // so the strip before it is filled here, exactly up to where visualRect begins.
    if (Selected && style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this))
        Painter.fillRect(0, Y, (Depth + 1) * FIndentation, rowHeight(), palette().brush(QPalette::Highlight));
    const auto HasSiblingBelow = [this](const QModelIndex& Node) {
        return Node.row() + 1 < model()->rowCount(Node.parent());
    };
    Option.rect = BranchRect(Index, Y);
    Option.state = Base | QStyle::State_Item;
    if (HasSiblingBelow(Index))
        Option.state |= QStyle::State_Sibling;
    if (HasChildren(Index))
        Option.state |= QStyle::State_Children;
    if (isExpanded(Index))
        Option.state |= QStyle::State_Open;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &Option, &Painter, this);
    int Level = Depth - 1;
    // Climbs from the parent to the top level, one cell to the left each time: for a node at depth
    // 2 the arrow is in cell 2, the parent's line in cell 1 and the next in cell 0.
    for (QModelIndex Above = Index.parent(); Above.isValid(); Above = Above.parent(), --Level) {
        // A line runs past this row only when the ancestor has a sibling further down for it to
        // lead to.
        if (!HasSiblingBelow(Above))
            continue;
        Option.rect = QRect(Level * FIndentation, Y, FIndentation, rowHeight());
        Option.state = Base | QStyle::State_Sibling;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &Option, &Painter, this);
    }
}

void TTreeItemView::keyPressEvent(QKeyEvent* Event)
{
    const QModelIndex Current = currentIndex();
    if (!FFlat && Current.isValid() && (Event->key() == Qt::Key_Plus || Event->key() == Qt::Key_Minus)) {
        setExpanded(Current, Event->key() == Qt::Key_Plus);
        Event->accept(); // not a keyboard search, which would look at every sibling
        return;
    }
    QAbstractItemView::keyPressEvent(Event);
}

void TTreeItemView::mousePressEvent(QMouseEvent* Event)
{
    const QPoint Point = Event->position().toPoint();
    // Set before the arrow test, since both Toggle and a following double click use it.
    FPressed = indexAt(Point);
    // A press on the arrow does not reach the base, so it changes neither the selection nor the
    // current row.
    if (Event->button() == Qt::LeftButton && OnArrow(Point)) {
        Toggle(FPressed);
        Event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(Event);
}

// As in Qt's tree view: a double click on an item opens or closes it, one on
// the arrow is one more press of it.
void TTreeItemView::mouseDoubleClickEvent(QMouseEvent* Event)
{
    const QPoint Point = Event->position().toPoint();
    if (state() != NoState || !viewport()->rect().contains(Point))
        return;
    const QPersistentModelIndex Index = indexAt(Point);
    // The rows may have moved between the two clicks. If a different item is now under the mouse,
    // this counts as a plain press.
    if (OnArrow(Point) || !Index.isValid() || Index != FPressed) {
        mousePressEvent(Event);
        return;
    }
    emit doubleClicked(Index); // a handler may change the model
    if (!Index.isValid() || edit(Index, DoubleClicked, Event) || state() != NoState)
        return;
    // Where the style activates on a single click, the base has already done so on the release.
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this))
        emit activated(Index);
    // Asked again, because the handlers of activated may have removed the row.
    if (Index.isValid() && HasChildren(Index))
        Toggle(Index);
}

void TTreeItemView::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) {
        // Dropped before updateGeometries, which measures anew to find how many rows fit on a
        // page.
        FRowHeight = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(Event);
}

// The common end of changes to the rows. The list is updated first because the scroll range is
// computed from its count, and rowsLaidOut precedes the accessibility event so that old cells are
// gone before a client asks again.
void TTreeItemView::RowsChanged()
{
    FRows.Update();
    updateGeometries();
    viewport()->update();
    emit rowsLaidOut();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent Event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&Event);
    }
}

int TTreeItemView::TopRow() const
{
    return verticalScrollBar()->value();
}

// Whole rows that fit, at least 1, so that paging still moves the cursor in a viewport lower than
// one row.
int TTreeItemView::PageRows() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

// The cell just left of the item, which holds its arrow: at depth 1 with an indentation of 20, x
// runs from 20 to 39.
QRect TTreeItemView::BranchRect(const QModelIndex& Index, int Y) const
{
    return {TTreeRows::Depth(Index) * FIndentation, Y, FIndentation, rowHeight()};
}

bool TTreeItemView::OnArrow(const QPoint& Point) const
{
    const QModelIndex Index = indexAt(Point);
    return Index.isValid() && HasChildren(Index) && BranchRect(Index, visualRect(Index).top()).contains(Point);
}

// A "Loading…" row says it never has children; the model is not asked.
bool TTreeItemView::HasChildren(const QModelIndex& Index) const
{
    return !FFlat && Index.isValid() && !(Index.flags() & Qt::ItemNeverHasChildren) && model()->hasChildren(Index);
}

void TTreeItemView::Toggle(const QModelIndex& Index)
{
    setExpanded(Index, !isExpanded(Index));
}
