// Replacing a file whole or not at all. QSaveFile writes a temporary file and
// renames it over the old one, but Qt 6.4's commit() can still succeed after
// a buffered write failed (a full disk, a file size limit): the short file
// would replace the good one. These helpers flush and sync first and check
// every step, so on any failure the old file stays as it was and the caller
// gets the reason.
//
// Free functions; any thread may use them on its own QSaveFile.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace qor {

// Flushes, syncs and commits an open QSaveFile after its content was written.
// Returns false (the old file untouched, the temporary file gone) when any
// earlier write, the flush, the sync or the rename failed; `error` says why.
bool commitWholeFile(QSaveFile &file, QString &error);

// Writes `bytes` as the new content of `path` in one piece. `permissions`,
// when given, is applied to the new file before it replaces the old one.
bool saveWholeFile(const QString &path, const QByteArray &bytes, QString &error,
                   std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace qor
