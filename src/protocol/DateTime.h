// Date-times on the wire: a double counting days since 1899-12-30 00:00 with
// the time of day as the fraction, in local time, millisecond resolution.
#pragma once

#include <QDateTime>

namespace qor {

double toWireDateTime(const QDateTime &when);
QDateTime fromWireDateTime(double value);
double wireNow();

// The local machine's time-zone bias in minutes (UTC = local time + bias).
int localTimeZoneBias();

} // namespace qor
