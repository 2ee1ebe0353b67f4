/*
 * Paints each scene entirely from one seeded QRandomGenerator: sky, sun or moon, stars at night,
 * rolling ground, then props and characters on top. Every shape and colour comes from the
 * generator in a fixed sequence of calls, so one seed always gives one picture. Adding, removing
 * or reordering any bounded() call changes everything drawn after it. generatePictures saves a
 * numbered series of these as JPEG files.
 */
#include "core/PictureGenerator.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace qor::server
{
namespace
{

QColor hue(QRandomGenerator &r, int s = 160, int v = 230)
{
    return QColor::fromHsv(int(r.bounded(360)), s, v);
}

void drawCharacter(QPainter &p, QRandomGenerator &r, QPointF at, double size)
{
    // Saturation 140 to 219 and value 200 to 254 keep bodies bright; the outline is the same
    // colour darkened.
    const QColor body = hue(r, 140 + int(r.bounded(80)), 200 + int(r.bounded(55)));
    p.setPen(QPen(body.darker(170), 3));
    p.setBrush(body);
    const int shape = int(r.bounded(3));
    // The rect's top sits one size above the anchor; shape 1 stretches it to 1.4 times its width,
    // reaching below the anchor.
    QRectF bodyRect(at.x() - size / 2, at.y() - size, size, size * (shape == 1 ? 1.4 : 1.0));
    if (shape == 2)
        p.drawRoundedRect(bodyRect, size / 5, size / 5);
    else
        p.drawEllipse(bodyRect);
    // Legs
    p.setPen(QPen(body.darker(200), 4, Qt::SolidLine, Qt::RoundCap));
    const double footY = bodyRect.bottom() + size * 0.25;
    p.drawLine(QPointF(at.x() - size / 5, bodyRect.bottom() - 4), QPointF(at.x() - size / 4, footY));
    p.drawLine(QPointF(at.x() + size / 5, bodyRect.bottom() - 4), QPointF(at.x() + size / 4, footY));
    // Eyes: one to three, looking somewhere
    const int eyes = 1 + int(r.bounded(3));
    const double eyeR = size / (eyes == 1 ? 5 : 8);
    // One offset, from -eyeR/2 to just under eyeR/2, shifts every pupil the same way, so all eyes
    // look in one direction; half of it goes downward.
    const double look = (r.bounded(100) - 50) / 50.0 * eyeR * 0.5;
    for (int i = 0; i < eyes; ++i) {
        // Eyes are centred on the body: with three, i minus one gives offsets of -2.4, 0 and 2.4
        // eye radii.
        const double ex = at.x() + (i - (eyes - 1) / 2.0) * eyeR * 2.4;
        const double ey = bodyRect.top() + size * 0.35;
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(ex, ey), eyeR, eyeR);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(ex + look, ey + look / 2), eyeR / 2.5, eyeR / 2.5);
    }
    // Mouth: smile, surprise or a flat line
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF m(at.x(), bodyRect.top() + size * 0.68);
    switch (r.bounded(3)) {
    case 0:
        // Qt arc angles are in sixteenths of a degree; 140 degrees from 200 sweeps the lower part
        // of the ellipse, a smile.
        p.drawArc(QRectF(m.x() - size / 5, m.y() - size / 8, size / 2.5, size / 5), 200 * 16, 140 * 16);
        break;
    case 1:
        p.setBrush(QColor(120, 20, 20));
        p.drawEllipse(m, size / 12, size / 9);
        break;
    default:
        p.drawLine(QPointF(m.x() - size / 6, m.y()), QPointF(m.x() + size / 6, m.y() + size / 20));
        break;
    }
    // Sometimes a hat
    if (r.bounded(2) == 0) {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(hue(r, 200, 120));
        const double top = bodyRect.top();
        p.drawRect(QRectF(at.x() - size / 4, top - size / 3, size / 2, size / 3));
        p.drawRect(QRectF(at.x() - size / 2.6, top - 4, size / 1.3, 6));
    }
}

