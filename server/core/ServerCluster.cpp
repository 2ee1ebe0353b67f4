/*
 * Links this game server with others that share one PostgreSQL database. Each server registers a
 * row in servers and keeps it alive with a timed heartbeat, which also removes silent servers and
 * picks the least loaded host. Its users go in sessions and their held seats in seats, and those
 * rows go when the server's row is deleted. Cross-server requests travel as compact JSON through
 * pg_notify and come back out of onNotification as Qt signals. They use either the channel every
 * server listens to or one server's own channel. Two connections cloned from the accounts
 * connection are used: one runs statements and the other only listens.
 */
#include "core/ServerCluster.h"

#include "core/AccountStore.h"
#include "core/ServerContext.h"
#include "core/Session.h"
#include "protocol/NameKey.h"

#include <QAtomicInt>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qor::server
{
namespace
{

// Numbers each instance so its two connection names are its own: the first instance gets
// "qor-cluster-0" and "qor-cluster-listen-0".
QAtomicInt g_clusterCounter;

const QString kEveryServer = QStringLiteral("qor_every_server");
// Seconds since the epoch on the database's clock. clock_timestamp gives the current time even
// inside a transaction, so every server compares heartbeats and seat times on one clock.
const char kNow[] = "EXTRACT(EPOCH FROM clock_timestamp())";

} // namespace

// The heartbeat period is at least 50 ms. The connections are only cloned here; they open on first
// use in start.
ServerCluster::ServerCluster(ServerContext &context, AccountStore &accounts, int heartbeatMs, QObject *parent)
    : QObject(parent), m_context(context), m_accounts(accounts), m_heartbeatMs(qMax(50, heartbeatMs))
{
    const int n = g_clusterCounter.fetchAndAddRelaxed(1);
    m_connection = QStringLiteral("qor-cluster-%1").arg(n);
    m_listenConnection = QStringLiteral("qor-cluster-listen-%1").arg(n);
    QSqlDatabase::cloneDatabase(accounts.connectionName(), m_connection);
    QSqlDatabase::cloneDatabase(accounts.connectionName(), m_listenConnection);
    connect(&m_timer, &QTimer::timeout, this, &ServerCluster::heartbeat);
}

ServerCluster::~ServerCluster()
{
    m_timer.stop();
    // Deleting the server's row also removes its sessions and seats through ON DELETE CASCADE.
    if (m_serverId >= 0) {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.prepare(QStringLiteral("DELETE FROM servers WHERE id = ?"));
        q.addBindValue(m_serverId);
        q.exec();
    }
    for (const QString &name : {m_connection, m_listenConnection}) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

bool ServerCluster::start(const QString &gameHost, QString &error)
{
    m_gameHost = gameHost;
    // database() opens each cloned connection on first use; the error reported is the one from
    // whichever connection did not open.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlDatabase listen = QSqlDatabase::database(m_listenConnection);
    if (!db.isOpen() || !listen.isOpen()) {
        error = (db.isOpen() ? listen : db).lastError().text();
        return false;
    }
    if (!registerServer(error))
        return false;
    // Notifications arrive at the listening connection's driver and go on to onNotification.
    connect(listen.driver(), &QSqlDriver::notification, this,
            [this](const QString &channel, QSqlDriver::NotificationSource, const QVariant &payload) {
                onNotification(channel, payload);
            });
    if (!listen.driver()->subscribeToNotification(kEveryServer)) {
        error = listen.lastError().text();
        return false;
    }
    // This is the backend process id of the statement connection, which heartbeat compares to spot
    // a silent reconnect.
    QSqlQuery pid(db);
    if (pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next())
        m_backendPid = pid.value(0).toInt();
    // A first heartbeat runs at once, so the best host and the pruning of silent servers do not
    // wait a full period.
    heartbeat();
    m_timer.start(m_heartbeatMs);
    return true;
}

QString ServerCluster::serverChannel(qint32 id) const
{
    // Server 7, for example, listens on "qor_server_7".
    return QStringLiteral("qor_server_%1").arg(id);
}

bool ServerCluster::registerServer(QString &error)
{
    QSqlDatabase listen = QSqlDatabase::database(m_listenConnection);
    // On a second registration, the channel of the old id is dropped first.
    if (m_serverId >= 0)
        listen.driver()->unsubscribeFromNotification(serverChannel(m_serverId));
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("INSERT INTO servers (game_host, players, heartbeat) VALUES (?, ?, %1) RETURNING id")
            .arg(QLatin1String(kNow)));
    q.addBindValue(m_gameHost);
    q.addBindValue(m_context.onlineCount());
    if (!q.exec() || !q.next()) {
        error = q.lastError().text();
        return false;
    }
    m_serverId = q.value(0).toInt();
    if (!listen.driver()->subscribeToNotification(serverChannel(m_serverId))) {
        error = listen.lastError().text();
        return false;
    }
    // Guests have no account id: each server hands out its own range.
    m_context.setGuestIdBase(1000000000 + (m_serverId % 1000) * 1000000);
    return true;
}

void ServerCluster::heartbeat()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
                  "UPDATE servers SET heartbeat = %1, players = ? WHERE id = ? RETURNING pg_backend_pid()")
                  .arg(QLatin1String(kNow)));
    q.addBindValue(m_context.onlineCount());
    q.addBindValue(m_serverId);
    if (!q.exec()) {
        // The database went away (a restart, a cut line): connect again; the
        // next heartbeat tells whether this server is still on the list.
        reconnect();
        return;
    }
    // RETURNING yields a row only if this server's row is still in servers.
    const bool listed = q.next();
    // Another backend: the driver connected again after a failed statement,
    // so the database went away meanwhile and the listening connection, which
    // runs no statements, went with it.
    if (listed && q.value(0).toInt() != m_backendPid && !reconnect())
        return;
    if (!listed) {
        // The others took this server for dead (a long pause): join again
        // and say again who is here.
        QString error;
        // The new id means new rows, so every online session is written again under it.
        if (registerServer(error))
            for (const Session *s : m_context.onlineSessions())
                announce(*s);
    }
    // Servers silent for three heartbeats are gone, and their sessions with them.
    q.prepare(QStringLiteral("DELETE FROM servers WHERE heartbeat < %1 - ?").arg(QLatin1String(kNow)));
    // With a 2000 ms heartbeat, for example, a row older than 6 seconds is deleted.
    q.addBindValue(3.0 * m_heartbeatMs / 1000.0);
    q.exec();
    // Picks the host with the fewest players, the lowest id among equals; this server's own row
    // counts too.
    q.prepare(QStringLiteral("SELECT game_host FROM servers ORDER BY players, id LIMIT 1"));
    if (q.exec() && q.next()) {
        // bestGameHost reads m_bestGameHost under the same lock.
        QMutexLocker lock(&m_bestLock);
        m_bestGameHost = q.value(0).toString();
    }
}

