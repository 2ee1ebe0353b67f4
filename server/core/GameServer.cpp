/*
 * Accepts TCP clients, gives each a ClientConnection and a session, and routes every command of a
 * logged-on session to the service for its code. The constructor builds the room directory first
 * and then the services, since each service is handed the directory. listen() opens the port and,
 * on a shared account store, joins the cluster, whose signals become drops, guest unbans and
 * private messages here. Open connections are counted per peer address: onNewConnection adds to
 * the counts, onClosed takes away, and the destructor deletes every connection while the rooms and
 * services they use still exist.
 */
#include "core/GameServer.h"

#include "core/AdminService.h"
#include "core/ChatService.h"
#include "core/ClientConnection.h"
#include "core/GameRound.h"
#include "core/LogonService.h"
#include "core/ProfileService.h"
#include "core/RoomDirectory.h"
#include "core/RoomService.h"
#include "core/ServerCluster.h"
#include "core/WireOut.h"
#include "protocol/QorCommand.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::server
{

namespace
{
constexpr int kListenBacklog = 4096;
}

GameServer::GameServer(const ServerOptions &options, AccountStore &accounts, PictureLibrary &pictures,
                       const QList<RoomConfig> &rooms, RoundTimerFactory timers, QObject *parent)
    : QObject(parent), m_options(options), m_context(options, accounts),
      m_listener([this](int descriptor) { onNewConnection(descriptor); })
{
    // An empty factory leaves the timer factory the context already holds.
    if (timers)
        m_context.timerFactory = std::move(timers);
    // The room directory must exist before the services, which take it by reference, and m_logon
    // must exist before m_admin, which takes it too.
    m_rooms = std::make_unique<RoomDirectory>(m_context, rooms, pictures);
    m_logon = std::make_unique<LogonService>(m_context, *m_rooms);
    m_roomService = std::make_unique<RoomService>(m_context, *m_rooms);
    m_chat = std::make_unique<ChatService>(m_context, *m_rooms);
    m_admin = std::make_unique<AdminService>(m_context, *m_rooms, *m_logon);
    m_profiles = std::make_unique<ProfileService>(m_context);
    // The admin service's stop request is passed on as this server's own stopRequested, with the
    // same mode.
    connect(m_admin.get(), &AdminService::stopRequested, this, &GameServer::stopRequested);
    // Thousands of clients come back at once after a restart: the system
    // holds their connections until accepted instead of dropping them into
    // its slow retries (the default queue holds 50; the system caps this).
    m_listener.setListenBacklogSize(kListenBacklog);
}

GameServer::~GameServer()
{
    // Closing the listener first means no new connection arrives during the teardown below.
    m_listener.close();
    // Password checks still running call back into the services.
    QThreadPool::globalInstance()->waitForDone();
    // Connections go first: their close handlers still use the rooms.
    const auto connections = m_connections.keys();
    for (ClientConnection *c : connections) {
        // With its handlers cleared, the connection is no longer wired to onCommand or onClosed
        // here; its map entry and per-address count go with clear() below.
        c->setHandlers(nullptr, nullptr);
        // Unlike onClosed, this calls logout directly, so no room seat is held through holdSeat.
        if (Session *s = m_context.sessionFor(c))
            m_logon->logout(*s);
        m_context.removeSession(c);
        // The others still get what this one's leaving told them.
        m_poller.flushAll();
        delete c;
    }
    m_connections.clear();
    // The context drops its cluster pointer before m_cluster is destroyed with the other members.
    m_context.cluster = nullptr;
}

bool GameServer::listen(QString &error)
{
    if (!m_listener.listen(m_options.address, m_options.gamePort)) {
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(m_options.address.toString())
                    .arg(m_options.gamePort)
                    .arg(m_listener.errorString());
        return false;
    }
    // With an unshared store, opening the port is enough; otherwise listen() succeeds only if
    // joining the cluster succeeds as well.
    return !m_context.accounts().shared() || joinCluster(error);
}

bool GameServer::joinCluster(QString &error)
{
    m_cluster = std::make_unique<ServerCluster>(m_context, m_context.accounts(), m_options.heartbeatMs);
    // port() is the port actually bound, so a configured game port of 0 advertises the free port
    // that was picked.
    const QString host = QStringLiteral("%1:%2").arg(m_options.advertisedHost()).arg(port());
    if (!m_cluster->start(host, error)) {
        error = QStringLiteral("cannot join the other servers: %1").arg(error);
        // After a failed start, m_cluster stays null and bestGameHost() answers empty.
        m_cluster.reset();
        return false;
    }
    // Only a started cluster is published; LogonService checks m_context.cluster before each use.
    m_context.cluster = m_cluster.get();
    connect(m_cluster.get(), &ServerCluster::dropRequested, this,
            [this](const QString &name, const QString &message, bool ban) {
                // A ban from another server bans the name as a guest name here only when no
                // account has it; an online user of that name is dropped either way.
                if (ban && !m_context.accounts().findByName(name))
                    m_logon->banGuestName(name);
                if (Session *s = m_context.findOnline(name))
                    m_logon->dropUser(*s, message);
            });
    connect(m_cluster.get(), &ServerCluster::guestUnbanned, this,
            [this](const QString &name) { m_logon->unbanGuestName(name); });
    connect(m_cluster.get(), &ServerCluster::privateArrived, this,
            [this](const QString &to, quint8 kind, qint32 fromId, const QString &from, const QString &text) {
                // A relayed private message is delivered only if its recipient is online on this
                // server, framed with the recipient's current room id.
                if (Session *s = m_context.findOnline(to))
                    m_context.send(*s, chatFrame(kind, s->roomId, fromId, from, s->name(), text));
            });
    return true;
}

QString GameServer::bestGameHost() const
{
    return m_cluster ? m_cluster->bestGameHost() : QString();
}

GameRound *GameServer::game(qint32 roomId)
{
    Room *room = m_rooms->find(roomId);
    return room ? room->game() : nullptr;
}

void GameServer::onNewConnection(int descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    QHostAddress peer;
    // If getpeername fails, peer stays null, and the descriptor is then refused below.
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        peer.setAddress(reinterpret_cast<const sockaddr *>(&address));
    const QString key = peer.toString();
    // Refused descriptors are closed at once, with no connection or session. Example: with
    // maxConnectionsPerAddress 3 and three open from one address, the fourth is closed.
    if (peer.isNull() || m_connections.size() >= m_options.limits.maxConnections ||
        m_perAddress.value(key) >= m_options.limits.maxConnectionsPerAddress) {
        ::close(descriptor);
        return;
    }
    // Ids start at 1 and only grow; LogonService uses this id to find the session again after a
    // password check.
    auto *connection =
        new ClientConnection(descriptor, peer, m_poller, m_options.limits, m_nextConnectionId++, this);
    m_connections.insert(connection, peer);
    m_perAddress[key] += 1;
    m_context.addSession(connection);
    connection->setHandlers([this](ClientConnection &c, const TQorCommand &cmd) { onCommand(c, cmd); },
                            [this](ClientConnection &c) { onClosed(c); });
    // A connection that never logs on does not keep its slot.
    QPointer<ClientConnection> guard(connection);
    QTimer::singleShot(m_options.limits.logonTimeoutMs, this, [this, guard] {
        if (!guard)
            return;
        Session *s = m_context.sessionFor(guard.data());
        // A session whose password check is still running (busy) is spared, since that answer may
        // still log it on.
        if (s && !s->loggedOn && !s->busy)
            guard->closeAfterFlush(QStringLiteral("no logon"));
    });
}

void GameServer::onClosed(ClientConnection &connection)
{
    if (Session *s = m_context.sessionFor(&connection)) {
        // connectionClosed holds the seat and logs out; the session then forgets the connection
        // that is closing.
        m_logon->connectionClosed(*s);
        s->connection = nullptr;
    }
    m_context.removeSession(&connection);
    const QHostAddress peer = m_connections.take(&connection);
    const QString key = peer.toString();
    // An address whose count reaches zero is removed, so the map holds only addresses with open
    // connections.
    if (--m_perAddress[key] <= 0)
        m_perAddress.remove(key);
}

void GameServer::onCommand(ClientConnection &connection, const TQorCommand &command)
{
    Session *session = m_context.sessionFor(&connection);
    if (!session)
        return;
    const ClientCode code = ClientCode(command.Code());
    // Logon is taken in any state; LogonService itself logs out a session that is already logged
    // on.
    if (code == ClientCode::Logon) {
        m_logon->logon(*session, command);
        return;
    }
    // Before logon a Logout is ignored and every other code gets an error; the connection stays
    // open.
    if (!session->loggedOn) {
        if (code != ClientCode::Logout)
            m_context.sendError(*session, QStringLiteral("Log on first"));
        return;
    }
    switch (code) {
    case ClientCode::Logout:
        m_logon->logout(*session);
        break;
    case ClientCode::SetAway:
        m_chat->setAway(*session, command);
        break;
    case ClientCode::RequestRoomsList:
        m_roomService->roomsList(*session);
        break;
    case ClientCode::JoinRoom:
        m_roomService->join(*session, command);
        break;
    case ClientCode::LeaveRoom:
        m_roomService->leave(*session, command);
        break;
    case ClientCode::RequestRoomUsers:
        m_roomService->roomUsers(*session, command);
        break;
    case ClientCode::Whois:
        m_chat->whois(*session, command);
        break;
    case ClientCode::Whereis:
        m_chat->whereis(*session, command);
        break;
    case ClientCode::SendChat:
        m_chat->chat(*session, command);
        break;
    // The three game codes go together to the room service.
    case ClientCode::SendCaption:
    case ClientCode::RetractCaption:
    case ClientCode::SendVote:
        m_roomService->gameCommand(*session, command);
        break;
    case ClientCode::SubmitUserInfo:
        m_profiles->submit(*session, command);
        break;
    // All administrative codes go to the one admin handler.
    case ClientCode::ServerControl:
    case ClientCode::RequestIp:
    case ClientCode::Kick:
    case ClientCode::Ban:
    case ClientCode::Uptime:
    case ClientCode::BootAll:
    case ClientCode::KickBan:
    case ClientCode::Unban:
        m_admin->handle(*session, command);
        break;
    // Logon already returned above, so this case does nothing.
    case ClientCode::Logon:
        break;
    }
}

} // namespace qor::server
