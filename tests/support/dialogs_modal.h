// Driving real modal dialogs from a test: exec() runs its own event loop, so
// the test arranges beforehand what to do once the dialog shows.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qor::test
{

// Runs act(dialog) on the first visible top-level widget of type T that
// appears within timeoutMs (polled every few milliseconds by a timer).
// A shown window is activated by a queued window-system event, and a slow
// machine can run this timer before that event: act() waits for the dialog
// to be the active window, as the user meets it (focus and window shortcuts
// work only then). A dialog still not active when the time is up gets act()
// anyway, so the test fails on what it checks instead of hanging in exec().
template <class T> void onNextModal(std::function<void(T *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, act = std::move(act), timeoutMs] {
        const bool timeUp = elapsed->elapsed() > timeoutMs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (T *dialog = qobject_cast<T *>(w);
                dialog && dialog->isVisible() && (dialog->isActiveWindow() || timeUp)) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        if (timeUp) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

} // namespace qor::test
