/*
 * Paints the logon wizard's pictures with QPainter at run time. Each function takes a transparent
 * pixmap from transparentPixmap and draws on it in logical coordinates. Only formLogonLogo is
 * cached, in QPixmapCache keyed by size; the others are drawn again on each call. The browser
 * picture's address bar and download button lie where the animation's pointer path and pass ends
 * fall, so their coordinates and the animation's must change together.
 */
#include "ui/FormLogonArt.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace qor {

namespace {

// A picture of the logical size with as many pixels as the screens show
// (twice as many at 200%); painters on it draw in logical coordinates.
QPixmap transparentPixmap(QSize size)
{
    // The ratio is rounded up to a whole number: 1.25 gives 2 and 2.0 stays 2. The 0.01 keeps a
    // ratio a hair over a whole, such as 2.004, from becoming 3. With no application object the
    // scale is 1.
    const qreal scale = std::ceil(qApp ? qApp->devicePixelRatio() - 0.01 : 1.0);
    QPixmap pixmap(size * scale);
    // With the ratio set, painters and QLabel treat the pixmap as `size`, not `size * scale`.
    pixmap.setDevicePixelRatio(scale);
    // A new QPixmap's content is undefined; the transparent fill lets each picture sit over
    // whatever lies behind it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A feather quill pointing down to the left, nib at `nib`, `length` long.
void drawQuill(QPainter &p, QPointF nib, qreal length)
{
    p.save();
    p.translate(nib);
    // After this -50 degree turn, the positive x axis runs from the nib up to the right, so the
    // whole quill is laid out along positive x.
    p.rotate(-50);
    QPainterPath vane;
    vane.moveTo(0, 0);
    // Two cubics go out to `length` along x and back to the nib. The upper edge's control points
    // lie about 0.2 length above the shaft, the lower edge's about 0.1 below it.
    vane.cubicTo(length * 0.25, -length * 0.16, length * 0.75, -length * 0.2, length, -length * 0.02);
    vane.cubicTo(length * 0.7, length * 0.1, length * 0.3, length * 0.08, 0, 0);
    QLinearGradient g(0, -length * 0.2, 0, length * 0.1);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(190, 205, 235));
    p.setPen(QPen(QColor(60, 70, 110), 1));
    p.setBrush(g);
    p.drawPath(vane);
    p.setPen(QPen(QColor(60, 70, 110), 1.2));
    p.drawLine(QPointF(0, 0), QPointF(length * 0.95, -length * 0.04));
    for (int i = 1; i < 8; ++i) {
        const qreal x = length * (0.2 + 0.09 * i);
        p.setPen(QPen(QColor(120, 130, 170), 0.8));
        p.drawLine(QPointF(x, -length * 0.02), QPointF(x + length * 0.06, -length * 0.13));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 50));
    QPolygonF tip;
    tip << QPointF(-length * 0.08, 0) << QPointF(length * 0.04, -length * 0.025)
        << QPointF(length * 0.04, length * 0.025);
    p.drawPolygon(tip);
    // Undoes the translate, the rotate and the pen and brush changes, so the caller's painter is
    // as it was.
    p.restore();
}

// Declared here so that formLogonLogo, outside the anonymous namespace, can call it before its
// definition.
QPixmap drawLogo(QSize size);

} // namespace

QPixmap formLogonLogo(QSize size)
{
    // Every page title shows it, and the wizard is built again for each
    // logon: it is drawn once per size and then shared.
    const QString key = QStringLiteral("qor-logon-logo-%1x%2").arg(size.width()).arg(size.height());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QPixmap drawn = drawLogo(size);
    QPixmapCache::insert(key, drawn);
    return drawn;
}

