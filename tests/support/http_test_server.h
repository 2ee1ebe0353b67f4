// A small HTTP/1.1 web server on 127.0.0.1 for the engine's HTTP tests,
// running in its own thread with its own event loop (so it answers while
// the test thread waits in an engine loop). Each route answers a GET or a
// POST with a status and a body; a route can also fail (a 500 answer), stall (headers and part of the body, then
// nothing until the server stops) or trickle (a byte at a time, never done). Every request is recorded with its raw
// target, headers and body. One request per connection.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace qor::test {

class HttpTestServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // as sent, e.g. "/pics/a%20b.png"
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    enum class Kind { Answer, Fail, Stall, Trickle };

    HttpTestServer(); // listens at once
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    int port() const { return m_port; }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString url(const QString &target) const { return QStringLiteral("http://") + hostPort() + target; }

    // Routes match the raw request target exactly; anything else is a 404.
    void answer(const QByteArray &target, const QByteArray &body, int status = 200,
                const QByteArray &contentType = "application/octet-stream");
    void fail(const QByteArray &target);
    void stall(const QByteArray &target);
    // Headers, then one body byte every 10 ms for as long as the client reads.
    void trickle(const QByteArray &target);
    // The first `failures` requests of target fail; later ones get the body.
    void failFirst(const QByteArray &target, int failures, const QByteArray &body);

    int hits(const QByteArray &target) const;
    std::vector<Request> requests() const;

    // Called on the server thread.
    struct Route {
        Kind kind = Kind::Answer;
        int status = 200;
        QByteArray body;
        QByteArray contentType;
        int failuresLeft = 0;
    };
    Route take(const Request &request);

private:
    mutable std::mutex m_lock;
    QMap<QByteArray, Route> m_routes;
    std::vector<Request> m_requests;
    std::unique_ptr<QThread> m_thread;
    class Worker;
    Worker *m_worker = nullptr; // lives on m_thread
    int m_port = 0;
};

} // namespace qor::test
