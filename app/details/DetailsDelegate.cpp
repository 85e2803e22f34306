/*
 * Puts a second, right-aligned text into a view's items by wrapping the delegate the view already
 * has. An item with such a text is split in two: the inner delegate paints the name in a narrowed
 * rectangle, and the strip left over is painted here.
 */
#include "app/details/DetailsDelegate.h"

#include "platform/controls/ItemRoles.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kGap = 12; // pixels between a name and its trailing text

} // namespace

TDetailsDelegate::TDetailsDelegate(QAbstractItemView& View, QAbstractItemDelegate* Inner)
    : QAbstractItemDelegate(&View), FInner(Inner)
{
}

void TDetailsDelegate::Install(QAbstractItemView& View)
{
    QAbstractItemDelegate* Inner = View.itemDelegate();
    if (!Inner)
        Inner = new QStyledItemDelegate(&View);
    View.setItemDelegate(new TDetailsDelegate(View, Inner));
}

void TDetailsDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const QString Trailing = Index.data(TrailingTextRole).toString();
    if (Trailing.isEmpty() || !FInner) {
        if (FInner)
            FInner->paint(Painter, Option, Index);
        return;
    }
    // The trailing text takes at most half the item, so a name keeps some room: in an item 200
    // pixels wide, a text of 130 is held to 100, and the name gets 200 - 100 - 12 = 88.
    const int Width = std::min(Option.fontMetrics.horizontalAdvance(Trailing), Option.rect.width() / 2);
    QStyleOptionViewItem Name = Option;
    Name.rect.setRight(Option.rect.right() - Width - kGap);
    FInner->paint(Painter, Name, Index);

    QRect Strip = Option.rect;
    Strip.setLeft(Name.rect.right() + 1);
    const bool Selected = Option.state & QStyle::State_Selected;
    const QPalette::ColorGroup Group = Option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    Painter->save();
    // The inner delegate was given only the narrowed rectangle, so the selection has to be carried
    // on across the strip.
    if (Selected)
        Painter->fillRect(Strip, Option.palette.brush(Group, QPalette::Highlight));
    Painter->setPen(Option.palette.color(Group, Selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QString Shown = Option.fontMetrics.elidedText(Trailing, Qt::ElideLeft, Width);
    Painter->drawText(Strip.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, Shown);
    Painter->restore();
}

QSize TDetailsDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    return FInner ? FInner->sizeHint(Option, Index) : QSize();
}
