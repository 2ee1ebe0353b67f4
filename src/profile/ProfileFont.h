// Colours and fonts as the profile keeps them, free of any widget type.
//
// A colour is a 32-bit value with red in the low byte, green in the second,
// blue in the third and the top byte zero (8388608 = 0x800000 is dark blue,
// 255 is pure red): the layout "qor.ini" stores in decimal.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace qor {

using TColor = int32_t;

constexpr TColor RgbToColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | TColor(g & 0xFF) << 8 | TColor(b & 0xFF) << 16;
}
inline QColor ColorToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor QColorToColor(const QColor &c) { return RgbToColor(c.red(), c.green(), c.blue()); }

// The ordinals are what "qor.ini" stores.
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            Include(s);
    }
    constexpr bool Contains(TFontStyle s) const { return (FBits >> s) & 1U; }
    constexpr void Include(TFontStyle s) { FBits = uint8_t(FBits | (1U << s)); }
    constexpr void Exclude(TFontStyle s) { FBits = uint8_t(FBits & ~(1U << s)); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TFontStyles &) const = default;

private:
    uint8_t FBits = 0;
};

// A font of the chat or the users list: what the settings dialog edits and
// the windows turn into a QFont and a text colour.
struct TProfileFont {
    QString Name;
    int Size = 10; // points
    TColor Color = 0;
    TFontStyles Style;

    QFont ToQFont() const
    {
        QFont font(Name, Size > 0 ? Size : 10);
        font.setBold(Style.Contains(fsBold));
        font.setItalic(Style.Contains(fsItalic));
        font.setUnderline(Style.Contains(fsUnderline));
        font.setStrikeOut(Style.Contains(fsStrikeOut));
        return font;
    }
    bool operator==(const TProfileFont &) const = default;
};

} // namespace qor
