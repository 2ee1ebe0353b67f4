// One logged-on (or logging-on) user: the connection, the account values the
// server shows of them, where they are and what they may do. Guests carry the
// same values in memory only. Owned by the SessionRegistry; main thread only.
#pragma once

#include "core/AccountStore.h"

#include <QString>

namespace qor::server
{

class ClientConnection;

enum AccountTypes : quint8 { kMember = 1, kGuest = 2, kAdministrator = 3 };

struct Session {
    ClientConnection *connection = nullptr;
    bool loggedOn = false;
    bool busy = false;  // a password check is running for this connection
    Account account;    // id, name, type and statistics (guests too)
    qint32 roomId = -1; // -1 none, 0 the lobby
    bool away = false;
    qint32 rejoinRoomId = -1; // put back here after the next rooms list

    qint32 id() const { return account.id; }
    const QString &name() const { return account.name; }
    quint8 type() const { return account.accountType; }
    bool isGuest() const { return account.accountType == kGuest; }
    bool isAdmin() const { return account.accountType == kAdministrator; }
};

} // namespace qor::server
