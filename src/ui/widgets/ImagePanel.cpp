#include "ui/widgets/ImagePanel.h"

#include <QPainter>

namespace qor {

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

void TImagePanel::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FStretch)
        painter.drawImage(rect(), FPicture);
    else
        painter.drawImage(0, 0, FPicture);
}

} // namespace qor
