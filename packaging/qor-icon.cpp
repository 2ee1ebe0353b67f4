// qor-icon: draws the program icon (the shapes of org.snapquill.Qor.svg) as
// PNG files of the hicolor sizes, for the install.
//
//   qor-icon OUTPUT_FOLDER SIZE...     writes OUTPUT_FOLDER/SIZExSIZE.png
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

namespace
{

// The 256-unit design, painted at any size.
QImage drawIcon(int size)
{
    // Premultiplied ARGB filled with transparent keeps the corners outside the rounded tile
    // see-through in the PNG.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling lets every coordinate below stay in the 256-unit design; for size 48 the factor is
    // 0.1875, so the tile's edges at 12 and 244 land at 2.25 and 45.75.
    p.scale(size / 256.0, size / 256.0);

    // The gradient runs straight down over exactly the tile's height, from its top edge at 12 to
    // its bottom at 244.
    QLinearGradient tile(0, 12, 0, 244);
    tile.setColorAt(0, QColor(0xF6, 0xC4, 0x45));
    tile.setColorAt(1, QColor(0xD9, 0x89, 0x1B));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 48, 48);

    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(40, 44, 176, 136), 36, 36);
    QPainterPath tail;
    tail.moveTo(118, 176);
    tail.lineTo(70, 218);
    tail.lineTo(84, 176);
    tail.closeSubpath();
    p.setBrush(Qt::white);
    // Uniting the bubble and the tail gives one outline, so they fill as a single white shape with
    // no seam where they meet.
    p.drawPath(bubble.united(tail));

    QPen ink(QColor(0x23, 0x48, 0x6E), 16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 110), 38, 38);
    // The round cap on the pen also rounds the free end of this line, which starts inside the ring
    // and runs down to the right.
    p.drawLine(QPointF(146, 130), QPointF(174, 158));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: qor-icon OUTPUT_FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so such an argument fails the range check
        // below with status 2; files for earlier sizes are already written by then.
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024)
            return 2;
        // A size of 48 gives the file name 48x48.png.
        const QString file = out.filePath(QStringLiteral("%1x%1.png").arg(size));
        if (!drawIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