namespace {

QPixmap drawLogo(QSize size)
{
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel inset keeps the outer half of the 1-pixel border on the pixmap.
    const QRectF r(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(36, 62, 128));
    g.setColorAt(1, QColor(16, 28, 70));
    p.setPen(QPen(QColor(12, 20, 50), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 8, 8);
    // A speech bubble behind the letters: the game is about captions.
    p.setBrush(QColor(255, 214, 90));
    p.setPen(Qt::NoPen);
    // The bubble is sized from r. At 64x64, r is 62x62 and the bubble is (7.44, 8.68, 47.12, 31).
    const QRectF bubble(r.width() * 0.12, r.height() * 0.14, r.width() * 0.76, r.height() * 0.5);
    p.drawEllipse(bubble);
    QPolygonF tail;
    // The tail starts 3 to 4 pixels inside the ellipse's bottom, so no gap shows between the two,
    // and it reaches 0.12 of the height below it.
    tail << QPointF(bubble.left() + bubble.width() * 0.3, bubble.bottom() - 4)
         << QPointF(bubble.left() + bubble.width() * 0.18, bubble.bottom() + r.height() * 0.12)
         << QPointF(bubble.left() + bubble.width() * 0.48, bubble.bottom() - 3);
    p.drawPolygon(tail);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // At 64x64 the letters are int(62 * 0.3) = 18 pixels tall.
    f.setPixelSize(int(r.height() * 0.3));
    p.setFont(f);
    p.setPen(QColor(30, 40, 90));
    p.drawText(bubble, Qt::AlignCenter, QStringLiteral("QOR"));
    // At 64x64 the nib sits at (31, 57.04) and the quill is 31 long.
    drawQuill(p, QPointF(r.width() * 0.5, r.height() * 0.92), r.width() * 0.5);
    return pixmap;
}

} // namespace

QIcon formLogonArrowIcon()
{
    QPixmap pixmap = transparentPixmap(QSize(16, 16));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPolygonF arrow;
    arrow << QPointF(3, 5) << QPointF(13, 5) << QPointF(8, 11);
    p.drawPolygon(arrow);
    return QIcon(pixmap);
}

QPixmap formLogonWizardPicture(QSize size)
{
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // The round's picture: a small landscape in a frame.
    const QRectF frame(w * 0.05, h * 0.12, w * 0.42, h * 0.76);
    p.setPen(QPen(QColor(120, 90, 50), 3));
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 80));
    p.drawEllipse(QPointF(frame.right() - frame.width() * 0.25, frame.top() + frame.height() * 0.28),
                  frame.height() * 0.12, frame.height() * 0.12);
    QPainterPath hills;
    // The hills stay 1.5 pixels inside the frame, half of its 3-pixel pen, so they do not cover
    // the border drawn before them.
    hills.moveTo(frame.left() + 1.5, frame.bottom() - 1.5);
    hills.lineTo(frame.left() + 1.5, frame.bottom() - frame.height() * 0.3);
    hills.quadTo(frame.left() + frame.width() * 0.3, frame.bottom() - frame.height() * 0.6,
                 frame.center().x(), frame.bottom() - frame.height() * 0.32);
    hills.quadTo(frame.right() - frame.width() * 0.2, frame.bottom() - frame.height() * 0.5, frame.right() - 1.5,
                 frame.bottom() - frame.height() * 0.25);
    hills.lineTo(frame.right() - 1.5, frame.bottom() - 1.5);
    hills.closeSubpath();
    p.setBrush(QColor(90, 160, 80));
    p.drawPath(hills);
    // Captions competing for it.
    const QColor bubbles[3] = {QColor(255, 214, 90), QColor(190, 225, 255), QColor(255, 190, 200)};
    for (int i = 0; i < 3; ++i) {
        // Each bubble is 0.31 of the height below the one before, and only the middle one (i = 1)
        // is shifted right by 0.06 of the width. At 260x120 their tops are 7.2, 44.4 and 81.6,
        // each 28.8 tall.
        const QRectF bubble(w * 0.53 + (i % 2) * w * 0.06, h * (0.06 + i * 0.31), w * 0.38, h * 0.24);
        p.setPen(QPen(QColor(60, 70, 110), 1));
        p.setBrush(bubbles[i]);
        p.drawRoundedRect(bubble, bubble.height() / 2, bubble.height() / 2);
        QPolygonF tail;
        // The tail points left, toward the framed picture, reaching 10 pixels past the bubble's
        // left edge.
        tail << QPointF(bubble.left() + 10, bubble.center().y() - 3) << QPointF(bubble.left() - 10, bubble.center().y() + 4)
             << QPointF(bubble.left() + 12, bubble.center().y() + 5);
        p.setPen(Qt::NoPen);
        p.drawPolygon(tail);
        p.setBrush(QColor(40, 50, 90));
        for (int d = -1; d <= 1; ++d)
            p.drawEllipse(QPointF(bubble.center().x() + d * bubble.height() * 0.45, bubble.center().y()),
                          bubble.height() * 0.1, bubble.height() * 0.1);
    }
    return pixmap;
}

