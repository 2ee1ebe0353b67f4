// The hosts list "hostsa.txt" of the game's web server: the game server on
// the first line ("host:port"), and the "client_ver=" and "server_ver=" keys
// on any line (recognised on the trimmed, lower-cased line). CR, LF and
// CR LF all end a line. Pure text handling; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qor {

struct THostsList {
    bool HasLines = false; // the list had at least one line
    QString Host;          // empty when the first line has no colon
    int Port = 0;          // 0 when the first line's port is not a number
    std::optional<double> ClientVersion; // the last key's value, rounded to 3 decimals
    std::optional<double> ServerVersion;
};

// Throws QorError when a version key is not followed by a number.
THostsList ParseHostsList(const QByteArray &bytes);

} // namespace qor