bool ServerCluster::reconnect()
{
    QString error;
    // The accounts connection is reopened first; if that fails, nothing here is touched.
    if (!m_accounts.reconnect(error))
        return false;
    for (const QString &name : {m_connection, m_listenConnection}) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
        if (!db.open())
            return false;
    }
    QSqlDriver *listen = QSqlDatabase::database(m_listenConnection).driver();
    // Reopened connections have no subscriptions, so both channels are listened to again.
    if (!listen->subscribeToNotification(kEveryServer) ||
        !listen->subscribeToNotification(serverChannel(m_serverId)))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next())
        return false;
    m_backendPid = q.value(0).toInt();
    return true;
}

QString ServerCluster::bestGameHost() const
{
    QMutexLocker lock(&m_bestLock);
    // Until a heartbeat has found a host, this server's own game host is returned.
    return m_bestGameHost.isEmpty() ? m_gameHost : m_bestGameHost;
}

void ServerCluster::announce(const Session &session)
{
    const QString key = nameKey(session.name());
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    // The account's older session elsewhere ends, as it would here.
    q.prepare(QStringLiteral("SELECT server_id FROM sessions WHERE name_key = ? AND server_id <> ?"));
    q.addBindValue(key);
    q.addBindValue(m_serverId);
    // name_key is the key of sessions, so at most one other server can hold the name, and that
    // server is told to drop the user.
    if (q.exec() && q.next()) {
        QJsonObject o{{QStringLiteral("do"), QStringLiteral("drop")}, {QStringLiteral("name"), key}};
        notify(serverChannel(q.value(0).toInt()), QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // Upsert: the row, whichever server held it, now points here with no room.
    q.prepare(QStringLiteral(
        "INSERT INTO sessions (name_key, name, user_id, account_type, server_id, room) VALUES (?, ?, ?, ?, "
        "?, '') "
        "ON CONFLICT (name_key) DO UPDATE SET name = EXCLUDED.name, user_id = EXCLUDED.user_id, "
        "account_type = EXCLUDED.account_type, server_id = EXCLUDED.server_id, room = ''"));
    q.addBindValue(key);
    q.addBindValue(session.name());
    q.addBindValue(session.id());
    q.addBindValue(int(session.type()));
    q.addBindValue(m_serverId);
    q.exec();
}

void ServerCluster::withdraw(const Session &session)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The server_id condition keeps this from removing a row that another server has taken over
    // since.
    q.prepare(QStringLiteral("DELETE FROM sessions WHERE name_key = ? AND server_id = ?"));
    q.addBindValue(nameKey(session.name()));
    q.addBindValue(m_serverId);
    q.exec();
}

void ServerCluster::moved(const Session &session, const QString &roomName)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE sessions SET room = ? WHERE name_key = ? AND server_id = ?"));
    q.addBindValue(roomName);
    q.addBindValue(nameKey(session.name()));
    q.addBindValue(m_serverId);
    q.exec();
}

