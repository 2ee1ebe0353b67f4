/*
 * Paints one colour box. SetColor keeps the colour's low 24 bits, picks a caption (one of sixteen
 * standard names or the upper-case hex form) and picks black or white text. paintEvent then fills
 * the contents with the colour, centres the caption and, when focused, draws a dotted rectangle. A
 * left-button release inside the box or the Space key emits clicked, and the dialog decides what
 * that does.
 */
#include "ui/FormSettingsColorBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

namespace qor
{

namespace
{

// The sixteen colours people know by name.
constexpr std::array<std::pair<TColor, const char *>, 16> kNamedColors = {{
    {RgbToColor(0, 0, 0), "Black"},
    {RgbToColor(128, 0, 0), "Maroon"},
    {RgbToColor(0, 128, 0), "Green"},
    {RgbToColor(128, 128, 0), "Olive"},
    {RgbToColor(0, 0, 128), "Navy"},
    {RgbToColor(128, 0, 128), "Purple"},
    {RgbToColor(0, 128, 128), "Teal"},
    {RgbToColor(128, 128, 128), "Gray"},
    {RgbToColor(192, 192, 192), "Silver"},
    {RgbToColor(255, 0, 0), "Red"},
    {RgbToColor(0, 255, 0), "Lime"},
    {RgbToColor(255, 255, 0), "Yellow"},
    {RgbToColor(0, 0, 255), "Blue"},
    {RgbToColor(255, 0, 255), "Fuchsia"},
    {RgbToColor(0, 255, 255), "Aqua"},
    {RgbToColor(255, 255, 255), "White"},
}};

} // namespace

SettingsColorBox::SettingsColorBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(110, 22);
    // Starting at colour 0 sets the caption and text colour before the first paint.
    SetColor(0);
}

void SettingsColorBox::SetColor(TColor color)
{
    // Higher bits are dropped, so they never reach the caption or the match against the named
    // colours.
    FColor = color & 0xFFFFFF;
    FCaption = ColorName(FColor);
    FTextColor = ReadableTextColor(FColor);
    update();
}

QString SettingsColorBox::ColorName(TColor color)
{
    // Masking again lets this static be called with any value; e.g. (128, 0, 0) matches "Maroon",
    // while (128, 0, 1) falls through to "#800001".
    color &= 0xFFFFFF;
    for (const auto &[value, name] : kNamedColors)
        if (value == color)
            return QString::fromLatin1(name);
    return ColorToQColor(color).name().toUpper();
}

QColor SettingsColorBox::ReadableTextColor(TColor color)
{
    const QColor c = ColorToQColor(color);
    // Navy (0, 0, 128) has largest channel 128, which is not above 130, so it gets white text;
    // Silver (192, 192, 192) gets black.
    return std::max({c.red(), c.green(), c.blue()}) > 130 ? QColor(Qt::black) : QColor(Qt::white);
}

void SettingsColorBox::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        const QRect inside = contentsRect();
        p.fillRect(inside, ColorToQColor(FColor));
        p.setPen(FTextColor);
        p.drawText(inside, Qt::AlignCenter, FCaption);
        if (hasFocus()) {
            p.setPen(QPen(FTextColor, 1, Qt::DotLine));
            p.drawRect(inside.adjusted(2, 2, -3, -3));
        }
    }
    QFrame::paintEvent(event);
}

void SettingsColorBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The release only counts while the pointer is still inside, so pressing and then dragging off
    // the box cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void SettingsColorBox::keyPressEvent(QKeyEvent *event)
{
    // Space is consumed here; every other key goes on to QFrame.
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace qor
