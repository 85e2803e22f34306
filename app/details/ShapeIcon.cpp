#include "app/details/ShapeIcon.h"

#include "platform/controls/VectorIcon.h"

#include <QPainter>
#include <QPen>

namespace {

// Each kind a shape of its own, so that no one needs to tell colours apart:
// a grid (base table), a lens (view), a diamond (system view), a rising
// triangle (sequence), a dashed square (temporary table).
void DrawShape(QPainter& Painter, TTableKind Kind)
{
    const QRectF Box(2.5, 2.5, 11, 11);
    switch (Kind) {
    case TTableKind::BaseTable:
        Painter.drawRect(Box);
        Painter.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
        Painter.drawLine(QPointF(2.5, 10), QPointF(13.5, 10));
        Painter.drawLine(QPointF(8, 6.5), QPointF(8, 13.5));
        break;
    case TTableKind::View:
        Painter.drawEllipse(Box);
        Painter.setBrush(Painter.pen().color());
        Painter.drawEllipse(QPointF(8, 8), 2, 2);
        break;
    case TTableKind::SystemView: {
        const QPointF Diamond[] = {{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}};
        Painter.drawPolygon(Diamond, 4);
        break;
    }
    case TTableKind::Sequence: {
        const QPointF Triangle[] = {{2, 14}, {14, 14}, {14, 2}};
        Painter.drawPolygon(Triangle, 3);
        break;
    }
    case TTableKind::Temporary: {
        QPen Dashed = Painter.pen();
        Dashed.setStyle(Qt::DashLine);
        Painter.setPen(Dashed);
        Painter.drawRect(Box);
        break;
    }
    case TTableKind::Unknown:
        break;
    }
}

} // namespace

QIcon ShapeIcon(TTableKind Kind)
{
    if (Kind == TTableKind::Unknown)
        return {};
    // In the text's colour, the selection's text colour when selected.
    return VectorIcon(QStringLiteral("table-kind"),
                      [Kind](QPainter& Painter, const QPalette& Palette, QPalette::ColorGroup Group, QIcon::Mode Mode) {
                          const QPalette::ColorRole Role =
                              Mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::Text;
                          Painter.setPen(QPen(Palette.color(Group, Role), 1.2));
                          Painter.setBrush(Qt::NoBrush);
                          DrawShape(Painter, Kind);
                      });
}
