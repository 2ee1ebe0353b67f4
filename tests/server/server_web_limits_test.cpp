// Slow and greedy clients against the real web side: connections past the
// per-address limit are closed at once, a request that trickles in is cut at
// its deadline however often bytes arrive, and other clients are served
// meanwhile. A failure to accept does not end the web side either.
#include "server_fixture.h"

#include <QTcpSocket>
#include <QTimer>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace qor;
using namespace qor::testkit;

namespace
{

void restartWeb(ServerFixture &fx, const WebLimits &limits)
{
    fx.web->stop();
    WebConfig config;
    config.port = 0;
    config.gameHost = QStringLiteral("127.0.0.1:%1").arg(fx.server->port());
    config.picturesFolder = fx.pictures.folder();
    config.photosFolder = fx.options.photosFolder;
    config.limits = limits;
    fx.web = std::make_unique<WebServer>(config, fx.server->profiles());
    QString error;
    ASSERT_TRUE(fx.web->start(error)) << qPrintable(error);
}

// Sends a request line and then one more header line every 100 ms, never
// the blank line that ends the headers.
struct SlowClients {
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QTimer drip;

    SlowClients(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, port);
            EXPECT_TRUE(s->waitForConnected(5000));
            s->write("GET /qor/hostsa.txt HTTP/1.1\r\n");
            sockets.push_back(std::move(s));
        }
        QObject::connect(&drip, &QTimer::timeout, [this] {
            for (auto &s : sockets)
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write("X-Slow: yes\r\n");
        });
        drip.start(100);
    }
    int open() const
    {
        return int(std::count_if(sockets.begin(), sockets.end(), [](const auto &s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    }
};

// The hosts list fetched from another loopback address.
QByteArray hostsListFrom(const QString &source, quint16 port)
{
    QTcpSocket s;
    if (!s.bind(QHostAddress(source)))
        return "cannot bind";
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return "cannot connect";
    s.write("GET /qor/hostsa.txt HTTP/1.1\r\nHost: qor\r\n\r\n");
    QByteArray reply;
    spinUntil(
        [&] {
            reply += s.readAll();
            return reply.contains("server_ver=");
        },
        10000);
    return reply;
}

// This process's socket listening on the port, or -1.
int listeningSocket(quint16 port)
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
            address.ss_family == AF_INET &&
            ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port) == port)
            return fd;
    }
    return -1;
}

} // namespace

// Accepting can fail for good reasons of the moment (the system's table of
// open files full, memory short); a listening socket shut down makes accept
// fail the same way.
TEST(ServerWebLimits, TheWebSideListensAgainAfterAcceptingFails)
{
    ServerFixture fx;
    const quint16 port = fx.web->port();
    const int fd = listeningSocket(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::shutdown(fd, SHUT_RDWR), 0);
    QByteArray reply;
    EXPECT_TRUE(spinUntil(
        [&] {
            reply = hostsListFrom(QStringLiteral("127.0.0.1"), port);
            return reply.startsWith("HTTP/1.1 200");
        },
        20000))
        << reply.constData();
}

TEST(ServerWebLimits, SlowClientsFromOneAddressDoNotStopTheWebSide)
{
    ServerFixture fx;
    WebLimits limits;
    limits.maxConnectionsPerAddress = 4;
    restartWeb(fx, limits);
    SlowClients slow(fx.web->port(), 12);
    EXPECT_TRUE(spinUntil([&] { return slow.open() == 4; }, 10000)) << slow.open() << " open";
    const QByteArray reply = hostsListFrom(QStringLiteral("127.0.0.2"), fx.web->port());
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.constData();
    EXPECT_EQ(slow.open(), 4) << "the slow ones within their deadline stay";
}

TEST(ServerWebLimits, ARequestThatTricklesInIsCutAtItsDeadline)
{
    ServerFixture fx;
    WebLimits limits;
    limits.requestDeadlineMs = 300;
    restartWeb(fx, limits);
    SlowClients slow(fx.web->port(), 2);
    EXPECT_TRUE(spinUntil([&] { return slow.open() == 0; }, 10000));
    EXPECT_TRUE(hostsListFrom(QStringLiteral("127.0.0.1"), fx.web->port()).startsWith("HTTP/1.1 200"));
}
