// The command line of qor-cli and where its values come from.
#pragma once

#include "engine/QorTimings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qor::cli {

struct CliOptions {
    QString WebHost;    // empty: the profile's web_host
    QString ServerHost; // with --server; empty: ask the web host's hosts list
    int ServerPort = 0;
    QString User;
    QString Password;
    bool HasPassword = false; // --password or QOR_PASSWORD given
    bool Guest = false;
    QString StoreFolder; // empty: the remembered store folder
    // The engine's delays; --timings changes some (scripted checks and
    // benchmarks that cannot wait 77 s for a command to be given up).
    TQorTimings Timings;
};

// Parses the arguments (program name first). On a usage error returns
// nothing and sets `error`.
std::optional<CliOptions> ParseOptions(const QStringList &arguments, QString &error);

// Applies "name=ms,..." (request_pause, tick, resend, max_resends,
// read_wait, logon_wait) to timings; false on an unknown name or a bad number.
bool ApplyTimings(const QString &list, TQorTimings &timings);

// "HOST:PORT" split at its last colon; false unless the port is 1..65535.
bool SplitHostPort(const QString &text, QString &host, int &port);

} // namespace qor::cli
