/*
 * Draws the pictures of the main window's skin with QPainter: the title area, a button strip, a
 * bevelled frame cut into eight pieces, a title tab, a timer bed, and each button in several
 * states plus a mask. DrawSkinPicture sets the thread-local scale, passes the entry name to
 * drawAtScale, which sends it to one drawing function, and then restores the scale. Each drawing
 * function creates its image through blank(), so its coordinates stay in logical pixels at any
 * scale. SkinEntryNames lists every entry the router accepts, and SkinPictureSize draws an entry
 * once to learn its size. DrawRankIcon and DrawPaperclip are separate from all of this: they
 * ignore the palette and scale and draw small transparent icons.
 */
#include "ui/FormMainArt.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qor
{

namespace
{

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

// The preferred ink where it reads on the face (4.5:1), else black or white.
QColor inkOn(const QColor &face, const QColor &preferred)
{
    // 4.5 is the WCAG contrast threshold for normal text, measured by ContrastRatio below.
    if (ContrastRatio(preferred, face) >= 4.5)
        return preferred;
    // When black and white contrast equally with the face, black wins the tie.
    return ContrastRatio(Qt::black, face) >= ContrastRatio(Qt::white, face) ? QColor(Qt::black)
                                                                            : QColor(Qt::white);
}

// The scale the pictures are drawn at (2 for a screen at 200%). It is set
// for the length of one DrawSkinPicture call on the calling thread, so the
// drawing code below keeps to the pictures' own (logical) sizes.
thread_local qreal t_scale = 1;

// A picture of the logical size at the current scale; a QPainter on it
// draws in logical coordinates.
QImage blank(QSize size, const QColor &fill)
{
    // Multiplying a QSize by a qreal rounds each side. For example, 186 x 100 at scale 1.5 gives a
    // 279 x 150 pixel buffer.
    QImage image(size * t_scale, QImage::Format_RGB32);
    // The device pixel ratio makes a QPainter on the image scale every drawing call, so callers
    // never multiply by t_scale themselves.
    image.setDevicePixelRatio(t_scale);
    image.fill(fill);
    return image;
}

// The logical area of a picture made by blank().
QRect area(const QImage &image)
{
    // deviceIndependentSize divides the pixel size by the ratio, which gives back the logical size
    // passed to blank().
    return QRect(QPoint(0, 0), image.deviceIndependentSize().toSize());
}

// A logical rectangle of the picture, as a picture of its own.
QImage cut(const QImage &image, const QRect &r)
{
    const qreal s = image.devicePixelRatio();
    // Logical coordinates are turned into pixels. At ratio 2, the logical rectangle (84, 0, 32,
    // 22) becomes the pixel rectangle (168, 0, 64, 44).
    QImage piece = image.copy(QRect((QPointF(r.topLeft()) * s).toPoint(), (QSizeF(r.size()) * s).toSize()));
    // Setting the ratio again lets area() and later cuts read the piece in logical units.
    piece.setDevicePixelRatio(s);
    return piece;
}

QFont artFont(int pixels, bool bold = true, bool italic = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The title area's background: light at the top, the panel colour below,
// with a thin dark rule along the bottom edge.
void paintTopBackground(QPainter &p, const QRect &r, const SkinPalette &c)
{
    // The gradient runs vertically from the top to the bottom row of r, so it spans the whole
    // title height whatever r's width.
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, mix(c.Panel, Qt::white, 0.55));
    g.setColorAt(0.55, mix(c.Panel, Qt::white, 0.15));
    g.setColorAt(1, c.Panel);
    p.fillRect(r, g);
    // The rule sits on the last row of r, drawn over the gradient.
    p.setPen(mix(c.Panel, c.DarkPanel, 0.8));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

QImage topLeft(const SkinPalette &c)
{
    // The left end of the title area, 186 x 100 logical pixels.
    QImage image = blank({186, 100}, c.Panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintTopBackground(p, area(image), c);
    // The word mark.
    p.setPen(c.Accent);
    p.setFont(artFont(22, true));
    p.drawText(QRect(16, 4, 70, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QOR"));
    p.setPen(c.Text2);
    p.setFont(artFont(12, false, true));
    p.drawText(QRect(76, 10, 100, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Snapquill"));
    // The bed of the connection time.
    p.setPen(QPen(mix(c.Panel, c.DarkPanel, 0.7), 1));
    p.setBrush(mix(c.Panel, Qt::white, 0.35));
    // The half-pixel offsets put the 1-pixel pen on pixel centres, so the outline stays crisp
    // without antialiasing blur.
    p.drawRoundedRect(QRectF(15.5, 36.5, 80, 35), 5, 5);
    // The photo frame with a placeholder figure behind the photo.
    p.setBrush(c.Content);
    p.setPen(QPen(c.DarkPanel, 1.5));
    p.drawRoundedRect(QRectF(114.5, 24.5, 58, 57), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(c.Content, c.DarkPanel, 0.6));
    p.drawEllipse(QPointF(143.5, 44), 9, 9);
    QPainterPath shoulders;
    shoulders.addRoundedRect(QRectF(127, 56, 33, 24), 12, 12);
    // The clip rectangle ends at y = 78, so the shoulders get a flat bottom there, inside the
    // frame whose lower edge is at 81.5. The clip's top (50) lies above the shoulders' top (56),
    // so it cuts nothing off the top.
    p.drawPath(shoulders.intersected([] {
        QPainterPath clip;
        clip.addRect(QRectF(120, 50, 50, 28));
        return clip;
    }()));
    return image;
}

QImage topMiddle(const SkinPalette &c)
{
    // A 64-pixel-wide piece carrying only the title background, with no other marks.
    QImage image = blank({64, 100}, c.Panel);
    QPainter p(&image);
    paintTopBackground(p, area(image), c);
    return image;
}

QImage topRight(const SkinPalette &c)
{
    QImage image = blank({466, 100}, c.Panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintTopBackground(p, area(image), c);
    // The bed of the navigation buttons and of the window buttons.
    p.setPen(QPen(mix(c.Panel, c.DarkPanel, 0.6), 1));
    p.setBrush(mix(c.Panel, c.DarkPanel, 0.3));
    // This bed starts at x = 105.5 and is 372 wide, so it ends at 477.5, beyond the 466-pixel
    // picture. Only its left corners show.
    p.drawRoundedRect(QRectF(105.5, 72.5, 372, 34), 7, 7);
    // Starting at y = -8.5 hides this bed's top corners above the picture, so it hangs from the
    // top edge with only its lower corners rounded.
    p.drawRoundedRect(QRectF(393.5, -8.5, 80, 29), 6, 6);
    return image;
}

QImage buttonsStrip(const SkinPalette &c)
{
    // A 64 x 15 strip with a vertical gradient and a dark line along its top row, x from 0 to 63.
    QImage image = blank({64, 15}, c.DarkPanel);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 15);
    g.setColorAt(0, mix(c.DarkPanel, c.Panel, 0.5));
    g.setColorAt(1, mix(c.DarkPanel, Qt::black, 0.08));
    p.fillRect(area(image), g);
    p.setPen(mix(c.DarkPanel, Qt::black, 0.25));
    p.drawLine(0, 0, 63, 0);
    return image;
}

// The work area's frame: a 200 x 200 picture whose corners and edges are
// cut into the eight bevel pictures.
QImage bevelFrame(const SkinPalette &c)
{
    QImage image = blank({200, 200}, c.Panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area(image), mix(c.Panel, c.DarkPanel, 0.25));
    // The inner panel is 165 x 166 logical pixels. The lighter ring drawn one pixel outside it,
    // and the darker outline on it, form the bevel.
    const QRectF inner(17.5, 16.5, 165, 166);
    p.setPen(QPen(mix(c.Panel, Qt::white, 0.6), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner.adjusted(-1, -1, 1, 1), 8, 8);
    p.setPen(QPen(mix(c.DarkPanel, Qt::black, 0.25), 1));
    p.setBrush(c.Panel);
    p.drawRoundedRect(inner, 7, 7);
    return image;
}

QImage bevelPiece(const QString &name, const SkinPalette &c)
{
    // Corners sit at 0 and 177 (200 - 23) and edges are centred at 84 (84 + 32 = 116), so each
    // piece comes from a region of the frame with the same look. The whole frame is redrawn for
    // every piece.
    static const QHash<QString, QRect> pieces = {
        {"bevel_lt.bmp", {0, 0, 23, 22}},        {"bevel_top.bmp", {84, 0, 32, 22}},
        {"bevel_rt.bmp", {177, 0, 23, 22}},      {"bevel_left.bmp", {0, 84, 23, 32}},
        {"bevel_right.bmp", {177, 84, 23, 32}},  {"bevel_lb.bmp", {0, 177, 23, 23}},
        {"bevel_bottom.bmp", {84, 177, 32, 23}}, {"bevel_rb.bmp", {177, 177, 23, 23}},
    };
    return cut(bevelFrame(c), pieces.value(name));
}

// The captions title strip: a tab hanging from the title area, cut into a
// left end, a middle to stretch and a right end.
QImage titlePiece(const QString &name, const SkinPalette &c)
{
    // The tab is drawn once at 64 x 26 and then cut. Its rounded rectangle starts at y = -10.5, so
    // the top corners lie outside the picture and only the lower corners show.
    QImage whole = blank({64, 26}, mix(c.Panel, c.DarkPanel, 0.25));
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 26);
    g.setColorAt(0, mix(c.Panel, Qt::white, 0.5));
    g.setColorAt(1, c.Panel);
    p.setBrush(g);
    p.setPen(QPen(mix(c.DarkPanel, Qt::black, 0.25), 1));
    p.drawRoundedRect(QRectF(0.5, -10.5, 63, 36), 9, 9);
    // The painter must finish before whole is copied by cut().
    p.end();
    // Any name other than the left or right entry returns the middle piece.
    if (name == "panel_title_left.bmp")
        return cut(whole, {0, 0, 16, 26});
    if (name == "panel_title_right.bmp")
        return cut(whole, {48, 0, 16, 26});
    // The middle is stretched to twice its width.
    const QImage middle = cut(whole, {24, 0, 16, 26});
    // scaled() takes pixel sizes. At scale 2 the 16-logical-pixel middle is 32 pixels wide and
    // becomes 64 x 52, which the restored ratio makes a logical 32 x 26.
    QImage stretched = middle.scaled(middle.size().width() * 2, middle.size().height());
    stretched.setDevicePixelRatio(middle.devicePixelRatio());
    return stretched;
}

QImage timerPicture(const SkinPalette &c)
{
    // A 50 x 36 bed whose left part is taken by the stopwatch drawn below.
    QImage image = blank({50, 36}, mix(c.Panel, Qt::white, 0.2));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mix(c.DarkPanel, Qt::black, 0.3), 1));
    p.setBrush(QColor(0xB9, 0xB8, 0xB6));
    p.drawRoundedRect(QRectF(0.5, 0.5, 49, 35), 6, 6);
    // A small stopwatch in the left corner; the digits sit to its right.
    p.setPen(QPen(QColor(0x50, 0x4A, 0x3C), 1.4));
    p.setBrush(QColor(0xE4, 0xB4, 0x24));
    // The watch face is a circle of radius 5 at (9, 19). The two lines from its centre are the
    // hands, and the short line above is the stem.
    p.drawEllipse(QPointF(9, 19), 5, 5);
    p.drawLine(QPointF(9, 19), QPointF(9, 16));
    p.drawLine(QPointF(9, 19), QPointF(11, 20));
    p.drawLine(QPointF(9, 13), QPointF(9, 12));
    return image;
}

enum class Glyph { None, Back, Next, Refresh, Minimize, Maximize, Close };

// Describes one button picture. size is logical, and kind selects the shape, corner radius,
// background, colours and font that buttonPicture uses.
struct ButtonArt {
    QSize size;
    QString label;
    Glyph glyph = Glyph::None;
    enum Kind { Navigation, Strip, Window, Send } kind = Navigation;
};

const QHash<QString, ButtonArt> &buttonArts()
{
    // The keys are the button part of the entry names "bt_<button>_<state>.bmp". They are the same
    // eleven buttons that SkinEntryNames lists.
    static const QHash<QString, ButtonArt> arts = {
        {"back", {{134, 24}, "Back", Glyph::Back, ButtonArt::Navigation}},
        {"refresh", {{96, 24}, "Refresh", Glyph::Refresh, ButtonArt::Navigation}},
        {"next", {{128, 24}, "Next", Glyph::Next, ButtonArt::Navigation}},
        {"settings", {{115, 16}, "Settings", Glyph::None, ButtonArt::Strip}},
        {"myinfo", {{115, 16}, "My info", Glyph::None, ButtonArt::Strip}},
        {"about", {{115, 16}, "About", Glyph::None, ButtonArt::Strip}},
        {"quit", {{115, 16}, "Quit", Glyph::None, ButtonArt::Strip}},
        {"minimize", {{18, 15}, "", Glyph::Minimize, ButtonArt::Window}},
        {"maximize", {{18, 15}, "", Glyph::Maximize, ButtonArt::Window}},
        {"close", {{18, 15}, "", Glyph::Close, ButtonArt::Window}},
        {"send", {{70, 28}, "Send", Glyph::None, ButtonArt::Send}},
    };
    return arts;
}

// The rounded shape of a button inside its picture; the navigation "Next"
// picture leaves its right end free, where the title area ends.
QRectF buttonShape(const ButtonArt &art)
{
    switch (art.kind) {
    case ButtonArt::Navigation:
        // For "Next", 14 is subtracted instead of 5. With width 128 the shape ends at x = 116.5,
        // leaving about 11 pixels free at the right, against about 2.5 for "Back".
        return QRectF(2.5, 1.5, art.size.width() - (art.glyph == Glyph::Next ? 14 : 5),
                      art.size.height() - 3);
    case ButtonArt::Strip:
        return QRectF(1.5, 0.5, art.size.width() - 3, art.size.height() - 1);
    case ButtonArt::Window:
        return QRectF(0.5, 0.5, art.size.width() - 1, art.size.height() - 1);
    case ButtonArt::Send:
        return QRectF(3.5, 2.5, art.size.width() - 7, art.size.height() - 5);
    }
    // Reached only if kind holds a value outside the four enumerators.
    return {};
}

void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color)
{
    // Saving and restoring keep the glyph's pen and brush from leaking into the label drawing that
    // follows.
    p.save();
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    const QPointF m = box.center();
    switch (glyph) {
    case Glyph::Back:
        p.drawPolygon(QPolygonF({m + QPointF(3, -4), m + QPointF(-3, 0), m + QPointF(3, 4)}));
        break;
    case Glyph::Next:
        p.drawPolygon(QPolygonF({m + QPointF(-3, -4), m + QPointF(3, 0), m + QPointF(-3, 4)}));
        break;
    case Glyph::Refresh:
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree. The arc starts at 100° and spans 290°,
        // ending at 30°, which leaves a gap at the upper right for the arrowhead.
        p.drawArc(QRectF(m.x() - 5, m.y() - 5, 10, 10), 100 * 16, 290 * 16);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({m + QPointF(0, -8), m + QPointF(3.5, -5), m + QPointF(0, -2.5)}));
        break;
    case Glyph::Minimize:
        p.drawLine(m + QPointF(-4, 3), m + QPointF(4, 3));
        break;
    case Glyph::Maximize:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m.x() - 4, m.y() - 3.5, 8, 7));
        p.drawLine(m + QPointF(-4, -2.5), m + QPointF(4, -2.5));
        break;
    case Glyph::Close:
        p.drawLine(m + QPointF(-3.5, -3.5), m + QPointF(3.5, 3.5));
        p.drawLine(m + QPointF(-3.5, 3.5), m + QPointF(3.5, -3.5));
        break;
    case Glyph::None:
        break;
    }
    p.restore();
}

QImage buttonPicture(const ButtonArt &art, const QString &state, const SkinPalette &c)
{
    const QRectF shape = buttonShape(art);
    const qreal radius = art.kind == ButtonArt::Window ? 3 : art.kind == ButtonArt::Strip ? 4 : 6;
    // The mask is black on white and ignores the palette. It is grown by half a pixel so it also
    // covers the outline's antialiased edge.
    if (state == "mask") {
        QImage mask = blank(art.size, Qt::white);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(shape.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
        return mask;
    }
    // The background around the shape matches what lies behind the button.
    const QColor behind = art.kind == ButtonArt::Strip  ? c.DarkPanel
                          : art.kind == ButtonArt::Send ? c.Panel
                                                        : mix(c.Panel, c.DarkPanel, 0.3);
    QImage image = blank(art.size, behind);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The state "inactive" matches none of these flags, so it gets the plain look.
    const bool hot = state == "active", pushed = state == "pushed", disabled = state == "disabled";
    QColor top, bottom, border, ink;
    if (art.kind == ButtonArt::Send) {
        top = mix(c.Accent, Qt::white, hot ? 0.45 : 0.3);
        bottom = mix(c.Accent, Qt::black, pushed ? 0.2 : 0.0);
        border = mix(c.Accent, Qt::black, 0.35);
        ink = Qt::white;
        if (disabled) {
            top = mix(c.Panel, Qt::white, 0.3);
            bottom = c.Panel;
            border = c.DarkPanel;
            ink = mix(c.Panel, Qt::black, 0.35);
        }
    } else if (art.kind == ButtonArt::Window && art.glyph == Glyph::Close && (hot || pushed)) {
        top = QColor(0xE0, 0x4B, 0x3A);
        bottom = QColor(0xB8, 0x2E, 0x22);
        border = QColor(0x8E, 0x20, 0x18);
        ink = Qt::white;
    } else {
        top = mix(c.Panel, Qt::white, hot ? 0.85 : 0.6);
        bottom = mix(c.Panel, Qt::white, hot ? 0.35 : 0.05);
        border = hot ? c.Accent : mix(c.DarkPanel, Qt::black, 0.3);
        ink = hot ? c.Accent : c.Text;
        // Pushed colours override the hot ones, since they are assigned afterwards.
        if (pushed) {
            top = mix(c.Panel, c.DarkPanel, 0.35);
            bottom = mix(c.Panel, Qt::white, 0.2);
            border = c.Accent;
            ink = c.Accent;
        }
        if (disabled) {
            top = bottom = c.Panel;
            ink = mix(c.Panel, Qt::black, 0.35);
        }
    }
    // The label reads on the face where it sits, half way down the gradient.
    if (!disabled)
        ink = inkOn(mix(top, bottom, 0.5), ink);
    QLinearGradient g(0, shape.top(), 0, shape.bottom());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(shape, radius, radius);

    // Content gets 4 pixels of side padding. Pushed buttons shift it one pixel down and right, so
    // the button looks pressed.
    QRectF inner = shape.adjusted(4, 0, -4, 0);
    if (pushed)
        inner.translate(1, 1);
    // Strip buttons use 11-pixel regular text. Send uses 13-pixel bold, and the rest use 12-pixel
    // bold.
    const int px = art.kind == ButtonArt::Strip ? 11 : art.kind == ButtonArt::Send ? 13 : 12;
    p.setFont(artFont(px, art.kind != ButtonArt::Strip));
    const qreal textWidth = art.label.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(art.label);
    if (art.glyph == Glyph::None) {
        p.setPen(ink);
        p.drawText(inner, Qt::AlignCenter, art.label);
    } else if (art.label.isEmpty()) {
        drawGlyph(p, art.glyph, inner, ink);
    } else {
        // Glyph and label centred together; "Next" carries its arrow after the text.
        const qreal gap = 8, glyphWidth = 12, total = glyphWidth + gap + textWidth;
        const qreal left = inner.center().x() - total / 2;
        const bool after = art.glyph == Glyph::Next;
        const QRectF glyphBox(after ? left + textWidth + gap : left, inner.top(), glyphWidth, inner.height());
        // The text box is one pixel wider than the measured advance.
        const QRectF textBox(after ? left : left + glyphWidth + gap, inner.top(), textWidth + 1,
                             inner.height());
        drawGlyph(p, art.glyph, glyphBox, ink);
        p.setPen(ink);
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, art.label);
    }
    return image;
}

// "bt_back_active.bmp" -> ("back", "active").
bool splitButtonEntry(const QString &entry, QString &button, QString &state)
{
    // Only names of the form "bt_<button>_<state>.bmp" are parsed. Anything else returns false and
    // leaves button and state unchanged.
    if (!entry.startsWith("bt_") || !entry.endsWith(".bmp"))
        return false;
    // Removes "bt_" (3 characters) and ".bmp" (4 characters). "bt_myinfo_pushed.bmp" gives
    // "myinfo_pushed".
    const QString core = entry.mid(3, entry.size() - 7);
    const int cut = int(core.lastIndexOf('_'));
    // Rejects a core with no underscore (-1) or an empty button name (0).
    if (cut <= 0)
        return false;
    button = core.left(cut);
    state = core.mid(cut + 1);
    static const QStringList states = {"active", "inactive", "pushed", "mask", "disabled"};
    // Only "send" has a disabled picture. Every other button accepts just the four ordinary
    // states.
    return buttonArts().contains(button) && states.contains(state) &&
           (state != "disabled" || button == "send");
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    // This is the WCAG relative luminance: each sRGB channel is linearised, then the channels are
    // weighted by how bright they look.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The ratio does not depend on argument order and lies between 1 and 21. Black on white gives
    // (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

SkinPalette DefaultSkinPalette()
{
    // Seven colours, given in the order of SkinPalette's members.
    return {QColor(0xD4, 0xD2, 0xD1), QColor(0xB7, 0xB9, 0xBC), QColor(0xEE, 0xED, 0xED), QColor(0, 0, 0),
            QColor(0x6E, 0x6E, 0x6E), QColor(0xFF, 0xFF, 0xDD), QColor(0x00, 0x38, 0x73)};
}

QStringList SkinEntryNames()
{
    // There are 16 fixed pictures, plus 11 buttons × 4 states = 44 button pictures, plus the one
    // disabled send picture, for 61 names in all.
    QStringList names = {
        "panel_top_left.bmp",   "panel_top_middle.bmp",   "panel_top_right.bmp",   "panel_buttons.bmp",
        "bevel_lt.bmp",         "bevel_rt.bmp",           "bevel_lb.bmp",          "bevel_rb.bmp",
        "bevel_top.bmp",        "bevel_bottom.bmp",       "bevel_left.bmp",        "bevel_right.bmp",
        "panel_title_left.bmp", "panel_title_middle.bmp", "panel_title_right.bmp", "timer.bmp"};
    for (const char *button : {"back", "refresh", "next", "settings", "myinfo", "about", "quit", "minimize",
                               "maximize", "close", "send"}) {
        for (const char *state : {"active", "inactive", "pushed", "mask"})
            names << QStringLiteral("bt_%1_%2.bmp").arg(QLatin1String(button), QLatin1String(state));
    }
    names << QStringLiteral("bt_send_disabled.bmp");
    return names;
}

QSize SkinPictureSize(const QString &entry)
{
    // The picture is drawn in full at scale 1 just to learn its size, so this costs as much as one
    // DrawSkinPicture call. At scale 1 the pixel size equals the logical size.
    const QImage image = DrawSkinPicture(entry, DefaultSkinPalette());
    return image.isNull() ? QSize() : image.size();
}

// Button names are tested first. The "panel_title_" prefix is tested after the exact "panel_top_"
// names, which do not share that prefix. An unknown entry gives a null image.
static QImage drawAtScale(const QString &entry, const SkinPalette &palette)
{
    QString button, state;
    if (splitButtonEntry(entry, button, state))
        return buttonPicture(buttonArts().value(button), state, palette);
    if (entry == "panel_top_left.bmp")
        return topLeft(palette);
    if (entry == "panel_top_middle.bmp")
        return topMiddle(palette);
    if (entry == "panel_top_right.bmp")
        return topRight(palette);
    if (entry == "panel_buttons.bmp")
        return buttonsStrip(palette);
    if (entry.startsWith("bevel_"))
        return bevelPiece(entry, palette);
    if (entry.startsWith("panel_title_"))
        return titlePiece(entry, palette);
    if (entry == "timer.bmp")
        return timerPicture(palette);
    return {};
}

QImage DrawSkinPicture(const QString &entry, const SkinPalette &palette, qreal scale)
{
    // The previous scale is restored rather than reset to 1, so a call made while another is
    // drawing keeps the outer scale. A scale of zero or less falls back to 1.
    const qreal previous = t_scale;
    t_scale = scale > 0 ? scale : 1;
    QImage picture = drawAtScale(entry, palette);
    t_scale = previous;
    return picture;
}

} // namespace qor

namespace qor
{

// Draws a 16 x 16 transparent icon at a fixed pixel size, unaffected by t_scale. An index outside
// 0 to 5 gives a null image.
QImage DrawRankIcon(int rankIndex)
{
    if (rankIndex < 0 || rankIndex > 5)
        return {};
    // Bronze to gold with a growing number of stars' points.
    static const QColor colors[6] = {QColor(0x9B, 0xA4, 0xAE), QColor(0x6A, 0x9F, 0x5B),
                                     QColor(0x3F, 0x7F, 0xBF), QColor(0x8A, 0x5C, 0xC4),
                                     QColor(0xD0, 0x6A, 0x2E), QColor(0xE0, 0xB0, 0x20)};
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colors[rankIndex];
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    // Rank 1 gets a 4-point star and rank 5 an 8-point star. Rank 0 is drawn as a plain circle
    // instead.
    const int points = 3 + rankIndex;
    QPolygonF star;
    for (int i = 0; i < points * 2; ++i) {
        // The vertices are π / points apart, starting at -π / 2 so the first point faces straight
        // up. Even vertices are outer points at radius 7.2 and odd ones are notches at 3.6,
        // centred on (8, 8).
        const double angle = M_PI * i / points - M_PI / 2;
        const double r = i % 2 == 0 ? 7.2 : (rankIndex == 0 ? 7.2 : 3.6);
        star << QPointF(8 + r * std::cos(angle), 8 + r * std::sin(angle));
    }
    if (rankIndex == 0)
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    else
        p.drawPolygon(star);
    return image;
}

QImage DrawPaperclip()
{
    // A 13 x 10 transparent icon drawn as one open stroked path: a lower line, a bend at the
    // right, a top line back to a small bend at the left, then an inner line. Like the rank icon,
    // it ignores the skin scale.
    QImage image(13, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x5F, 0x6B), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath clip;
    clip.moveTo(3.5, 7.5);
    clip.lineTo(10, 7.5);
    clip.arcTo(QRectF(8.5, 2, 4, 5.5), -90, 180);
    clip.lineTo(2.5, 2);
    clip.arcTo(QRectF(0.6, 2, 3.8, 3.8), 90, 180);
    clip.lineTo(9.5, 5.8);
    p.drawPath(clip);
    return image;
}

} // namespace qor