QPixmap formLogonBrowserPicture(const QString &address)
{
    QPixmap pixmap = transparentPixmap(kAnimationPanelSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(4, 4, kAnimationPanelSize.width() - 8, kAnimationPanelSize.height() - 8);
    p.setPen(QPen(QColor(90, 100, 120), 1));
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(frame, 6, 6);
    // Title bar with its three dots.
    QPainterPath title;
    // The band is filled as a rounded rectangle of its own, so its top corners follow the frame's
    // 6-pixel radius; its bottom corners are rounded as well.
    title.addRoundedRect(QRectF(frame.left(), frame.top(), frame.width(), 22), 6, 6);
    p.fillPath(title, QColor(210, 216, 228));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(i == 0 ? 230 : 200, i == 1 ? 190 : 140, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(frame.left() + 12 + i * 12, frame.top() + 11), 4, 4);
    }
    // Address bar along the pointer's path.
    p.setPen(QPen(QColor(150, 160, 180), 1));
    p.setBrush(Qt::white);
    // The bar spans y 30 to 48, so the pointer's row at top 38 runs across it. It starts at x 34
    // and is 312 wide.
    const QRectF bar(frame.left() + 30, 30, frame.width() - 40, 18);
    p.drawRoundedRect(bar, 4, 4);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(40, 60, 120));
    // Long addresses are cut with an ellipsis at the bar width less 10, the sum of the text
    // rectangle's 6 and 4 pixel insets.
    p.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(address, Qt::ElideRight, int(bar.width()) - 10));
    // The download button the pointer ends on.
    QLinearGradient g(0, 56, 0, 80);
    g.setColorAt(0, QColor(110, 190, 110));
    g.setColorAt(1, QColor(50, 140, 60));
    p.setPen(QPen(QColor(30, 100, 40), 1));
    p.setBrush(g);
    // The button covers x 250 to 346 and y 56 to 80. That holds the path's last point (300, 58)
    // and the pass ends (304, 62) and (302, 60).
    const QRectF button(250, 56, 96, 24);
    p.drawRoundedRect(button, 5, 5);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(button, Qt::AlignCenter, QStringLiteral("Download"));
    // Page text as grey lines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 226, 234));
    // Six bars 18 pixels apart, starting at y 96. Those with i % 3 == 2 (i = 2 and 5) are 140 wide
    // instead of 210.
    for (int i = 0; i < 6; ++i)
        p.drawRoundedRect(QRectF(20, 96 + i * 18, i % 3 == 2 ? 140 : 210, 8), 3, 3);
    return pixmap;
}

QPixmap formLogonPointerPicture()
{
    QPixmap pixmap = transparentPixmap(QSize(16, 22));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF arrow;
    // The tip is at (1, 1), so the label's top-left corner, which the animation moves, is within a
    // pixel of where the pointer points.
    arrow << QPointF(1, 1) << QPointF(1, 17) << QPointF(5, 13) << QPointF(8, 20) << QPointF(11, 19)
          << QPointF(8, 12) << QPointF(13, 12);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    return pixmap;
}

QPixmap formLogonClickPicture()
{
    QPixmap pixmap = transparentPixmap(QSize(28, 28));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(240, 160, 20), 2));
    // Eight rays 45 degrees apart run from 6 to 12 pixels out from the centre (14, 14); their ends
    // at 26 stay inside the 28-pixel square.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(14, 14);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -6), QPointF(0, -12));
        p.restore();
    }
    return pixmap;
}

QPixmap formLogonProgressPicture()
{
    QPixmap pixmap = transparentPixmap(QSize(150, 40));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 100, 120), 1));
    p.setBrush(QColor(245, 247, 250));
    p.drawRoundedRect(QRectF(0.5, 0.5, 149, 39), 4, 4);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(40, 40, 60));
    p.drawText(QRectF(6, 2, 140, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Downloading QOR..."));
    p.setPen(QPen(QColor(150, 160, 180), 1));
    p.setBrush(Qt::white);
    // The frame is 138 wide and the fill 90, so the bar shows the download about two thirds done.
    p.drawRect(QRectF(6, 22, 138, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 150, 70));
    p.drawRect(QRectF(7, 23, 90, 9));
    return pixmap;
}

QPixmap formLogonPackagePicture()
{
    QPixmap pixmap = transparentPixmap(QSize(40, 28));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 80, 30), 1));
    p.setBrush(QColor(220, 170, 90));
    p.drawRoundedRect(QRectF(4, 6, 32, 20), 2, 2);
    p.setBrush(QColor(240, 200, 120));
    // The lid overhangs the box by 2 pixels on each side, and the strip from 17 to 23 is centred
    // on the 40-pixel width.
    p.drawRect(QRectF(2, 4, 36, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 62, 128));
    p.drawRect(QRectF(17, 4, 6, 22));
    return pixmap;
}

} // namespace qor
