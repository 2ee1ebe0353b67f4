// Keeps a top-level window on the screens there are now: a stored placement
// from a bigger screen or a smaller scale is moved and shrunk onto a
// screen's available area. Main thread only.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace qor::ui
{

// The frame rectangle moved (and, where it is larger, shrunk) so that it
// lies inside `available`; a rectangle that fits already stays as it is.
QRect FitRectOnto(const QRect &frame, const QRect &available);

// Fits the window onto the available area of the screen under its centre,
// or of the primary screen when its centre is on none. A minimum size larger
// than that area is lowered to it, so the window can get small enough.
void FitOntoScreen(QWidget *window);

} // namespace qor::ui
