/*
 * Paints one picture on a widget that passes mouse events through to what lies beneath. The
 * picture is drawn at its logical size from the top-left, stretched over the panel, or, with fit
 * set, scaled to fit and centred with its aspect ratio kept; fit takes precedence over stretch.
 * Each setter repaints.
 */
#include "ui/widgets/ImagePanel.h"

#include <QPainter>

namespace qor
{

TImagePanel::TImagePanel(QWidget *parent, bool stretch) : QWidget(parent), FStretch(stretch)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TImagePanel::SetPicture(const QImage &image)
{
    FPicture = image;
    update();
}

void TImagePanel::SetStretch(bool stretch)
{
    FStretch = stretch;
    update();
}

void TImagePanel::SetFit(bool fit)
{
    FFit = fit;
    update();
}

void TImagePanel::SetBrightness(int brightness)
{
    // The value is clamped to 0..100; for example, 60 lays black at alpha round(255 × 40 / 100) =
    // 102 over the picture, and 100 adds no layer.
    FBrightness = qBound(0, brightness, 100);
    update();
}

void TImagePanel::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture with a device pixel ratio (sharp on scaled screens) covers
    // its logical size.
    const QSize logical = FPicture.deviceIndependentSize().toSize();
    QRect target(QPoint(0, 0), logical);
    if (FFit) {
        target.setSize(logical.scaled(size(), Qt::KeepAspectRatio));
        target.moveCenter(rect().center());
    } else if (FStretch) {
        target = rect();
    }
    painter.drawImage(target, FPicture);
    if (FBrightness < 100)
        painter.fillRect(target, QColor(0, 0, 0, qRound(255 * (100 - FBrightness) / 100.0)));
}

} // namespace qor
