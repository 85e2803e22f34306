// Icons drawn as vectors whenever they are painted: sharp at any scale,
// never enlarged from a smaller picture, and in the colours of the palette
// as it is at that moment (a dark one too).
#pragma once

#include <QIcon>
#include <QPalette>

#include <functional>

class QPainter;

// Draws an icon on a square of 16 units a side (the painter is scaled to
// the size asked for), in Palette's colours of Group; Mode tells a selected,
// active or disabled icon.
using TDrawIcon =
    std::function<void(QPainter& Painter, const QPalette& Palette, QPalette::ColorGroup Group, QIcon::Mode Mode)>;

// The icon that Draw paints; Key names its kind of icon.
QIcon VectorIcon(QString Key, TDrawIcon Draw);
