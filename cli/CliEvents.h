// Every engine event as one JSON object on one line of standard output,
// flushed at once, with "event" naming the event and its fields.
#pragma once

#include <QJsonObject>
#include <cstdio>
#include <functional>

namespace qor {
class TQorClient;
}

namespace qor::cli {

// Writes one JSON line to `out` and flushes it.
void PrintJsonLine(FILE *out, const QJsonObject &object);

// Assigns every event of `client` (but the transfer progress ones) to print
// itself to `out`; `after` runs after each event is printed, with its name.
void InstallEventPrinter(TQorClient &client, FILE *out, std::function<void(const char *event)> after);

} // namespace qor::cli