void drawProp(QPainter &p, QRandomGenerator &r, QPointF at, double size)
{
    p.setPen(QPen(Qt::black, 2));
    switch (r.bounded(4)) {
    case 0: { // a tree
        p.setBrush(QColor(110, 70, 40));
        p.drawRect(QRectF(at.x() - size / 10, at.y() - size, size / 5, size));
        p.setBrush(QColor::fromHsv(90 + int(r.bounded(50)), 180, 170));
        p.drawEllipse(QPointF(at.x(), at.y() - size), size / 2, size / 2.4);
        break;
    }
    case 1: { // a house
        p.setBrush(hue(r, 90, 230));
        p.drawRect(QRectF(at.x() - size / 2, at.y() - size * 0.7, size, size * 0.7));
        QPainterPath roof;
        roof.moveTo(at.x() - size * 0.6, at.y() - size * 0.7);
        roof.lineTo(at.x(), at.y() - size * 1.2);
        roof.lineTo(at.x() + size * 0.6, at.y() - size * 0.7);
        roof.closeSubpath();
        p.setBrush(QColor(170, 50, 40));
        p.drawPath(roof);
        p.setBrush(QColor(250, 230, 120));
        p.drawRect(QRectF(at.x() - size / 4, at.y() - size / 2, size / 5, size / 5));
        break;
    }
    case 2: { // a giant balloon
        p.setBrush(hue(r));
        p.drawEllipse(QPointF(at.x(), at.y() - size * 1.3), size / 3, size / 2.6);
        p.drawLine(QPointF(at.x(), at.y() - size * 0.9), at);
        break;
    }
    default: { // a rocket
        p.setBrush(QColor(220, 220, 230));
        QPainterPath rocket;
        // The nose is 1.4 sizes up; two quadratic curves bulge out by a third of the size to shape
        // the body.
        rocket.moveTo(at.x(), at.y() - size * 1.4);
        rocket.quadTo(at.x() + size / 3, at.y() - size, at.x() + size / 5, at.y() - size / 5);
        rocket.lineTo(at.x() - size / 5, at.y() - size / 5);
        rocket.quadTo(at.x() - size / 3, at.y() - size, at.x(), at.y() - size * 1.4);
        p.drawPath(rocket);
        p.setBrush(QColor(255, 140, 0));
        p.drawEllipse(QPointF(at.x(), at.y() - size / 10), size / 8, size / 5);
        break;
    }
    }
}

} // namespace

QImage drawScene(quint32 seed, int width, int height)
{
    QRandomGenerator r(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // One scene in four is night, which darkens sky and ground and adds stars.
    const bool night = r.bounded(4) == 0;
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, night ? QColor(15, 20, 60) : QColor::fromHsv(190 + int(r.bounded(30)), 120, 250));
    sky.setColorAt(1, night ? QColor(60, 40, 90) : QColor::fromHsv(40 + int(r.bounded(20)), 60, 255));
    p.fillRect(image.rect(), sky);
    // Sun or moon
    p.setPen(Qt::NoPen);
    p.setBrush(night ? QColor(240, 240, 210) : QColor(255, 210, 60));
    p.drawEllipse(QPointF(40 + r.bounded(width - 80), 30 + r.bounded(height / 5)), 28, 28);
    if (night) {
        p.setBrush(Qt::white);
        for (int i = 0; i < 40; ++i)
            p.drawEllipse(QPointF(r.bounded(width), r.bounded(height / 2)), 1.2, 1.2);
    }
    // Rolling ground
    const double horizon = height * (0.55 + r.bounded(15) / 100.0);
    QPainterPath ground;
    ground.moveTo(0, horizon);
    // Each step adds a quadratic curve over a quarter of the width whose control point swings up
    // to 20 px above or below the horizon.
    for (int x = 0; x <= width; x += width / 4)
        ground.quadTo(x + width / 8.0, horizon - 20 + r.bounded(40), x + width / 4.0,
                      horizon + r.bounded(10));
    ground.lineTo(width, height);
    ground.lineTo(0, height);
    ground.closeSubpath();
    p.setBrush(QColor::fromHsv(70 + int(r.bounded(60)), 140, night ? 90 : 180));
    p.drawPath(ground);

    const int props = 1 + int(r.bounded(3));
    // Props go first, just below the horizon, so characters painted later stand in front of them.
    for (int i = 0; i < props; ++i)
        drawProp(p, r, QPointF(30 + r.bounded(width - 60), horizon + 10 + r.bounded(30)), 60 + r.bounded(50));
    const int characters = 1 + int(r.bounded(3));
    for (int i = 0; i < characters; ++i) {
        // Characters are spread evenly across the width, each nudged up to 20 px either way; with
        // two, they sit near one third and two thirds.
        const double x = width * (i + 1) / (characters + 1.0) + (r.bounded(40) - 20);
        drawCharacter(p, r, QPointF(x, height - 50 - r.bounded(40)), 60 + r.bounded(50));
    }
    p.end();
    return image;
}

bool generatePictures(const QString &folder, int count, QString &error)
{
    QDir dir(folder);
    for (int i = 1; i <= count; ++i) {
        // Zero-padded to two digits: i = 3 gives scene03.jpg.
        const QString path = dir.filePath(QStringLiteral("scene%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        // Each index has its own fixed seed, so the files come out the same on every run.
        if (!drawScene(quint32(0x51C0 + i * 7919)).save(path, "JPEG", 80)) {
            error = QStringLiteral("cannot write %1 (JPEG support missing?)").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace qor::server
