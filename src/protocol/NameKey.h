// The one rule by which two user names are the same name: Unicode case
// folding of the text as it travels (Windows-1252), after trimming. Client
// lists and every server index (accounts, online users, bans, seats) use it,
// so "Éve" and "éve" are one user everywhere.
#pragma once

#include <QString>

namespace qor
{

QString nameKey(const QString &name);

} // namespace qor
