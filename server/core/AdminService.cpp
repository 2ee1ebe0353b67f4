/*
 * Carries out the commands that need rights. Most act server-wide and require an administrator:
 * address lookup, kick, ban, unban, uptime, dropping everyone and a timed stop. Room kick-bans and
 * room unbans are open to any member. Each action checks rights itself and answers the caller with
 * an error frame or a system line. It acts through LogonService to drop users, RoomDirectory to
 * move them, the account store for stored bans and, when a cluster exists, ServerCluster for users
 * and bans on other servers. A pending stop lives in m_stopTimer and m_stopMode until it fires.
 */
#include "core/AdminService.h"

#include "core/ChatService.h"
#include "core/ClientConnection.h"
#include "core/LogonService.h"
#include "core/RoomDirectory.h"
#include "core/ServerCluster.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"
#include "protocol/QorCommand.h"

namespace qor::server
{

AdminService::AdminService(ServerContext &context, RoomDirectory &rooms, LogonService &logon, QObject *parent)
    : QObject(parent), m_context(context), m_rooms(rooms), m_logon(logon)
{
    // A single shot: a later serverControl call restarts the countdown and replaces the mode
    // instead of adding a second stop.
    m_stopTimer.setSingleShot(true);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        // Only mode 1 reads as a shutdown; modes 0 and 2 both tell users the server is restarting,
        // and everyone is dropped with that reason before the signal goes out.
        const QString text = m_stopMode == 1 ? QStringLiteral("The server is shutting down")
                                             : QStringLiteral("The server is restarting");
        for (Session *s : m_context.onlineSessions())
            m_logon.dropUser(*s, text);
        emit stopRequested(m_stopMode);
    });
}

void AdminService::tell(Session &session, const QString &text)
{
    // Sender id 0 and the name "server" mark this as a server line, addressed to the caller's
    // current room id.
    m_context.send(session, chatFrame(kSystemMessage, session.roomId, 0, QStringLiteral("server"), {}, text));
}

bool AdminService::requireAdmin(Session &session)
{
    if (session.isAdmin())
        return true;
    m_context.sendError(session, QStringLiteral("Only administrators may do that"));
    return false;
}

void AdminService::handle(Session &session, const TQorCommand &command)
{
    const ClientCode code = ClientCode(command.Code());
    QString name;
    // First pass for the five commands carrying a user name: a malformed payload counts as a
    // protocol error on the connection, while a blank name only earns an error reply.
    switch (code) {
    case ClientCode::RequestIp:
    case ClientCode::Kick:
    case ClientCode::Ban:
    case ClientCode::KickBan:
    case ClientCode::Unban: {
        bool ok = false;
        name = readNamePayload(command, ok);
        if (!ok) {
            session.connection->protocolError(QStringLiteral("Malformed command"));
            return;
        }
        if (name.isEmpty()) {
            m_context.sendError(session, QStringLiteral("A user name is needed"));
            return;
        }
        break;
    }
    default:
        break;
    }
    switch (code) {
    case ClientCode::RequestIp:
        requestIp(session, name);
        break;
    case ClientCode::Kick:
        kick(session, name);
        break;
    case ClientCode::Ban:
        ban(session, name);
        break;
    case ClientCode::KickBan:
        kickBan(session, name);
        break;
    case ClientCode::Unban:
        unban(session, name);
        break;
    case ClientCode::Uptime:
        uptime(session);
        break;
    case ClientCode::BootAll:
        bootAll(session);
        break;
    case ClientCode::ServerControl:
        serverControl(session, command);
        break;
    default:
        break;
    }
}

void AdminService::requestIp(Session &session, const QString &name)
{
    if (!requireAdmin(session))
        return;
    Session *target = m_context.findOnline(name);
    if (!target) {
        m_context.sendError(session, QStringLiteral("User %1 is not online").arg(name));
        return;
    }
    // Reply layout: int32 id, type byte, name as a 20-character text record, found byte 1, a zero
    // byte, then the address as counted text, the same shape as the whereis reply.
    QByteArray payload;
    appendInt32(payload, target->id());
    payload.append(char(target->type()));
    TText<20> shown{};
    shown.Set(target->name());
    payload.append(recordBytes(shown));
    payload.append(char(1));
    payload.append('\0');
    // A session without a connection reports a null address; an IPv4-mapped IPv6 peer is shown in
    // plain IPv4 form.
    QHostAddress address = target->connection ? target->connection->peerAddress() : QHostAddress();
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    payload.append(countedText(v4 ? QHostAddress(ip4).toString() : address.toString()));
    m_context.send(session, serverFrame(ServerCode::IpReply, {}, payload));
}

void AdminService::kick(Session &session, const QString &name)
{
    if (!requireAdmin(session))
        return;
    Session *target = m_context.findOnline(name);
    if (!target) {
        m_context.sendError(session, QStringLiteral("User %1 is not online").arg(name));
        return;
    }
    if (target->isAdmin()) {
        m_context.sendError(session, QStringLiteral("Administrators cannot be kicked"));
        return;
    }
    // The name is copied before dropUser, so the reply does not read from the target after it was
    // dropped.
    const QString shown = target->name();
    m_logon.dropUser(*target, QStringLiteral("You were kicked from the server by %1").arg(session.name()));
    tell(session, QStringLiteral("%1 was kicked from the server").arg(shown));
}

