// The game's web server: the hosts list "/qor/hostsa.txt", the round
// pictures, the user photos, the photo upload "/qor/uploadphoto.php" and the
// download page "/download.php". Built on cpp-httplib, which parses the
// multipart upload body; it runs its own threads. Whatever touches accounts
// is handed to the main thread (with a time limit, so stopping never hangs).
#pragma once

#include "core/WebConnectionGuard.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib
{
class Server;
}

namespace qor::server
{

class ProfileService;

struct WebConfig {
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = 8080; // 0 picks a free port
    QString gameHost;    // first line of the hosts list: "host:port"
    // Asked per request when set (any thread): the server to send players to.
    std::function<QString()> liveGameHost;
    QString serverVersion = QStringLiteral("1.0");
    QString picturesFolder;
    QString photosFolder;
    QString publicHost; // host in picture and photo addresses; empty = listenAddress
    qint64 maxPhotoBytes = 1 << 20;
    // Wider or higher photos are refused before decoding (clients send 200).
    int maxPhotoSide = 2048;
    WebLimits limits;
};

// The hosts list text the client parses.
QByteArray hostsListText(const QString &gameHost, const QString &serverVersion);

class WebServer : public QObject
{
    Q_OBJECT
  public:
    // The profile service lives on the main thread, like this object.
    WebServer(WebConfig config, ProfileService &profiles, QObject *parent = nullptr);
    ~WebServer() override;

    bool start(QString &error);
    void stop();
    quint16 port() const { return m_port; }
    QString base() const; // "http://host:port"
    void setGameHost(const QString &gameHost) { m_config.gameHost = gameHost; }

  private:
    void installRoutes();
    void listenUntilStopped(const std::string &host);

    WebConfig m_config;
    ProfileService &m_profiles;
    std::unique_ptr<WebConnectionGuard> m_guard; // outlives the server's workers
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    quint16 m_port = 0;
    std::mutex m_stopLock;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    std::atomic<bool> m_listening{false}; // the listening thread has not ended
};

} // namespace qor::server
