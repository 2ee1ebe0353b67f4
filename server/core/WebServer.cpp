/*
 * Runs the web routes through cpp-httplib on a thread of its own, with a WebConnectionGuard
 * supplying the task queue. start installs the routes, creates the guard, binds the port and
 * launches listenUntilStopped, which listens again whenever accepting fails. stop raises
 * m_stopping and keeps stopping httplib until the listening thread reports that it has ended. Each
 * route first tells the guard that its request arrived. In the photo upload, account work goes to
 * the main thread through onMainThread, and the password check, the image decoding and the file
 * write run on the worker.
 */
#include "core/WebServer.h"

#include "core/PasswordHash.h"
#include "core/LogonThrottle.h"
#include "core/PictureLibrary.h"
#include "core/ProfileService.h"
#include "storage/WholeFileSave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <chrono>
#include <future>

#include <httplib.h>

namespace qor::server
{
namespace
{

// Runs fn on the thread of `target` and waits for it, at most a few seconds:
// a main thread that is stopping must not keep a web thread forever.
template <typename R, typename F> std::optional<R> onMainThread(QObject *target, F fn)
{
    // Shared, so a lambda that runs after the caller gave up still has a promise to set.
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> future = promise->get_future();
    QMetaObject::invokeMethod(
        target, [promise, fn] { promise->set_value(fn()); }, Qt::QueuedConnection);
    // Timing out returns nullopt, but fn may still run later on the target's thread.
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

std::string contentTypeFor(const QString &name)
{
    // Compared case-insensitively; any extension other than png or gif is served as JPEG.
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return "image/png";
    if (lower.endsWith(QLatin1String(".gif")))
        return "image/gif";
    return "image/jpeg";
}

bool serveFile(const QString &path, const std::string &type, httplib::Response &res)
{
    QFile f(path);
    // A file that fails to open or is over 32 MiB (33554432 bytes) returns false, which the routes
    // turn into 404.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (32 << 20))
        return false;
    const QByteArray data = f.readAll();
    res.set_content(data.constData(), size_t(data.size()), type.c_str());
    return true;
}

const char kDownloadPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>QOR - Snapquill for Linux</title></head>\n"
    "<body><h1>QOR - Snapquill for Linux</h1>\n"
    "<p>The desktop client, the terminal client and this server are built from the project's sources:</p>\n"
    "<pre>./scripts/run.sh</pre>\n"
    "<p>installs what the build needs, builds everything and starts a local server and the client. "
    "To play on a LAN, start <code>qor-server --address 0.0.0.0</code> on one machine and point the clients "
    "at its web server (<code>qor --web-host HOST:8080</code>).</p>\n</body></html>\n";

} // namespace

QByteArray hostsListText(const QString &gameHost, const QString &serverVersion)
{
    // gameHost "h:1" with version "1.0" gives "h:1\r\nclient_ver=1.2\r\nserver_ver=1.0\r\n".
    return (gameHost + QStringLiteral("\r\nclient_ver=1.2\r\nserver_ver=") + serverVersion +
            QStringLiteral("\r\n"))
        .toUtf8();
}

WebServer::WebServer(WebConfig config, ProfileService &profiles, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_profiles(profiles),
      m_server(std::make_unique<httplib::Server>())
{
}

WebServer::~WebServer()
{
    // Stops first, so the listening thread never outlives the server it uses.
    stop();
}

QString WebServer::base() const
{
    const QString host = m_config.publicHost.isEmpty() ? m_config.listenAddress : m_config.publicHost;
    return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
}

bool WebServer::start(QString &error)
{
    installRoutes();
    m_guard = std::make_unique<WebConnectionGuard>(m_config.limits);
    // The lambda reaches m_guard, so the guard is created before anything can ask for a queue.
    m_server->new_task_queue = [this] { return m_guard->newTaskQueue(); };
    m_server->set_keep_alive_max_count(1); // one request a connection, so one deadline
    // Room for the photo plus 64 KiB for the other form fields: the 1 MiB default allows 1114112
    // bytes.
    m_server->set_payload_max_length(size_t(m_config.maxPhotoBytes) + size_t(64) * 1024);
    // These limits apply to each socket operation; the guard's deadlines stop a client that keeps
    // trickling bytes under them.
    m_server->set_read_timeout(10, 0);
    m_server->set_write_timeout(10, 0);
    const std::string host = m_config.listenAddress.toStdString();
    int port = 0;
    // bind_to_any_port returns the chosen port, or a negative value on failure; a bool from
    // bind_to_port maps to the configured port or -1.
    if (m_config.port == 0)
        port = m_server->bind_to_any_port(host);
    else
        port = m_server->bind_to_port(host, m_config.port) ? m_config.port : -1;
    if (port <= 0) {
        error =
            QStringLiteral("cannot listen for HTTP on %1:%2").arg(m_config.listenAddress).arg(m_config.port);
        return false;
    }
    m_port = quint16(port);
    // Set before the thread starts, so adopt looks for sockets on the port actually bound.
    m_guard->setPort(m_port);
    // Set before the thread exists, so a stop() that comes at once still waits for it.
    m_listening = true;
    m_thread = std::thread([this, host] { listenUntilStopped(host); });
    // stop() only reaches a server that is already listening: wait for it.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns true even if the 2 s wait ran out.
    return true;
}

void WebServer::stop()
{
    // Never started, or already joined: nothing to do.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_stopLock);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    // The thread may be between two listens: stop() only reaches a server
    // that is listening.
    while (m_listening) {
        // Repeated every millisecond, because a stop that arrives while the thread is between
        // binding and listening would be lost.
        m_server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_thread.join();
}

// httplib gives up listening when accepting fails for another reason than
// this process running out of descriptors (the system's table full, memory
// short): the port is opened again after a pause, until the server stops.
void WebServer::listenUntilStopped(const std::string &host)
{
    using namespace std::chrono;
    constexpr auto kListenAgain = milliseconds(250);
    constexpr auto kNewEpisode = seconds(10); // a listen that lasted is a new failure
    // Keeps the warning to one per episode; a listen that lasted 10 s or more resets it, so a
    // later failure is logged again.
    bool reported = false;
    for (;;) {
        const auto started = steady_clock::now();
        // True means stop() ended it; false means accepting failed.
        if (m_server->listen_after_bind())
            break; // stopped
        if (steady_clock::now() - started >= kNewEpisode)
            reported = false;
        if (!reported)
            qWarning("the web server cannot accept connections; listening again every %lld ms",
                     static_cast<long long>(kListenAgain.count()));
        reported = true;
        std::unique_lock lock(m_stopLock);
        bool bound = false;
        while (!bound) {
            // Returns true as soon as m_stopping is seen; the lock is dropped while waiting.
            if (m_stopWake.wait_for(lock, kListenAgain, [this] { return m_stopping; })) {
                m_listening = false;
                return;
            }
            // Binds the same port again, retrying every 250 ms until it works or the server stops.
            bound = m_server->bind_to_port(host, m_port);
        }
    }
    // Cleared on every exit, so the loop in stop() ends.
    m_listening = false;
}

void WebServer::installRoutes()
{
    httplib::Server &s = *m_server;

    s.Get("/qor/hostsa.txt", [this](const httplib::Request &req, httplib::Response &res) {
        // Each handler marks its request as read first, so from then on only the connection
        // deadline applies.
        m_guard->requestRead(req.remote_addr, req.remote_port);
        // With other servers on the database: the live one with the fewest players.
        QString host = m_config.liveGameHost ? m_config.liveGameHost() : QString();
        if (host.isEmpty())
            host = m_config.gameHost;
        const QByteArray text = hostsListText(host, m_config.serverVersion);
        res.set_content(text.constData(), size_t(text.size()), "text/plain");
    });

    s.Get(R"(/qor/pictures/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
        m_guard->requestRead(req.remote_addr, req.remote_port);
        const QString name = QString::fromStdString(req.matches[1]);
        // A name that isServablePictureName rejects, and a file missing or too large, both give
        // 404.
        if (!isServablePictureName(name) ||
            !serveFile(QDir(m_config.picturesFolder).filePath(name), contentTypeFor(name), res))
            res.status = 404;
    });

    // Only 1 to 10 digits are matched, so the name always stays inside photosFolder.
    s.Get(R"(/qor/photos/([0-9]{1,10})\.jpg)", [this](const httplib::Request &req, httplib::Response &res) {
        m_guard->requestRead(req.remote_addr, req.remote_port);
        const QString name = QString::fromStdString(req.matches[1]) + QStringLiteral(".jpg");
        if (!serveFile(QDir(m_config.photosFolder).filePath(name), "image/jpeg", res))
            res.status = 404;
    });

    s.Get("/download.php", [this](const httplib::Request &req, httplib::Response &res) {
        m_guard->requestRead(req.remote_addr, req.remote_port);
        res.set_content(kDownloadPage, "text/html; charset=utf-8");
    });

    s.Post("/qor/uploadphoto.php", [this](const httplib::Request &req, httplib::Response &res) {
        m_guard->requestRead(req.remote_addr, req.remote_port);
        auto fail = [&res](int status, const char *text) {
            res.status = status;
            res.set_content(text, "text/plain");
        };
        if (!req.is_multipart_form_data() || !req.has_file("username") || !req.has_file("password") ||
            !req.has_file("photo"))
            return fail(400, "expected the fields username, password and photo");
        const QString name = QString::fromStdString(req.get_file_value("username").content);
        const QString password = QString::fromStdString(req.get_file_value("password").content);
        const std::string &photo = req.get_file_value("photo").content;
        // Checks the photo field on its own; the payload limit above already caps the whole body.
        if (qint64(photo.size()) > m_config.maxPhotoBytes)
            return fail(413, "the photo is too large");

        // If the profile service is deleted before the queued lambda runs, it yields -1 or false
        // instead of touching it.
        QPointer<ProfileService> profiles(&m_profiles);
        const auto id = onMainThread<std::pair<qint32, QByteArray>>(&m_profiles, [profiles, name] {
            QByteArray h;
            const qint32 id = profiles ? profiles->uploadAccount(name, h) : -1;
            return std::make_pair(id, h);
        });
        // No answer within 5 s: 503, with nothing checked yet.
        if (!id)
            return fail(503, "the server is busy; try again");
        LogonThrottle &throttle = m_profiles.throttle();
        const QHostAddress peer(QString::fromStdString(req.remote_addr));
        // The throttle is consulted after the lookup and before the hash check; a non-zero wait
        // refuses with 429.
        if (const int wait = throttle.waitSeconds(name, peer))
            return fail(429, qPrintable(LogonThrottle::refusal(wait)));
        // The hash check runs here, on the web thread, not on the game's.
        if (id->first < 0 || !verifyPassword(id->second, password.left(16))) {
            throttle.failed(name, peer);
            return fail(403, "wrong user name or password");
        }
        throttle.succeeded(name, peer);

        QBuffer source;
        source.setData(photo.data(), qsizetype(photo.size()));
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        // The header's size first: a small file can decode into a huge bitmap.
        const QSize size = reader.size();
        // With the default 2048, a header saying 3000×100 is refused before any pixel is decoded.
        if (size.width() > m_config.maxPhotoSide || size.height() > m_config.maxPhotoSide)
            return fail(415, "the photo has too many pixels");
        QImage image;
        // An invalid size means the reader found no image header it knows.
        if (!size.isValid() || !reader.read(&image) || image.isNull())
            return fail(415, "the photo is not a picture");
        // Only images over 400 on a side are scaled, to fit 200×200 with the aspect kept: 800×600
        // becomes 200×150, while 400×400 stays as it is.
        if (image.width() > 400 || image.height() > 400)
            image = image.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        // Whatever format came in is stored as JPEG at quality 90.
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 90))
            return fail(500, "the photo could not be converted");
        QDir().mkpath(m_config.photosFolder);
        // Named by the account id, which is the digits-only form the photos route serves.
        const QString file = QStringLiteral("%1.jpg").arg(id->first);
        QString error;
        if (!saveWholeFile(QDir(m_config.photosFolder).filePath(file), jpeg, error)) {
            qWarning("cannot store the photo %s: %s", qPrintable(file), qPrintable(error));
            return fail(507, "the photo could not be stored");
        }

        // Built from base(), so publicHost decides the host that clients are given.
        const QString address = base() + QStringLiteral("/qor/photos/") + file;
        const qint32 userId = id->first;
        const auto stored = onMainThread<bool>(
            &m_profiles, [profiles, userId, address] { return profiles && profiles->setPhoto(userId, address); });
        // No answer in time: 503, although the file is already written.
        if (!stored)
            return fail(503, "the server is busy; try again");
        if (!*stored) {
            qWarning("cannot store the photo address of the user %d", userId);
            return fail(507, "the photo could not be stored");
        }
        res.set_content("OK", "text/plain");
    });
}

} // namespace qor::server
