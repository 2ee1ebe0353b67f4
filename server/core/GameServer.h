// The game server: listens for TCP clients, limits connections per address,
// owns the sessions, rooms and services, and hands every command of a
// connection to the service for its code. Main thread only.
#pragma once

#include "core/AccountStore.h"
#include "core/ClientListener.h"
#include "core/PictureLibrary.h"
#include "core/RoomsConfig.h"
#include "core/ServerContext.h"
#include "core/ServerOptions.h"
#include "core/SocketPoller.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class AdminService;
class ChatService;
class ClientConnection;
class GameRound;
class LogonService;
class ProfileService;
class RoomDirectory;
class RoomService;
class ServerCluster;

class GameServer : public QObject
{
    Q_OBJECT
  public:
    // The store and pictures must outlive the server. Without a timer
    // factory the game phases run on Qt timers.
    GameServer(const ServerOptions &options, AccountStore &accounts, PictureLibrary &pictures,
               const QList<RoomConfig> &rooms, RoundTimerFactory timers = {}, QObject *parent = nullptr);
    ~GameServer() override;

    // Listens on the options' address and game port (0 picks a free one);
    // on a shared database it also joins the other servers.
    bool listen(QString &error);
    quint16 port() const { return m_listener.serverPort(); }

    // Where picture and photo addresses point: "http://host:port".
    void setWebBase(const QString &base) { m_context.webBase = base; }

    ServerContext &context() { return m_context; }
    RoomDirectory &rooms() { return *m_rooms; }
    ProfileService &profiles() { return *m_profiles; }
    GameRound *game(qint32 roomId);
    int connectionCount() const { return int(m_connections.size()); }
    // The game host clients should be sent to: the live server with the
    // fewest players, or empty for this one alone. Any thread.
    QString bestGameHost() const;
    ServerCluster *cluster() { return m_cluster.get(); }

  signals:
    void stopRequested(int mode); // 0 restart, 1 shutdown, 2 reboot

  private:
    void onNewConnection(int descriptor);
    void onCommand(ClientConnection &connection, const TQorCommand &command);
    void onClosed(ClientConnection &connection);
    bool joinCluster(QString &error);

    const ServerOptions &m_options;
    ServerContext m_context;
    std::unique_ptr<RoomDirectory> m_rooms;
    std::unique_ptr<LogonService> m_logon;
    std::unique_ptr<RoomService> m_roomService;
    std::unique_ptr<ChatService> m_chat;
    std::unique_ptr<AdminService> m_admin;
    std::unique_ptr<ProfileService> m_profiles;
    std::unique_ptr<ServerCluster> m_cluster;
    SocketPoller m_poller; // the open connections are deleted first (destructor)
    ClientListener m_listener;
    QHash<ClientConnection *, QHostAddress> m_connections;
    QHash<QString, int> m_perAddress;
    quint64 m_nextConnectionId = 1;
};

} // namespace qor::server
