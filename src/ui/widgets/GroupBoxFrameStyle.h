// A style for group boxes that draws their frame itself. Qt's Fusion style
// draws it from a picture it loads by file name, and Qt's image reader then
// loads every image-format plugin installed (with libtiff, libwebp, libmng
// and more) before its own PNG reader takes the picture: tens of
// milliseconds and megabytes for a rounded rectangle. Everything else is the
// application's style. Set it on a group box with setStyle(); one instance
// may serve several boxes and must outlive them. Main thread only.
#pragma once

#include <QProxyStyle>

namespace qor::ui
{

class GroupBoxFrameStyle : public QProxyStyle
{
  public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
};

} // namespace qor::ui
