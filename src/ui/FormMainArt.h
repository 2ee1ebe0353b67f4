// The main window's own artwork: every picture a skin package can replace
// (frame, title area, bevels, title strip, timer, image buttons), drawn with
// QPainter in the colours of a palette. The window draws the built-in set
// from the default skin colours; the skin generator in assets/skins draws
// whole skins from other palettes. Pure functions; any thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace qor
{

struct SkinPalette {
    QColor Panel;     // frame and panels
    QColor DarkPanel; // edges, picture placeholder
    QColor Content;   // lists, chat, editors
    QColor Text;
    QColor Text2;  // title-area labels
    QColor Winner; // winning caption
    QColor Accent; // logo, highlights, the send button
};

// The contrast ratio of two colours by WCAG 2 (1 to 21); texts want 4.5.
double ContrastRatio(const QColor &a, const QColor &b);

// The design-time colours (equal to the profile's default skin colours).
SkinPalette DefaultSkinPalette();

// Every picture entry of a skin package, in the order the window loads them.
QStringList SkinEntryNames();

// The natural size of an entry's picture; an empty size for an unknown name.
QSize SkinPictureSize(const QString &entry);

// The entry's picture drawn for the palette; a null image for an unknown
// name. At a scale above 1 the picture has that many pixels per logical
// pixel (its device pixel ratio), for sharp artwork on scaled screens.
QImage DrawSkinPicture(const QString &entry, const SkinPalette &palette, qreal scale = 1);

} // namespace qor

namespace qor
{

// The rank icon of a rank index 0..5 (Newbie .. Hero), 16 x 16 with a
// transparent background; a null image for any other index.
QImage DrawRankIcon(int rankIndex);

// The paperclip of the auto-height toggle, 13 x 10, transparent background.
QImage DrawPaperclip();

} // namespace qor
