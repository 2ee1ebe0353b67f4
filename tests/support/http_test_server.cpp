/*
 * Runs the test HTTP server on a thread of its own: a Worker moved onto that thread owns the
 * QTcpServer and every socket, so all socket slots run there. The constructor blocks until the
 * worker listens and the port is known. Each connection gathers bytes until the headers and the
 * Content-Length body have arrived, parses them into a Request and passes it to take(). take()
 * records the request and picks a Route, and respond() writes that Route out. Routes and recorded
 * requests are shared with the test thread and guarded by m_lock.
 */
#include "support/http_test_server.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace qor::test {

class HttpTestServer::Worker : public QObject {
public:
    explicit Worker(HttpTestServer *owner) : m_owner(owner) {}

    // Port 0 lets the system pick a free port; a failed listen returns 0, which port() then
    // reports.
    int listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        // One newConnection signal can stand for several connections, so all pending ones are
        // drained.
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        return m_server->serverPort();
    }

private:
    void serve(QTcpSocket *socket)
    {
        // One buffer per connection, shared by the lambda copies so it lives as long as the
        // readyRead connection.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Nothing is parsed until the blank line that ends the headers has arrived.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // "GET /a HTTP/1.1" gives method "GET" and target "/a"; the target is kept raw,
            // percent escapes included.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            // Starts at 1 to skip the request line; lines with no colon, or a colon first, are
            // skipped, trimming drops the trailing \r, and a repeated name keeps the last value.
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing Content-Length counts as 0. With headers ending at offset 100 and length
            // 5, the request is complete at 100 + 4 + 5 = 109 bytes.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            // Clearing the buffer also discards any bytes past this body.
            buffer->clear();
            respond(socket, m_owner->take(request));
        });
    }

    void respond(QTcpSocket *socket, const Route &route)
    {
        // Only three reason phrases: 404, anything from 500 up, and "OK" for the rest.
        QByteArray reason = route.status == 404 ? "Not Found" : route.status >= 500 ? "Internal Server Error" : "OK";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " " + reason + "\r\n";
        head += "Content-Type: " + route.contentType + "\r\n";
        // Stall and Trickle promise more bytes than they send, so the client keeps waiting: a
        // stalled "partial" (7 bytes) advertises 1007.
        const qsizetype promised = route.kind == Kind::Stall ? 1000 : route.kind == Kind::Trickle ? 100000 : 0;
        head += "Content-Length: " + QByteArray::number(route.body.size() + promised) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        socket->write(route.body);
        socket->flush();
        // Only Answer routes close the connection after writing.
        if (route.kind == Kind::Answer)
            socket->disconnectFromHost();
        if (route.kind == Kind::Trickle) {
            // Parented to the socket, so the drip stops when the socket is deleted.
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(10);
        }
        // A stalled answer stays open, promising bytes that never come.
    }

    HttpTestServer *m_owner;
    QTcpServer *m_server = nullptr;
};

// The worker starts without a parent so that it can be moved. The finished connection schedules it
// for deletion on its own thread.
HttpTestServer::HttpTestServer() : m_thread(std::make_unique<QThread>())
{
    m_worker = new Worker(this);
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    // Blocks until listen() has run on the server thread, so m_port is set when the constructor
    // returns.
    QMetaObject::invokeMethod(m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

HttpTestServer::~HttpTestServer()
{
    m_thread->quit();
    m_thread->wait();
}

void HttpTestServer::answer(const QByteArray &target, const QByteArray &body, int status, const QByteArray &contentType)
{
    std::lock_guard lock(m_lock);
    // A later call for the same target replaces the earlier route.
    m_routes[target] = Route{Kind::Answer, status, body, contentType, 0};
}

void HttpTestServer::fail(const QByteArray &target)
{
    std::lock_guard lock(m_lock);
    m_routes[target] = Route{Kind::Fail, 500, "failed", "text/plain", 0};
}

void HttpTestServer::stall(const QByteArray &target)
{
    std::lock_guard lock(m_lock);
    m_routes[target] = Route{Kind::Stall, 200, "partial", "application/octet-stream", 0};
}

void HttpTestServer::trickle(const QByteArray &target)
{
    std::lock_guard lock(m_lock);
    m_routes[target] = Route{Kind::Trickle, 200, "x", "application/octet-stream", 0};
}

// With failures 2, the first two requests get a 500 and the third gets body.
void HttpTestServer::failFirst(const QByteArray &target, int failures, const QByteArray &body)
{
    std::lock_guard lock(m_lock);
    m_routes[target] = Route{Kind::Answer, 200, body, "application/octet-stream", failures};
}

// Every request is recorded before lookup, so 404s and forced failures count in hits() too.
HttpTestServer::Route HttpTestServer::take(const Request &request)
{
    std::lock_guard lock(m_lock);
    m_requests.push_back(request);
    auto it = m_routes.find(request.target);
    if (it == m_routes.end())
        return Route{Kind::Answer, 404, "no such page", "text/plain", 0};
    if (it->failuresLeft > 0) {
        --it->failuresLeft;
        return Route{Kind::Fail, 500, "failed", "text/plain", 0};
    }
    // Returns a copy, so the caller works without the lock.
    return *it;
}

int HttpTestServer::hits(const QByteArray &target) const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (const Request &r : m_requests)
        n += r.target == target ? 1 : 0;
    return n;
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

} // namespace qor::test
