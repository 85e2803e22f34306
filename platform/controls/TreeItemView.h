// A tree of one column whose layout does not walk its rows: every row is as
// high as the first, and a row is found by position from the open nodes
// alone (TreeRows.h). So a node with a million children opens, fills and
// changes its rows (a filter) in a time that does not grow with them.
//
// It draws as a tree view does: each level indented, the style's branch
// indicators, the items through itemDelegate(). A node opens and closes by
// its arrow, a double click, +, -, Right and Left; scrollTo opens the nodes
// above the index first. expanded() fires on every path that opens a node,
// before anything is drawn.
//
// Set flat, it shows a list: the model's top rows only, with neither
// indentation nor branch marks, nothing to open, and a list (of list items)
// for screen readers. A list of a million names is then as cheap.
#pragma once

#include "platform/controls/TreeRows.h"

#include <QAbstractItemView>
#include <vector>

class TTreeItemView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit TTreeItemView(QWidget* Parent = nullptr);
    ~TTreeItemView() override;

    void setModel(QAbstractItemModel* Model) override;

    bool isExpanded(const QModelIndex& Index) const { return FRows.IsOpen(Index); }
    void setExpanded(const QModelIndex& Index, bool Expanded);
    void expand(const QModelIndex& Index);
    void collapse(const QModelIndex& Index);

    bool isFlat() const { return FFlat; }
    void setFlat(bool Flat);

    // The width of a level, in pixels.
    int indentation() const { return FIndentation; }
    void setIndentation(int Pixels);

    // The rows shown, and the one of Index (-1 when it does not show).
    int rowCount() const { return FRows.Count(); }
    int rowOf(const QModelIndex& Index) const { return FRows.RowOf(Index); }
    QModelIndex indexAtRow(int Row) const { return FRows.IndexAt(Row); }
    int rowHeight() const;

    QRect visualRect(const QModelIndex& Index) const override;
    void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& Point) const override;
    void doItemsLayout() override;
    void reset() override;

signals:
    void expanded(const QModelIndex& Index);
    void collapsed(const QModelIndex& Index);
    // The rows shown changed: their number, or which index is at a row.
    void rowsLaidOut();

protected:
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& Rect, QItemSelectionModel::SelectionFlags Command) override;
    QRegion visualRegionForSelection(const QItemSelection& Selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int Dx, int Dy) override;
    void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;

    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void DisconnectModel();
    void RowsChanged();
    int TopRow() const;
    int PageRows() const;
    // The rectangle of the arrow of Index's level, left of its item.
    QRect BranchRect(const QModelIndex& Index, int Y) const;
    bool OnArrow(const QPoint& Point) const;
    bool HasChildren(const QModelIndex& Index) const;
    void Toggle(const QModelIndex& Index);
    void DrawRow(QPainter& Painter, const QModelIndex& Index, int Y);
    void DrawBranches(QPainter& Painter, const QModelIndex& Index, int Y, bool Selected);

    TTreeRows FRows;
    std::vector<QMetaObject::Connection> FModelConnections;
    QPersistentModelIndex FPressed; // where the last press went, to tell a double click
    int FIndentation;
    mutable int FRowHeight = 0; // 0 until there is a row to measure
    bool FFlat = false;
};
