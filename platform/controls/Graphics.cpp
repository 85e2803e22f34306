#include "platform/controls/Graphics.h"

#include "platform/controls/DisplayText.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstdlib>

QColor ToQColor(TColor Color, const QPalette& Palette)
{
    switch (Color) {
    case clBtnFace: return Palette.color(QPalette::Button);
    case clWindow: return Palette.color(QPalette::Base);
    case clWindowText: return Palette.color(QPalette::WindowText);
    }
    // Reached only by a value outside the enumerators.
    return Palette.color(QPalette::WindowText);
}

TPropTable TFont::Published() const
{
    static constexpr TPropInfo Table[] = {
        props::Enum<&TFont::Charset>("Charset", CharsetNames),
        accessors::Enum<&TFont::Color, &TFont::SetColor>("Color", ColorNames),
        accessors::Int32<&TFont::Height, &TFont::SetHeight>("Height"),
        accessors::Text<&TFont::Name, &TFont::SetName>("Name"),
    };
    return Table;
}

// A setting that changes nothing announces nothing: a form's description
// repeats the default font, and each announcement sets the window's font
// and palette again.
void TFont::SetName(String Value)
{
    if (Value == FName)
        return;
    FName = std::move(Value);
    Changed();
}

void TFont::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

QFont TFont::ToQFont() const
{
    const QString Family = DisplayText(FName);
    QFont Font(QFontDatabase::hasFamily(Family) ? Family : QStringLiteral("sans-serif"));
    Font.setStyleHint(QFont::SansSerif);
    // Larger than any screen; keeps an absurd stored height drawable.
    constexpr std::int64_t MaxPixels = 4096;
    // The sign is dropped, so -11 and 11 both give 11 pixels. Widening to 64 bits first keeps abs
    // from overflowing on the lowest int. Zero skips the call, as a pixel size must be positive,
    // and leaves the default size.
    if (FHeight != 0)
        Font.setPixelSize(static_cast<int>(std::min(std::abs(std::int64_t{FHeight}), MaxPixels)));
    return Font;
}
