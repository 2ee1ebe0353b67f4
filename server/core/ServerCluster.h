// Several game servers on one PostgreSQL database. Each server keeps a row
// in "servers" fresh with a heartbeat (and its player count), and a row in
// "sessions" for every user logged on to it. A server silent for three
// heartbeats is dropped by the others, and its users with it. What one
// server must tell another (a replaced logon, a private message, a ban) goes
// by NOTIFY on a connection that only listens, so it arrives at once.
// Main thread only.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace qor::server
{

class AccountStore;
class ServerContext;
struct Session;

// A room seat kept on another server for a player whose line dropped.
struct RemoteSeat {
    QString room;
    QString server;
    int secondsLeft = 0;
};

// A user logged on to another server.
struct RemoteUser {
    qint32 id = -1;
    QString name;
    quint8 accountType = 0;
    QString room;
    QString server; // its game host, "host:port"
};

class ServerCluster : public QObject
{
    Q_OBJECT
  public:
    ServerCluster(ServerContext &context, AccountStore &accounts, int heartbeatMs, QObject *parent = nullptr);
    ~ServerCluster() override; // leaves the cluster

    // Registers this server under its game host ("host:port").
    bool start(const QString &gameHost, QString &error);
    qint32 serverId() const { return m_serverId; }

    // The game host of the live server with the fewest players: the first
    // line of every server's hosts list. Any thread.
    QString bestGameHost() const;

    void announce(const Session &session); // logged on here
    void withdraw(const Session &session); // logged off here
    void moved(const Session &session, const QString &roomName);
    std::optional<RemoteUser> findRemote(const QString &name);

    // Private message or notice to a user on another server.
    bool deliver(const RemoteUser &to, quint8 kind, qint32 fromId, const QString &from, const QString &text);
    void banEverywhere(const QString &name);
    void unbanEverywhere(const QString &name); // guest names (accounts are shared)

    // The room seat this server keeps for a dropped player, so a logon on
    // another server can say where it is; released when taken back here.
    void keepSeat(const QString &name, const QString &room, int windowMs);
    void releaseSeat(const QString &name);
    std::optional<RemoteSeat> seatElsewhere(const QString &name);
    // Runs one heartbeat now (the timer runs them anyway).
    void heartbeat();

  signals:
    // A user of this server must go: logged on elsewhere or banned.
    void dropRequested(const QString &name, const QString &message, bool banGuest);
    void guestUnbanned(const QString &name);
    void privateArrived(const QString &to, quint8 kind, qint32 fromId, const QString &from,
                        const QString &text);

  private:
    bool registerServer(QString &error);
    bool reconnect();
    void onNotification(const QString &channel, const QVariant &payload);
    bool notify(const QString &channel, const QByteArray &payload);
    QString serverChannel(qint32 id) const;

    ServerContext &m_context;
    AccountStore &m_accounts;
    QString m_connection;       // writes and reads
    QString m_listenConnection; // LISTEN only: nothing else consumes its input
    int m_heartbeatMs;
    QTimer m_timer;
    QString m_gameHost;
    qint32 m_serverId = -1;
    int m_backendPid = 0; // of m_connection: a new one means it was made again
    mutable QMutex m_bestLock;
    QString m_bestGameHost;
};

} // namespace qor::server
