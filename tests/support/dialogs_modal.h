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
template <class T> void onNextModal(std::function<void(T *)> act, int timeoutMs = 5000)
{
    auto *timer = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, act = std::move(act), timeoutMs] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (T *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

} // namespace qor::test
