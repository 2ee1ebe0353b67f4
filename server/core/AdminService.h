// Commands that need rights, each checked here on the server: ip, kick, ban,
// unban, uptime, boot-all and server control for administrators; kick-ban
// and unban of a room for members. Main thread only.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class LogonService;
class RoomDirectory;
class ServerContext;
struct Session;

class AdminService : public QObject
{
    Q_OBJECT
  public:
    AdminService(ServerContext &context, RoomDirectory &rooms, LogonService &logon,
                 QObject *parent = nullptr);

    void handle(Session &session, const TQorCommand &command);

  signals:
    // The server should stop: mode 0 restart, 1 shutdown, 2 reboot.
    void stopRequested(int mode);

  private:
    bool requireAdmin(Session &session);
    void requestIp(Session &session, const QString &name);
    void kick(Session &session, const QString &name);
    void ban(Session &session, const QString &name);
    void kickBan(Session &session, const QString &name);
    void unban(Session &session, const QString &name);
    void uptime(Session &session);
    void bootAll(Session &session);
    void serverControl(Session &session, const TQorCommand &command);
    void tell(Session &session, const QString &text); // a system line to one user

    ServerContext &m_context;
    RoomDirectory &m_rooms;
    LogonService &m_logon;
    QDateTime m_started = QDateTime::currentDateTimeUtc();
    QTimer m_stopTimer;
    int m_stopMode = 1;
};

} // namespace qor::server
