/*
 * Moves and shrinks a top-level window so that its frame lies on one screen's available area.
 * FitRectOnto does only the rectangle arithmetic. FitOntoScreen picks the screen, lowers a minimum
 * size that could not fit, and converts between frame and client sizes.
 */
#include "ui/widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qor::ui
{

QRect FitRectOnto(const QRect &frame, const QRect &available)
{
    if (!available.isValid())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    // Left and top are checked last, so the top-left edge stays on the area. For example, a
    // 400-wide frame at x 1800 on an area spanning 0..1919 has its right edge at 2199, so it moves
    // to x 1520.
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

void FitOntoScreen(QWidget *window)
{
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame around the client area (none for a borderless window).
    const QSize border = frame.size() - window->size();
    const QSize room = available.size() - border;
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    const QRect fitted = FitRectOnto(frame, available);
    if (fitted == frame)
        return;
    // The border is taken off again here because resize sets the client area, while move places
    // the frame's top-left.
    window->resize(fitted.size() - border);
    window->move(fitted.topLeft());
}

} // namespace qor::ui