void AdminService::ban(Session &session, const QString &name)
{
    if (!requireAdmin(session))
        return;
    Session *target = m_context.findOnline(name);
    const auto account = m_context.accounts().findByName(name);
    // The cluster is asked only when the user is not online here and a cluster exists.
    const auto remote = target || !m_context.cluster ? std::nullopt : m_context.cluster->findRemote(name);
    if ((target && target->isAdmin()) || (account && account->accountType == kAdministrator)) {
        m_context.sendError(session, QStringLiteral("Administrators cannot be banned"));
        return;
    }
    // A stored account gets a persistent ban, and a failed write stops before anyone is dropped; a
    // name with no account but online here or elsewhere is banned as a guest name; anything else
    // is unknown.
    if (account) {
        if (!m_context.accounts().setBanned(name, true)) {
            m_context.sendError(session, QStringLiteral("The ban of %1 could not be stored; try again").arg(name));
            return;
        }
    } else if (target || remote)
        m_logon.banGuestName(name);
    else {
        m_context.sendError(session, QStringLiteral("User %1 not found").arg(name));
        return;
    }
    // The local session is dropped only after the ban is recorded, and other servers are told to
    // ban too.
    if (target)
        m_logon.dropUser(*target, QStringLiteral("You are banned from this server"));
    if (m_context.cluster)
        m_context.cluster->banEverywhere(name);
    tell(session, QStringLiteral("%1 is banned from the server").arg(name));
}

void AdminService::kickBan(Session &session, const QString &name)
{
    // Any member may kick-ban, but only inside a non-lobby room, only a user in that same room,
    // and never themselves or an administrator.
    if (session.isGuest()) {
        m_context.sendError(session, QStringLiteral("Only members may do that"));
        return;
    }
    Room *room = m_rooms.find(session.roomId);
    Session *target = m_context.findOnline(name);
    if (!room || room->isLobby()) {
        m_context.sendError(session, QStringLiteral("You are not in a room"));
        return;
    }
    if (!target || target->roomId != room->id()) {
        m_context.sendError(session, QStringLiteral("User %1 is not in this room").arg(name));
        return;
    }
    if (target == &session || target->isAdmin()) {
        m_context.sendError(session, QStringLiteral("You cannot kick-ban %1").arg(target->name()));
        return;
    }
    // The entry keeps the banning user's id; the target is told first, then taken out of the room,
    // then the room hears the notice.
    room->addKickBan(target->name(), session.id());
    m_context.sendError(
        *target, QStringLiteral("You were kicked from the room %1 by %2").arg(room->name(), session.name()));
    m_rooms.leave(*target, true);
    m_rooms.notice(
        *room,
        QStringLiteral("%1 was kicked and banned from the room by %2").arg(target->name(), session.name()));
}

void AdminService::unban(Session &session, const QString &name)
{
    if (session.isGuest()) {
        m_context.sendError(session, QStringLiteral("Only members may do that"));
        return;
    }
    Room *room = m_rooms.find(session.roomId);
    // A kick-ban on the caller's current room is lifted first, by any member; only without one may
    // an administrator lift a server ban.
    if (room && room->removeKickBan(name)) {
        m_rooms.notice(*room, QStringLiteral("%1 may come back to the room").arg(name));
        return;
    }
    // The single | makes both calls run, clearing a stored member ban and a guest-name ban alike;
    // it succeeds if either existed.
    if (session.isAdmin() && (m_context.accounts().setBanned(name, false) | m_logon.unbanGuestName(name))) {
        if (m_context.cluster)
            m_context.cluster->unbanEverywhere(name);
        tell(session, QStringLiteral("%1 is no longer banned from the server").arg(name));
        return;
    }
    m_context.sendError(session, QStringLiteral("User %1 is not banned here").arg(name));
}

void AdminService::uptime(Session &session)
{
    if (!requireAdmin(session))
        return;
    // Example: 90061 seconds gives 1 day, (90061/3600)%24 = 1 hour, (90061/60)%60 = 1 minute,
    // 90061%60 = 1 second, shown as 1 days 01:01:01.
    const qint64 s = m_started.secsTo(QDateTime::currentDateTimeUtc());
    tell(session, QStringLiteral("Server uptime: %1 days %2:%3:%4, %5 users online")
                      .arg(s / 86400)
                      .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
                      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                      .arg(s % 60, 2, 10, QLatin1Char('0'))
                      .arg(m_context.onlineCount()));
}

void AdminService::bootAll(Session &session)
{
    if (!requireAdmin(session))
        return;
    int count = 0;
    for (Session *s : m_context.onlineSessions()) {
        if (!s->isAdmin()) {
            m_logon.dropUser(*s, QStringLiteral("Everybody was disconnected by an administrator"));
            ++count;
        }
    }
    tell(session, QStringLiteral("%1 users disconnected").arg(count));
}

void AdminService::serverControl(Session &session, const TQorCommand &command)
{
    if (!requireAdmin(session))
        return;
    bool ok = false;
    // The optional message rides in the name payload; a malformed payload is not rejected and just
    // leaves the message empty.
    const QString message = readNamePayload(command, ok);
    const int mode = command.Arg8();
    if (mode > 2) {
        m_context.sendError(session, QStringLiteral("Unknown server control"));
        return;
    }
    // The delay is clamped: 7200 becomes 3600, and a negative value becomes 0, so the stop fires
    // on the next event loop turn.
    const int seconds = qBound(0, command.ParamC(), 3600);
    m_stopMode = mode;
    const QString what = mode == 1 ? QStringLiteral("shut down") : QStringLiteral("restart");
    QString text = QStringLiteral("The server will %1 in %2 seconds.").arg(what).arg(seconds);
    if (!message.isEmpty())
        text += QLatin1Char(' ') + message;
    // Room id -1 marks a broadcast; it goes to every online user, the caller included.
    const QByteArray frame = chatFrame(kBroadcastMessage, -1, session.id(), session.name(), {}, text);
    for (Session *s : m_context.onlineSessions())
        m_context.send(*s, frame);
    m_stopTimer.start(seconds * 1000);
}

} // namespace qor::server