std::optional<RemoteUser> ServerCluster::findRemote(const QString &name)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("SELECT s.user_id, s.name, s.account_type, s.room, v.game_host FROM sessions s "
                       "JOIN servers v ON v.id = s.server_id WHERE s.name_key = ? AND s.server_id <> ?"));
    q.addBindValue(nameKey(name));
    q.addBindValue(m_serverId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return RemoteUser{q.value(0).toInt(), q.value(1).toString(), quint8(q.value(2).toInt()),
                      q.value(3).toString(), q.value(4).toString()};
}

bool ServerCluster::deliver(const RemoteUser &to, quint8 kind, qint32 fromId, const QString &from,
                            const QString &text)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // There is no server condition here, so a user on this server is also reached through its own
    // channel.
    q.prepare(QStringLiteral("SELECT server_id FROM sessions WHERE name_key = ?"));
    q.addBindValue(nameKey(to.name));
    if (!q.exec() || !q.next())
        return false;
    const QJsonObject o{{QStringLiteral("do"), QStringLiteral("message")},
                        {QStringLiteral("to"), to.name},
                        {QStringLiteral("kind"), int(kind)},
                        {QStringLiteral("fromId"), fromId},
                        {QStringLiteral("from"), from},
                        {QStringLiteral("text"), text}};
    // Returns true when pg_notify ran, which says nothing of whether the other server acted on the
    // message.
    return notify(serverChannel(q.value(0).toInt()), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void ServerCluster::banEverywhere(const QString &name)
{
    const QJsonObject o{{QStringLiteral("do"), QStringLiteral("ban")}, {QStringLiteral("name"), name}};
    notify(kEveryServer, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void ServerCluster::unbanEverywhere(const QString &name)
{
    const QJsonObject o{{QStringLiteral("do"), QStringLiteral("unban")}, {QStringLiteral("name"), name}};
    notify(kEveryServer, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// For example, a 90000 ms window keeps the seat until 90 seconds from now on the database clock.
void ServerCluster::keepSeat(const QString &name, const QString &room, int windowMs)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("INSERT INTO seats (name_key, server_id, room, until_time) VALUES (?, ?, ?, %1 + ?) "
                       "ON CONFLICT (name_key) DO UPDATE SET server_id = EXCLUDED.server_id, "
                       "room = EXCLUDED.room, until_time = EXCLUDED.until_time")
            .arg(QLatin1String(kNow)));
    q.addBindValue(nameKey(name));
    q.addBindValue(m_serverId);
    q.addBindValue(room);
    q.addBindValue(windowMs / 1000.0);
    q.exec();
}

void ServerCluster::releaseSeat(const QString &name)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // Only a seat this server holds is released.
    q.prepare(QStringLiteral("DELETE FROM seats WHERE name_key = ? AND server_id = ?"));
    q.addBindValue(nameKey(name));
    q.addBindValue(m_serverId);
    q.exec();
}

std::optional<RemoteSeat> ServerCluster::seatElsewhere(const QString &name)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT s.room, v.game_host, s.until_time - %1 FROM seats s "
                             "JOIN servers v ON v.id = s.server_id "
                             "WHERE s.name_key = ? AND s.server_id <> ? AND s.until_time > %1")
                  .arg(QLatin1String(kNow)));
    q.addBindValue(nameKey(name));
    q.addBindValue(m_serverId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    // Remaining seconds, at least 1: 0.4 seconds left reads as 1.
    return RemoteSeat{q.value(0).toString(), q.value(1).toString(), qMax(1, int(q.value(2).toDouble()))};
}

bool ServerCluster::notify(const QString &channel, const QByteArray &payload)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT pg_notify(?, ?)"));
    q.addBindValue(channel);
    q.addBindValue(QString::fromUtf8(payload));
    return q.exec();
}

void ServerCluster::onNotification(const QString &channel, const QVariant &payload)
{
    // A payload that is not a JSON object gives an empty object, and then no signal is sent.
    const QJsonObject o = QJsonDocument::fromJson(payload.toString().toUtf8()).object();
    const QString what = o.value(QStringLiteral("do")).toString();
    if (channel == kEveryServer) {
        // A ban on the shared channel drops the named user with the ban flag set; an unban is
        // passed on as guestUnbanned.
        if (what == QLatin1String("ban"))
            emit dropRequested(o.value(QStringLiteral("name")).toString(),
                               QStringLiteral("You are banned from this server"), true);
        else if (what == QLatin1String("unban"))
            emit guestUnbanned(o.value(QStringLiteral("name")).toString());
        return;
    }
    // Any channel other than this server's current one is ignored.
    if (channel != serverChannel(m_serverId))
        return;
    // Drop requests on this server's own channel come from announce on another server, after the
    // same account has logged on there.
    if (what == QLatin1String("drop"))
        emit dropRequested(o.value(QStringLiteral("name")).toString(),
                           QStringLiteral("You have logged on from another place"), false);
    else if (what == QLatin1String("message"))
        emit privateArrived(
            o.value(QStringLiteral("to")).toString(), quint8(o.value(QStringLiteral("kind")).toInt()),
            o.value(QStringLiteral("fromId")).toInt(), o.value(QStringLiteral("from")).toString(),
            o.value(QStringLiteral("text")).toString());
}

} // namespace qor::server
