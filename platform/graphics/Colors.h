#pragma once
// The platform's colour values and their text form, as stored in configuration texts: a named
// constant ("clDefault", "clWhite", "clBtnFace") where the colour has one, else "$" and eight
// hexadecimal digits (00BBGGRR). System colours are the platform's negative values; ToQColor maps
// them onto the palette of the running style.

#include <QColor>
#include <QString>
#include <cstdint>

class QPalette;

namespace graphics {

using TColor = std::int32_t;  // 0x00BBGGRR; negative: system colour; special constants below

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5, clWindowText = clSystemColor | 8,
                 clBtnFace = clSystemColor | 15, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnShadow = clSystemColor | 16,
                 clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
                 clInfoBk = clSystemColor | 24;

QString ColorToString(TColor color);
// Accepts the names, "$" hexadecimal and decimal numbers; raises runtime::EConvertError otherwise.
TColor StringToColor(const QString &text);
bool TryStringToColor(const QString &text, TColor &color);

// The colour to paint with; clDefault and clNone give an invalid QColor (keep the style's own).
QColor ToQColor(TColor color, const QPalette *palette = nullptr);
TColor FromQColor(const QColor &color);

}  // namespace graphics
