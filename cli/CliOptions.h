// The command line of qor-cli and where its values come from.
#pragma once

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
};

// Parses the arguments (program name first). On a usage error returns
// nothing and sets `error`.
std::optional<CliOptions> ParseOptions(const QStringList &arguments, QString &error);

// "HOST:PORT" split at its last colon; false unless the port is 1..65535.
bool SplitHostPort(const QString &text, QString &host, int &port);

} // namespace qor::cli
