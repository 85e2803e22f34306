// Draws an item as the view's own delegate does, with the item's trailing
// text (TrailingTextRole) right-aligned after its name, which gives way to it.
#pragma once

#include <QAbstractItemDelegate>
#include <QPointer>

class QAbstractItemView;

class TDetailsDelegate : public QAbstractItemDelegate {
public:
    // Takes the place of View's delegate, which still draws the item and
    // says its size.
    static void Install(QAbstractItemView& View);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TDetailsDelegate(QAbstractItemView& View, QAbstractItemDelegate* Inner);

    QPointer<QAbstractItemDelegate> FInner;
};
