/*
 * Wraps one IPv4 stream socket over POSIX calls, reporting failures as QorError, or for writeAll
 * as false plus a stored text. connectTo resolves the host, tries each address in turn with an
 * optional poll-bounded connect, and keeps the first that connects, with TCP_NODELAY set. fail()
 * records the error text under m_errorLock and clears m_connected; afterwards waitReadable and
 * readSome throw "Not connected." and writeAll returns false. shutdown stops traffic but keeps the
 * descriptor, while close swaps it for -1 before closing it, so only one caller closes a given
 * descriptor.
 */
#include "engine/TcpSocket.h"

#include "engine/QorError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace qor {
namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool setBlocking(int fd, bool blocking)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

} // namespace

TcpSocket::~TcpSocket() { close(); }

void TcpSocket::connectTo(const QString &host, int port, int timeoutMs)
{
    // Any previous connection is closed before the new lookup.
    close();
    if (port <= 0 || port > 65535)
        throw QorError(QStringLiteral("Invalid port %1").arg(port));

    addrinfo hints{};
    // Only IPv4 addresses are asked for, so a host with only IPv6 addresses is not found.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int rc = getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (rc != 0 || !found)
        throw QorError(QStringLiteral("Host not found: %1 (%2)").arg(host, QString::fromLocal8Bit(gai_strerror(rc))));

    QString error = QStringLiteral("Connection refused");
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = systemText(errno);
            continue;
        }
        bool ok;
        // With a timeout, the connect runs non-blocking, poll waits up to timeoutMs for
        // writability, and SO_ERROR gives the outcome. A poll interrupted by a signal restarts
        // with the full timeout.
        if (timeoutMs > 0) {
            setBlocking(fd, false);
            ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
            if (!ok && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int n;
                do
                    n = ::poll(&p, 1, timeoutMs);
                while (n < 0 && errno == EINTR);
                int soError = 0;
                socklen_t len = sizeof soError;
                if (n == 0)
                    soError = ETIMEDOUT;
                else if (n < 0)
                    soError = errno;
                else
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                ok = soError == 0;
                // errno carries the connect outcome so systemText below reports it, for example
                // ETIMEDOUT when poll returned 0.
                errno = soError;
            }
            // Back to blocking mode, so later reads and writes wait, within the limits set by
            // setTimeouts.
            if (ok)
                setBlocking(fd, true);
        } else {
            int r;
            do
                r = ::connect(fd, a->ai_addr, a->ai_addrlen);
            while (r < 0 && errno == EINTR);
            ok = r == 0;
        }
        if (ok) {
            const int one = 1;
            // Small commands leave at once instead of waiting to be merged by Nagle's algorithm.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_fd = fd;
            m_connected = true;
            freeaddrinfo(found);
            return;
        }
        error = systemText(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    throw QorError(error);
}

// Does nothing without a socket. Example: 2500 ms becomes 2 s and 500000 µs. A value of 0 or less
// gives a zeroed timeval, which for these options means no time limit.
void TcpSocket::setTimeouts(int readTimeoutMs, int sendTimeoutMs)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return;
    const auto apply = [fd](int option, int ms) {
        timeval tv{};
        if (ms > 0) {
            tv.tv_sec = ms / 1000;
            tv.tv_usec = (ms % 1000) * 1000;
        }
        setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
    };
    apply(SO_RCVTIMEO, readTimeoutMs);
    apply(SO_SNDTIMEO, sendTimeoutMs);
}

bool TcpSocket::waitReadable(int timeoutMs, int wakeFd, bool *woken)
{
    const int fd = m_fd.load();
    if (fd < 0 || !m_connected)
        throw QorError(QStringLiteral("Not connected."));
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // A wakeFd below 0 leaves only the socket polled.
    const int n = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (n < 0) {
        // A signal ends the wait as "not readable" without an error.
        if (errno == EINTR)
            return false;
        const QString text = systemText(errno);
        fail(text);
        throw QorError(text);
    }
    if (woken)
        *woken = wakeFd >= 0 && (p[1].revents & POLLIN);
    // Hang-ups and socket errors count as readable, so the following readSome raises them. woken
    // is reported even when the socket is readable too.
    return n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

qsizetype TcpSocket::readSome(char *buffer, qsizetype capacity)
{
    const int fd = m_fd.load();
    if (fd < 0 || !m_connected)
        throw QorError(QStringLiteral("Not connected."));
    ssize_t n;
    do
        n = ::recv(fd, buffer, size_t(capacity), 0);
    while (n < 0 && errno == EINTR);
    if (n > 0)
        return n;
    // Zero bytes means the peer closed the stream. EAGAIN or EWOULDBLOCK here means the
    // SO_RCVTIMEO limit ran out.
    const QString text = n == 0                                   ? QString::fromLatin1(ClosedGracefully)
                         : (errno == EAGAIN || errno == EWOULDBLOCK) ? QString::fromLatin1(ReadTimedOut)
                                                                     : systemText(errno);
    fail(text);
    throw QorError(text);
}

bool TcpSocket::writeAll(const char *data, size_t size)
{
    const int fd = m_fd.load();
    if (fd < 0 || !m_connected) {
        fail(QStringLiteral("Not connected."));
        return false;
    }
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        // Partial sends loop on the rest, and EAGAIN marks an expired SO_SNDTIMEO.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno == EAGAIN || errno == EWOULDBLOCK ? QString::fromLatin1(SendTimedOut) : systemText(errno));
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

QString TcpSocket::lastError() const
{
    std::lock_guard lock(m_errorLock);
    return m_lastError;
}

// The text is stored under the same lock lastError() reads with, so another thread never sees half
// of it.
void TcpSocket::fail(const QString &text)
{
    {
        std::lock_guard lock(m_errorLock);
        m_lastError = text;
    }
    m_connected = false;
}

// The descriptor number stays valid until close, so another thread's poll or recv on it returns
// instead of using a reused number.
void TcpSocket::shutdown()
{
    m_connected = false;
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void TcpSocket::close()
{
    m_connected = false;
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

} // namespace qor
