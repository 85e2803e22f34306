#include "platform/controls/VectorIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace {

// The units a side of the square the drawing is made on.
constexpr qreal kGrid = 16;

class TVectorEngine : public QIconEngine {
public:
    TVectorEngine(QString Key, TDrawIcon Draw) : FKey(std::move(Key)), FDraw(std::move(Draw)) {}

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) override
    {
        const qreal Side = std::min(Rect.width(), Rect.height());
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->translate(Rect.x() + (Rect.width() - Side) / 2, Rect.y() + (Rect.height() - Side) / 2);
        Painter->scale(Side / kGrid, Side / kGrid);
        FDraw(*Painter, QGuiApplication::palette(), Mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Normal,
              Mode);
        Painter->restore();
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return scaledPixmap(Size, Mode, State, 1);
    }

    // Size is in the device's pixels, Scale how many of them make one of the
    // window's: the drawing is made at every one of them.
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override
    {
        QPixmap Pixmap(Size);
        Pixmap.fill(Qt::transparent);
        Pixmap.setDevicePixelRatio(Scale);
        QPainter Painter(&Pixmap);
        paint(&Painter, QRect(QPoint(), (QSizeF(Size) / Scale).toSize()), Mode, State);
        return Pixmap;
    }

    QIconEngine* clone() const override { return new TVectorEngine(FKey, FDraw); }
    QString key() const override { return FKey; }

private:
    QString FKey;
    TDrawIcon FDraw;
};

} // namespace

QIcon VectorIcon(QString Key, TDrawIcon Draw)
{
    return QIcon(new TVectorEngine(std::move(Key), std::move(Draw)));
}
