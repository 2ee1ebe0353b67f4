/*
 * Checks user names, logs users on as guests or members, and logs them out. A logon runs logon,
 * then logonGuest or logonMember, then complete; a member's password is checked on a worker thread
 * and the answer comes back queued to the main thread, where the session is found again by its
 * connection id. complete drops an earlier session of the same name, sends LogonReply, restores a
 * rejoin seat and enters the lobby. Seats of dropped players are kept in the rejoin book and, for
 * members with a cluster, announced to the other servers; connectionClosed holds the room seat
 * before logging out, while a plain logout holds no room seat.
 */
#include "core/LogonService.h"

#include "core/ClientConnection.h"
#include "core/PasswordHash.h"
#include "core/Room.h"
#include "core/RoomDirectory.h"
#include "core/ServerCluster.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"
#include "protocol/DateTime.h"
#include "protocol/LogonPayload.h"
#include "protocol/NameKey.h"
#include "protocol/QorCommand.h"

#include <QDebug>
#include <QThreadPool>

namespace qor::server
{

// Returns an empty string for an acceptable name, otherwise the message for the client; logon
// trims the name before calling this.
QString nameRefusal(const QString &name)
{
    static const QStringList reserved = {QStringLiteral("server"),     QStringLiteral("self"),
                                         QStringLiteral("qor server"), QStringLiteral("parser"),
                                         QStringLiteral("whereis"),    QStringLiteral("ip"),
                                         QStringLiteral("none")};
    if (name.isEmpty())
        return QStringLiteral("A user name is needed");
    // QString size counts UTF-16 units, so a character outside the basic plane counts as two.
    if (name.size() > 20)
        return QStringLiteral("A user name may have at most 20 characters");
    for (QChar c : name)
        // Controls and invisible format characters (a soft hyphen makes
        // "ser-ver" look like "server") are not taken.
        if (!c.isPrint() || c == QLatin1Char(',') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QStringLiteral("The user name has characters that cannot be used");
    // A name that does not survive a round trip through the wire encoding unchanged would reach
    // other clients altered, so it is refused.
    if (fromWire1252(toWire1252(name)) != name)
        return QStringLiteral("The user name has characters that cannot be used");
    // The reserved list is matched against nameKey(name), not the raw name.
    if (reserved.contains(nameKey(name)))
        return QStringLiteral("The name %1 is reserved").arg(name);
    return {};
}

LogonService::LogonService(ServerContext &context, RoomDirectory &rooms, QObject *parent)
    : QObject(parent), m_context(context), m_rooms(rooms)
{
}

// Returns the generated password only when one was made; otherwise empty, with error set on
// failure.
QString LogonService::ensureAdministrator(AccountStore &store, HashCost cost, QString &error)
{
    // Nothing is done while any administrator exists.
    if (store.administratorCount() > 0)
        return {};
    QString password = qEnvironmentVariable("QOR_ADMIN_PASSWORD");
    const bool generated = password.isEmpty();
    if (generated)
        password = generatePassword(12);
    const QString name = qEnvironmentVariable("QOR_ADMIN_NAME", QStringLiteral("admin"));
    // An existing account of that name is refused, not promoted.
    if (store.findByName(name)) {
        error = QStringLiteral("the account %1 exists but is no administrator").arg(name);
        return {};
    }
    // Only the first 16 characters of the password are hashed.
    if (!store.create(name, hashPassword(password.left(16), cost), kAdministrator, wireNow(),
                      localTimeZoneBias())) {
        error = QStringLiteral("cannot create the administrator account");
        return {};
    }
    return generated ? password : QString();
}

void LogonService::logon(Session &session, const TQorCommand &command)
{
    // A second Logon during a running password check is refused; the first check's answer still
    // applies.
    if (session.busy) {
        m_context.sendError(session, QStringLiteral("A logon is in progress"));
        return;
    }
    TLogonRecord record{};
    PayloadReader reader = command.Reader();
    // An unreadable payload is a protocol error on the connection, not a plain error reply.
    if (!reader.read(record)) {
        session.connection->protocolError(QStringLiteral("Malformed logon"));
        return;
    }
    // The logout happens before the name checks, so a refused new logon leaves the session logged
    // out.
    if (session.loggedOn)
        logout(session);
    const QString name = record.UserName.Get().trimmed();
    const QString refusal = nameRefusal(name);
    if (!refusal.isEmpty()) {
        m_context.sendError(session, refusal);
        return;
    }
    if (record.AccountType == kGuest)
        logonGuest(session, name);
    else if (record.AccountType == kMember)
        logonMember(session, name, record.Password.Get());
    else
        m_context.sendError(session, QStringLiteral("Unknown account type"));
}

void LogonService::logonGuest(Session &session, const QString &name)
{
    if (m_bannedGuests.contains(nameKey(name))) {
        m_context.sendError(session, QStringLiteral("You are banned from this server"));
        return;
    }
    // A guest name must not be online here, belong to any account, or be online on another server.
    if (m_context.findOnline(name) || m_context.accounts().findByName(name) ||
        (m_context.cluster && m_context.cluster->findRemote(name))) {
        m_context.sendError(session, QStringLiteral("The name %1 is taken; choose another one").arg(name));
        return;
    }
    Account guest;
    // A guest back within the rejoin window is the same player again.
    const auto seat = m_rejoin.find(name, m_context.nowMs());
    // Example: guest Ann, id 5000, logs out; within the window she gets 5000 again, so game scores
    // kept by id stay hers. find() only looks; complete() takes the seat.
    guest.id = seat ? seat->userId : m_context.nextGuestId();
    guest.name = name;
    guest.accountType = kGuest;
    guest.registered = wireNow();
    guest.timeZoneBias = 0;
    complete(session, guest);
}

void LogonService::logonMember(Session &session, const QString &name, const QString &password)
{
    std::optional<Account> found = m_context.accounts().findByName(name);
    // With autoRegister, an unknown name becomes a new member once its password is hashed.
    if (!found && !m_context.options().autoRegister) {
        m_context.sendError(session, QStringLiteral("Unknown user %1").arg(name));
        return;
    }
    if (found && found->banned) {
        m_context.sendError(session, QStringLiteral("You are banned from this server"));
        return;
    }
    if (!found && password.isEmpty()) {
        m_context.sendError(session, QStringLiteral("A new account needs a password"));
        return;
    }
    // Only a new name must be free; a known account already online is replaced in complete().
    if (!found &&
        (m_context.findOnline(name) || (m_context.cluster && m_context.cluster->findRemote(name)))) {
        m_context.sendError(session, QStringLiteral("The name %1 is taken; choose another one").arg(name));
        return;
    }
    const QHostAddress peer = session.connection->peerAddress();
    if (found) {
        // Only existing accounts are throttled; a nonzero wait in seconds refuses the logon.
        if (const int wait = m_context.throttle().waitSeconds(name, peer)) {
            m_context.sendError(session, LogonThrottle::refusal(wait));
            return;
        }
    }
    // The hash runs on a worker thread; the answer comes back to the main
    // thread, and finds the session by its connection's id (or nothing, if
    // the client left meanwhile).
    session.busy = true;
    // The worker gets only copied values and the connection id, since the session may be gone when
    // it finishes.
    const quint64 connection = session.connection->id();
    const QByteArray storedHash = found ? found->passwordHash : QByteArray();
    const HashCost cost = m_context.options().hashCost;
    const bool exists = found.has_value();
    QThreadPool::globalInstance()->start([this, connection, storedHash, password, name, cost, exists, peer] {
        // For a new account ok is always true, and the password is hashed for storage instead of
        // checked.
        const bool ok = exists ? verifyPassword(storedHash, password) : true;
        const QByteArray newHash = exists ? QByteArray() : hashPassword(password, cost);
        QMetaObject::invokeMethod(
            this,
            [this, connection, ok, newHash, name, exists, peer] {
                // The throttle is updated even if the client has left; success on a new account is
                // not recorded.
                if (!ok)
                    m_context.throttle().failed(name, peer);
                else if (exists)
                    m_context.throttle().succeeded(name, peer);
                Session *session = m_context.sessionByConnectionId(connection);
                if (!session)
                    return;
                session->busy = false;
                if (!ok) {
                    m_context.sendError(*session, QStringLiteral("Wrong password"));
                    return;
                }
                std::optional<Account> account = m_context.accounts().findByName(name);
                if (!exists) {
                    // Another logon may have created the name while this one hashed; an empty new
                    // hash gets the same refusal.
                    if (account || newHash.isEmpty()) {
                        m_context.sendError(
                            *session, QStringLiteral("The name %1 is taken; choose another one").arg(name));
                        return;
                    }
                    account = m_context.accounts().create(name, newHash, kMember, wireNow(), 0);
                }
                // findByName or create may yield no account.
                if (!account) {
                    m_context.sendError(*session,
                                        QStringLiteral("The account cannot be read; try again later"));
                    return;
                }
                complete(*session, *account);
            },
            Qt::QueuedConnection);
    });
}

void LogonService::complete(Session &session, const Account &account)
{
    // A second logon of the same user replaces the first connection.
    if (Session *previous = m_context.findOnline(account.name)) {
        // The earlier session's room seat is held before it is dropped, so the new connection can
        // take it back.
        if (previous != &session) {
            // Most often the old connection died unnoticed: the room waits.
            holdSeat(*previous);
            dropUser(*previous, QStringLiteral("You have logged on from another place"));
        }
    }
    session.account = account;
    session.away = false;
    m_context.setOnline(session);
    qInfo().noquote() << QStringLiteral("%1 logged on as %2 from %3")
                             .arg(account.name,
                                  account.accountType == kGuest           ? QStringLiteral("guest")
                                  : account.accountType == kAdministrator ? QStringLiteral("administrator")
                                                                          : QStringLiteral("member"),
                                  session.connection ? session.connection->peerAddress().toString()
                                                     : QString());
    const double now = wireNow();
    if (!session.isGuest())
        m_context.accounts().setLastLogged(account.id, now);
    // The record shows the previous logon; on a first one (and for guests)
    // that is this one, never the zero date.
    if (session.account.lastLogged == 0)
        session.account.lastLogged = now;

    // The reply is the brief account record, the local time zone bias, three zero int32 fields, an
    // empty 128-character text and the staff message, in that order.
    QByteArray payload = recordBytes(m_context.brief(session.account));
    appendInt32(payload, localTimeZoneBias());
    appendInt32(payload, 0);
    appendInt32(payload, 0);
    appendInt32(payload, 0);
    TText<128> spare{};
    spare.Set(QString());
    payload.append(recordBytes(spare));
    payload.append(countedText(m_context.options().staffMessage));
    m_context.send(session, serverFrame(ServerCode::LogonReply, {}, payload));
    // Raised after the reply is built, so the reply shows the count before this logon.
    session.account.counter += 1;

    // take() removes the seat; only a matching user id restores the room. A guest seat from logout
    // carries room -1.
    const auto seat = m_rejoin.take(session.name(), m_context.nowMs());
    if (seat && seat->userId == session.id())
        session.rejoinRoomId = seat->roomId;
    // A seat found here is released on the cluster even when its user id does not match.
    if (seat) {
        if (m_context.cluster)
            m_context.cluster->releaseSeat(session.name());
    } else if (m_context.cluster && !session.isGuest()) {
        // The seat is on another server: this one cannot give it back.
        if (const auto elsewhere = m_context.cluster->seatElsewhere(session.name()))
            m_context.sendText(session,
                               QStringLiteral("Your seat in the room %1 is kept on the server %2 for "
                                              "%3 more seconds: log on there to take it back.")
                                   .arg(elsewhere->room, elsewhere->server)
                                   .arg(elsewhere->secondsLeft));
    }
    // Every logon ends in the lobby; rejoinRoomId is left for use after that.
    m_rooms.enter(session, m_rooms.lobby());
}

void LogonService::logout(Session &session)
{
    // A no-op when not logged on, so connectionClosed and dropUser may call it freely.
    if (!session.loggedOn)
        return;
    // The game knows a player by id, and a guest gets a new one at each
    // logon: back under the same name within the window, a guest is the same
    // player again, not a fresh voter for their own caption or a second one.
    // A dropped member's seat, already held, stays as it is.
    const qint64 now = m_context.nowMs();
    // A guest seat is added only if none is held, so the room seat that connectionClosed just
    // stored is not replaced by this room-less one.
    if (session.isGuest() && !m_rejoin.find(session.name(), now))
        m_rejoin.hold(session.name(),
                      RejoinBook::Seat{-1, session.id(), now + m_context.options().limits.rejoinWindowMs}, now);
    m_rooms.leave(session, false);
    m_context.setOffline(session);
    session.rejoinRoomId = -1;
}

void LogonService::connectionClosed(Session &session)
{
    if (!session.loggedOn)
        return;
    holdSeat(session);
    logout(session);
}

void LogonService::holdSeat(const Session &session)
{
    // Outside a room (roomId 0 or less), no seat is held.
    if (session.roomId <= 0)
        return;
    const qint64 now = m_context.nowMs();
    const qint64 until = now + m_context.options().limits.rejoinWindowMs;
    m_rejoin.hold(session.name(), RejoinBook::Seat{session.roomId, session.id(), until}, now);
    // Only members' seats are announced to other servers; a guest's seat stays on this one.
    if (m_context.cluster && !session.isGuest())
        if (const Room *room = m_rooms.find(session.roomId))
            m_context.cluster->keepSeat(session.name(), room->name(), m_context.options().limits.rejoinWindowMs);
    // The room's game counts this seat as a player until the same time as the rejoin book.
    m_rooms.holdSeat(session.roomId, session.id(), until);
}

void LogonService::dropUser(Session &session, const QString &message)
{
    // The error is sent before the logout, and the connection is closed after flushing, so the
    // message is written out before the close.
    m_context.sendError(session, message);
    logout(session);
    if (session.connection)
        session.connection->closeAfterFlush(message);
}

} // namespace qor::server
