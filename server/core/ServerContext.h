// What every handler of the game server shares: the options, the account
// store, the sessions of the connected users with their name index, the
// builders of the user records, and the statistics updates that go to both
// the session and the database. Main thread only.
#pragma once

#include "core/AccountStore.h"
#include "core/LogonThrottle.h"
#include "core/RoundTimer.h"
#include "core/ServerOptions.h"
#include "core/Session.h"
#include "protocol/QorRecords.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <unordered_map>

namespace qor::server
{

class ClientConnection;
class Room;
class ServerCluster;

class ServerContext
{
  public:
    ServerContext(const ServerOptions &options, AccountStore &accounts);

    const ServerOptions &options() const { return m_options; }
    AccountStore &accounts() { return m_accounts; }

    // Monotonic milliseconds; tests replace the clock.
    qint64 nowMs() const { return m_clock(); }
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Failed passwords of the game and the web side; any thread.
    LogonThrottle &throttle() { return m_throttle; }

    RoundTimerFactory timerFactory;
    QString webBase; // "http://host:port", for picture and photo addresses
    // The other servers on a shared database, or none.
    ServerCluster *cluster = nullptr;

    // Sessions, one per open connection.
    Session &addSession(ClientConnection *connection);
    void removeSession(const ClientConnection *connection);
    Session *sessionFor(const ClientConnection *connection);
    // By the connection's id: safe to hold across event-loop turns, unlike
    // a pointer that a later connection may reuse.
    Session *sessionByConnectionId(quint64 id);
    // Logged-on users by name (nameKey: any letter case) or id.
    Session *findOnline(const QString &name);
    Session *findOnlineById(qint32 id);
    void setOnline(Session &session);  // after a successful logon
    void setOffline(Session &session); // logout or drop
    QList<Session *> onlineSessions() const;
    int onlineCount() const { return int(m_byName.size()); }
    qint32 nextGuestId() { return m_nextGuestId++; }
    void setGuestIdBase(qint32 base) { m_nextGuestId = qMax(m_nextGuestId, base); }
    // A user of this server entered a room (other servers show where).
    void noteRoom(const Session &session, const QString &roomName);

    void send(Session &session, const QByteArray &frame);
    void sendError(Session &session, const QString &text);
    void sendText(Session &session, const QString &text); // ServerText

    // Records of a user as the protocol carries them.
    TUserListEntry listEntry(const Session &session) const;
    // The RoomUsers payload of a room's members, in the room's order.
    QByteArray roomUsersPayload(const Room &room) const;
    TUserInfoRecord infoRecord(const Account &account, bool online) const;
    TUserInfoBrief brief(const Account &account) const;

    // Adds to the statistics of a user by id, online or not: the session's
    // values and, for members, the database. Returns the new token count.
    int addStats(qint32 userId, int points, int tokens, int captionsSent, int captionsWon);

  private:
    const ServerOptions &m_options;
    AccountStore &m_accounts;
    std::function<qint64()> m_clock;
    LogonThrottle m_throttle{[this] { return nowMs(); }};
    std::unordered_map<const ClientConnection *, std::unique_ptr<Session>> m_sessions;
    QHash<QString, Session *> m_byName; // by nameKey
    QHash<qint32, Session *> m_byId;
    QHash<quint64, Session *> m_byConnection;
    qint32 m_nextGuestId = 1000000000;
};

} // namespace qor::server
