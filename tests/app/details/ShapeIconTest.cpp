// The table kinds' icons: drawn at the device's pixels at any scale, and in
// the colours of the palette in use when they are painted.
#include "app/details/ShapeIcon.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

const TTableKind kKinds[] = {TTableKind::BaseTable, TTableKind::View, TTableKind::SystemView,
                             TTableKind::Sequence, TTableKind::Temporary};

// The mean lightness (0 to 255) of the pixels that the shape covers, weighed
// by how much it covers them; -1 where it covers none.
double InkLightness(const QPixmap& Pixmap)
{
    const QImage Image = Pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    double Ink = 0, Light = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor Pixel = Image.pixelColor(X, Y);
            Ink += Pixel.alphaF();
            Light += Pixel.alphaF() * Pixel.lightness();
        }
    return Ink > 0 ? Light / Ink : -1;
}

// The largest difference of coverage between two pictures of one size, 0 to
// 255; 256 when their sizes differ.
int LargestDifference(const QPixmap& A, const QPixmap& B)
{
    const QImage First = A.toImage().convertToFormat(QImage::Format_Alpha8);
    const QImage Second = B.toImage().convertToFormat(QImage::Format_Alpha8);
    if (First.size() != Second.size())
        return 256;
    int Largest = 0;
    for (int Y = 0; Y < First.height(); ++Y)
        for (int X = 0; X < First.width(); ++X)
            Largest = std::max(Largest, std::abs(qAlpha(First.pixel(X, Y)) - qAlpha(Second.pixel(X, Y))));
    return Largest;
}

// Sets the application's palette for a test, and puts the old one back.
class TPaletteFor {
public:
    TPaletteFor(const QColor& Text, const QColor& Selected) : FOld(QApplication::palette())
    {
        QPalette Palette = FOld;
        Palette.setColor(QPalette::Text, Text);
        Palette.setColor(QPalette::HighlightedText, Selected);
        QApplication::setPalette(Palette);
    }
    ~TPaletteFor() { QApplication::setPalette(FOld); }

private:
    QPalette FOld;
};

} // namespace

TEST(ShapeIcon, IsDrawnAtTheDevicesPixelsAtEveryScale)
{
    for (TTableKind Kind : kKinds) {
        const QIcon Icon = ShapeIcon(Kind);
        for (qreal Scale : {1.0, 1.5, 2.0, 3.0}) {
            const QPixmap Pixmap = Icon.pixmap(QSize(16, 16), Scale);
            EXPECT_EQ(Pixmap.size(), QSize(16, 16) * Scale) << int(Kind) << " at " << Scale;
            EXPECT_EQ(Pixmap.devicePixelRatio(), Scale);
            // The same drawing as at that many pixels, up to the edges' smoothing:
            // not a smaller picture enlarged.
            EXPECT_LE(LargestDifference(Pixmap, Icon.pixmap(QSize(16, 16) * Scale, 1.0)), 16)
                << int(Kind) << " at " << Scale;
        }
    }
    EXPECT_TRUE(ShapeIcon(TTableKind::Unknown).isNull());
}

TEST(ShapeIcon, TakesThePalettesColoursWhenPainted)
{
    for (TTableKind Kind : kKinds) {
        // Made before the palette changes, as the window makes its icons at start.
        const QIcon Icon = ShapeIcon(Kind);
        {
            const TPaletteFor Dark(QColor(235, 235, 235), QColor(20, 20, 20));
            EXPECT_GT(InkLightness(Icon.pixmap(16)), 200) << int(Kind) << ": light on a dark palette";
            EXPECT_LT(InkLightness(Icon.pixmap(16, QIcon::Selected)), 60) << int(Kind) << ": selected";
        }
        const TPaletteFor Light(QColor(15, 15, 15), QColor(250, 250, 250));
        EXPECT_LT(InkLightness(Icon.pixmap(16)), 60) << int(Kind) << ": dark on a light palette";
        EXPECT_GT(InkLightness(Icon.pixmap(16, QIcon::Selected)), 200) << int(Kind) << ": selected";
    }
}
