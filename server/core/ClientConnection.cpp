#include "core/ClientConnection.h"

#include "core/WireOut.h"

#include <QDebug>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::server
{

bool StampHistory::remember(double stamp)
{
    quint64 key;
    std::memcpy(&key, &stamp, sizeof key);
    if (m_seen.contains(key))
        return false;
    m_seen.insert(key, 1);
    m_order.push_back(stamp);
    if (int(m_order.size()) > m_capacity) {
        quint64 old;
        std::memcpy(&old, &m_order.front(), sizeof old);
        m_seen.remove(old);
        m_order.pop_front();
    }
    return true;
}

ClientConnection::ClientConnection(int descriptor, const QHostAddress &peer, SocketPoller &poller,
                                   const ServerLimits &limits, quint64 id, QObject *parent)
    : QObject(parent), m_descriptor(descriptor), m_poller(poller), m_limits(limits), m_id(id), m_peer(peer),
      m_tokens(limits.commandBurst)
{
    ::fcntl(m_descriptor, F_SETFL, ::fcntl(m_descriptor, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A peer that vanished without closing is found out eventually.
    ::setsockopt(m_descriptor, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    m_rateClock.start();
    // Reading starts with the handlers; errors and hang-ups come regardless.
    if (!m_poller.watch(m_id, m_descriptor, this, 0)) {
        qWarning() << "connection" << m_id << "cannot be watched:" << std::strerror(errno);
        QMetaObject::invokeMethod(this, &ClientConnection::finish, Qt::QueuedConnection);
    }
}

ClientConnection::~ClientConnection()
{
    closeSocket();
}

void ClientConnection::setHandlers(CommandHandler onCommand, CloseHandler onClosed)
{
    m_onCommand = std::move(onCommand);
    m_onClosed = std::move(onClosed);
    updateInterest();
}

qint64 ClientConnection::bytesQueued() const
{
    return m_closed ? 0 : m_out.size() - m_outStart;
}

void ClientConnection::send(const QByteArray &frame)
{
    if (m_closed || m_closing)
        return;
    if (bytesQueued() + frame.size() > m_limits.maxWriteQueueBytes) {
        // Dropped at the end of the turn, not here: a room's fan-out that
        // found this member stuck goes on over an unchanged member list.
        m_closing = m_stuck = true;
        m_out = QByteArray();
        m_outStart = 0;
        requestFlush();
        return;
    }
    m_out.append(frame);
    // While the system takes nothing more the write event flushes instead.
    if (!(m_interest & EPOLLOUT))
        requestFlush();
}

void ClientConnection::requestFlush()
{
    if (m_flushRequested)
        return;
    m_flushRequested = true;
    m_poller.requestFlush(m_id);
}

void ClientConnection::flushOutput()
{
    m_flushRequested = false;
    if (m_closed)
        return;
    if (m_stuck) {
        abort(QStringLiteral("not reading (send queue full)"));
        return;
    }
    while (m_outStart < m_out.size()) {
        const size_t pending = size_t(m_out.size() - m_outStart);
        const ssize_t n = ::send(m_descriptor, m_out.constData() + m_outStart, pending, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0) {
            finish(); // reset by the peer: what is queued cannot arrive
            return;
        }
        m_outStart += n;
        if (size_t(n) < pending)
            break; // the system is full: the next try would only say so
    }
    if (m_outStart == m_out.size()) {
        // A slow reader's large queue is given back; the usual few frames keep their room.
        if (m_out.capacity() > qsizetype(64) * 1024)
            m_out = QByteArray();
        else
            m_out.resize(0);
        m_outStart = 0;
        if (m_closing) {
            finish();
            return;
        }
    } else if (m_outStart > m_out.size() / 2) {
        m_out.remove(0, m_outStart);
        m_outStart = 0;
    }
    updateInterest();
}

void ClientConnection::sendError(const QString &text, int32_t userId)
{
    OutHeader h;
    h.paramB = userId;
    send(serverFrame(ServerCode::ServerError, h, countedText(text)));
}

void ClientConnection::closeAfterFlush(const QString &reason)
{
    if (m_closed || m_closing)
        return;
    qInfo().noquote() << "connection" << m_id << "from" << m_peer.toString() << "closing:" << reason;
    m_closing = true;
    if (bytesQueued() == 0) {
        finish();
        return;
    }
    updateInterest(); // no more reading; the flush closes once the queue is out
    // A peer that never reads its last bytes is cut off anyway.
    QTimer::singleShot(5000, this, [this] {
        if (!m_closed)
            finish();
    });
}

void ClientConnection::abort(const QString &reason)
{
    if (m_closed)
        return;
    qInfo().noquote() << "connection" << m_id << "from" << m_peer.toString() << "dropped:" << reason;
    m_closing = true;
    finish();
}

void ClientConnection::protocolError(const QString &text)
{
    sendError(text);
    if (++m_protocolErrors >= m_limits.maxProtocolErrors)
        closeAfterFlush(QStringLiteral("too many malformed commands"));
}

bool ClientConnection::takeRateToken()
{
    const double elapsed = double(m_rateClock.restart()) / 1000.0;
    m_tokens = qMin<double>(m_limits.commandBurst, m_tokens + elapsed * m_limits.commandsPerSecond);
    if (m_tokens < 1.0)
        return false;
    m_tokens -= 1.0;
    return true;
}

void ClientConnection::onSocketEvents(uint32_t events)
{
    if (m_closed)
        return;
    if (events & EPOLLIN)
        readSome();
    if (m_closed)
        return;
    if (events & (EPOLLERR | EPOLLHUP)) {
        finish();
        return;
    }
    if (events & EPOLLOUT)
        flushOutput();
}

// One read of at most 64 KiB per turn: a busy client waits for the others,
// and the system holds back what it sends beyond that.
void ClientConnection::readSome()
{
    if (m_closing || !m_onCommand)
        return;
    static char chunk[64 * 1024];
    const ssize_t n = ::recv(m_descriptor, chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        finish(); // closed by the peer
        return;
    }
    if (n < 0)
        return;
    m_buffer.append(chunk, n);
    parseCommands();
}

void ClientConnection::parseCommands()
{
    ReadStream stream{m_buffer.constData(), m_buffer.size(), 0};
    TQorCommand command;
    while (!m_closed && !m_closing) {
        const qsizetype start = stream.position;
        if (stream.size - start >= kHeaderSize) {
            uint16_t length;
            std::memcpy(&length, stream.data + start + 18, sizeof length);
            if (length > m_limits.maxPayload) {
                sendError(QStringLiteral("Command too large"));
                closeAfterFlush(QStringLiteral("payload of %1 bytes").arg(length));
                break;
            }
        }
        if (!command.ReadFrom(stream)) {
            stream.position = start;
            break;
        }
        handleFrame(command);
    }
    // Only the unparsed tail stays: at most one frame of maxPayload plus a read.
    m_buffer.remove(0, stream.position);
}

void ClientConnection::handleFrame(const TQorCommand &command)
{
    OutHeader confirm;
    confirm.confirmedStamp = command.Stamp();
    if (!isClientCode(command.Code())) {
        protocolError(QStringLiteral("Unknown command %1").arg(command.Code()));
        return;
    }
    // Every command is confirmed, a resend included, so the client stops resending.
    send(serverFrame(ServerCode::Confirmation, confirm));
    if (!m_stamps.remember(command.Stamp()))
        return;
    if (!takeRateToken()) {
        sendError(QStringLiteral("Too many commands; slow down"));
        if (++m_rateViolations >= m_limits.maxRateViolations)
            closeAfterFlush(QStringLiteral("command flood"));
        return;
    }
    m_onCommand(*this, command);
}

void ClientConnection::updateInterest()
{
    if (m_descriptor < 0)
        return;
    uint32_t wanted = 0;
    if (!m_closing && m_onCommand)
        wanted |= EPOLLIN;
    if (bytesQueued() > 0 && !m_flushRequested)
        wanted |= EPOLLOUT;
    if (wanted != m_interest) {
        m_interest = wanted;
        m_poller.change(m_id, m_descriptor, wanted);
    }
}

void ClientConnection::closeSocket()
{
    if (m_descriptor < 0)
        return;
    m_poller.unwatch(m_id, m_descriptor);
    ::close(m_descriptor);
    m_descriptor = -1;
}

void ClientConnection::finish()
{
    if (m_closed)
        return;
    m_closed = true;
    closeSocket();
    if (m_onClosed)
        m_onClosed(*this);
    deleteLater();
}

} // namespace qor::server
