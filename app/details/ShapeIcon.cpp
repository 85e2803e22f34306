#include "app/details/ShapeIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>

#include <algorithm>

namespace {

// The shapes are drawn on a grid of this many units a side.
constexpr qreal kGrid = 16;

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

class TShapeEngine : public QIconEngine {
public:
    explicit TShapeEngine(TTableKind Kind) : FKind(Kind) {}

    // In the palette's text colour as it is when painted, the selection's
    // text colour for a selected item, dimmed when disabled.
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) override
    {
        const QPalette Palette = QGuiApplication::palette();
        const QPalette::ColorGroup Group = Mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Normal;
        const QPalette::ColorRole Role = Mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::Text;
        const qreal Side = std::min(Rect.width(), Rect.height());
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->translate(Rect.x() + (Rect.width() - Side) / 2, Rect.y() + (Rect.height() - Side) / 2);
        Painter->scale(Side / kGrid, Side / kGrid);
        Painter->setPen(QPen(Palette.color(Group, Role), 1.2));
        Painter->setBrush(Qt::NoBrush);
        DrawShape(*Painter, FKind);
        Painter->restore();
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return scaledPixmap(Size, Mode, State, 1);
    }

    // Size is in the device's pixels, Scale how many of them make one of the
    // window's: the shape is drawn at every one of them, never enlarged from
    // a smaller picture.
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override
    {
        QPixmap Pixmap(Size);
        Pixmap.fill(Qt::transparent);
        Pixmap.setDevicePixelRatio(Scale);
        QPainter Painter(&Pixmap);
        paint(&Painter, QRect(QPoint(), (QSizeF(Size) / Scale).toSize()), Mode, State);
        return Pixmap;
    }

    QIconEngine* clone() const override { return new TShapeEngine(FKind); }
    QString key() const override { return QStringLiteral("TShapeEngine"); }

private:
    TTableKind FKind;
};

} // namespace

QIcon ShapeIcon(TTableKind Kind)
{
    return Kind == TTableKind::Unknown ? QIcon() : QIcon(new TShapeEngine(Kind));
}
