/*
 * Converts between QDateTime and the wire's day-count double, always working in local time. The
 * integer part is whole days from the wire epoch (Julian-day difference) and the fraction is
 * milliseconds since midnight divided by a day's length, so 2.75 is two days past the epoch at
 * 18:00.
 */
#include "protocol/DateTime.h"

#include <QTimeZone>
#include <cmath>

namespace qor {
namespace {
constexpr qint64 kEpochJulianDay = 2415019; // 1899-12-30
constexpr double kMsPerDay = 86400000.0;
} // namespace

double toWireDateTime(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    const qint64 days = local.date().toJulianDay() - kEpochJulianDay;
    return double(days) + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime fromWireDateTime(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    // Flooring rather than truncating keeps the fraction positive for negative values: -0.25 gives
    // day -1 at 18:00. A fraction that rounds up to a full day carries into the next day at 00:00.
    const double whole = std::floor(value);
    qint64 ms = qint64(std::llround((value - whole) * kMsPerDay));
    qint64 day = qint64(whole) + kEpochJulianDay;
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        ++day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double wireNow() { return toWireDateTime(QDateTime::currentDateTime()); }

// offsetFromUtc is seconds east of UTC, so UTC+2 gives 7200 seconds and a bias of -120 minutes.
int localTimeZoneBias() { return -QDateTime::currentDateTime().offsetFromUtc() / 60; }

} // namespace qor
