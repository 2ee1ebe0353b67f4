/*
 * Puts a coarse single-shot QTimer behind RoundTimer: start replaces the callback and arms the
 * timer, stop disarms it and drops the callback, and an expiry runs the callback held at that
 * moment.
 */
#include "core/RoundTimer.h"

namespace qor::server
{

QtRoundTimer::QtRoundTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onExpired) {
            auto fire = m_onExpired; // the callback may start the timer again
            fire();
        }
    });
}

void QtRoundTimer::start(int ms, std::function<void()> onExpired)
{
    m_onExpired = std::move(onExpired);
    m_timer.start(ms);
}

void QtRoundTimer::stop()
{
    m_timer.stop();
    m_onExpired = nullptr;
}

int QtRoundTimer::remainingMs() const
{
    return m_timer.isActive() ? qMax(0, m_timer.remainingTime()) : 0;
}

} // namespace qor::server
