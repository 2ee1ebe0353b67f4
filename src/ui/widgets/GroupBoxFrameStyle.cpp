#include "ui/widgets/GroupBoxFrameStyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>

namespace qor::ui
{

void GroupBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                       const QWidget *widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Below the title, as Fusion places it.
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    const bool titled = !box || box->isCheckable() || !box->title().isEmpty();
    const int top = titled ? option->fontMetrics.height() + 3 : 3;
    const QRectF frame = QRectF(option->rect.adjusted(0, top, 0, 0)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A line a shade darker than the panel around a faintly darker inside.
    painter->setPen(option->palette.color(QPalette::Window).darker(130));
    painter->setBrush(QColor(0, 0, 0, 8));
    painter->drawRoundedRect(frame, 2, 2);
    painter->restore();
}

} // namespace qor::ui
