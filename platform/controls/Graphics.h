// Colours and fonts as a form's description names them.
#pragma once

#include "platform/controls/Accessors.h"

#include <QColor>
#include <QFont>
#include <QPalette>

// System colours, resolved against the current palette when applied.
enum TColor : std::uint8_t { clBtnFace, clWindow, clWindowText };
inline constexpr std::string_view ColorNames[] = {"clBtnFace", "clWindow", "clWindowText"};

QColor ToQColor(TColor Color, const QPalette& Palette);

// Held for the description's sake: text is always drawn decoded from UTF-8.
enum TFontCharset : std::uint8_t { ANSI_CHARSET, DEFAULT_CHARSET };
inline constexpr std::string_view CharsetNames[] = {"ANSI_CHARSET", "DEFAULT_CHARSET"};

// A font's settings; a change is reported to OnChange so that the form
// showing the font can apply it.
class TFont : public TPersistent {
public:
    std::string_view ClassName() const override { return "TFont"; }
    TPropTable Published() const override;

    const String& Name() const { return FName; }
    void SetName(String Value);
    // Negative: the characters' pixel height; positive: the pixel height of
    // the character cell, taken here as the characters' height too.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset = DEFAULT_CHARSET;

    // The face named by Name where the system has it, else the system's
    // sans-serif face; at the pixel height given by Height.
    QFont ToQFont() const;

    std::function<void()> OnChange;

private:
    void Changed();

    String FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
};
