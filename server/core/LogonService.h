// Logon, logout and the end of a connection: member passwords (checked on a
// worker thread, so a slow hash never stalls the other users), guests with
// unique names, bans, a second logon replacing the first, and the rejoin
// book that puts a dropped member back into their room within the window.
// Main thread only (the hash work itself runs in the global thread pool).
#pragma once

#include "core/AccountStore.h"
#include "core/RejoinBook.h"
#include "core/ServerOptions.h"
#include "protocol/NameKey.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class ClientConnection;
class RoomDirectory;
class ServerContext;
struct Session;

// Why a user name cannot be used; empty when it can.
QString nameRefusal(const QString &name);

class LogonService : public QObject
{
    Q_OBJECT
  public:
    LogonService(ServerContext &context, RoomDirectory &rooms, QObject *parent = nullptr);

    void logon(Session &session, const TQorCommand &command);
    void logout(Session &session);
    // The connection closed: leave the room, remember it for a rejoin.
    void connectionClosed(Session &session);
    // Ends a user's connection with a message (kick, ban, replaced logon).
    void dropUser(Session &session, const QString &message);

    void banGuestName(const QString &name) { m_bannedGuests.insert(nameKey(name)); }
    bool unbanGuestName(const QString &name) { return m_bannedGuests.remove(nameKey(name)); }

    // Creates the administrator account when there is none; returns the
    // generated password (empty when one came from the environment or an
    // administrator exists already).
    static QString ensureAdministrator(AccountStore &store, HashCost cost, QString &error);

  private:
    void logonGuest(Session &session, const QString &name);
    void logonMember(Session &session, const QString &name, const QString &password);
    void complete(Session &session, const Account &account);
    // Keeps the room seat of a user whose line dropped.
    void holdSeat(const Session &session);

    ServerContext &m_context;
    RoomDirectory &m_rooms;
    QSet<QString> m_bannedGuests;
    RejoinBook m_rejoin;
};

} // namespace qor::server
