#include "core/ClientConnection.h"

#include "core/WireOut.h"

#include <QDebug>
#include <cstring>
#include <sys/socket.h>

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

ClientConnection::ClientConnection(QTcpSocket *socket, const ServerLimits &limits, quint64 id,
                                   QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_id(id), m_peer(socket->peerAddress()),
      m_tokens(limits.commandBurst)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A peer that vanished without closing is found out eventually.
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Bounded input: the system holds back what does not fit.
    m_socket->setReadBufferSize(qint64(64) * 1024);
    m_rateClock.start();
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { finish(); });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_closing && m_socket->bytesToWrite() == 0)
            m_socket->disconnectFromHost();
    });
}

ClientConnection::~ClientConnection() = default;

void ClientConnection::setHandlers(CommandHandler onCommand, CloseHandler onClosed)
{
    m_onCommand = std::move(onCommand);
    m_onClosed = std::move(onClosed);
    // Bytes may have arrived before the handlers were set.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ClientConnection::onReadyRead, Qt::QueuedConnection);
}

qint64 ClientConnection::bytesQueued() const
{
    return m_closed ? 0 : m_socket->bytesToWrite();
}

void ClientConnection::send(const QByteArray &frame)
{
    if (m_closed || m_closing)
        return;
    if (m_socket->bytesToWrite() + frame.size() > m_limits.maxWriteQueueBytes) {
        abort(QStringLiteral("not reading (send queue full)"));
        return;
    }
    // With nothing queued the frame goes to the system at once: a chat line
    // reaches a room's members in this pass of the event loop, not in one
    // write event per member later. What the system does not take is queued.
    qsizetype sent = 0;
    if (m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t n =
            ::send(int(m_socket->socketDescriptor()), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        if (n > 0)
            sent = qsizetype(n);
    }
    if (sent < frame.size())
        m_socket->write(sent == 0 ? frame : frame.sliced(sent));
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
    if (m_socket->bytesToWrite() == 0)
        m_socket->disconnectFromHost();
    // A peer that never reads its last bytes is cut off anyway.
    QTimer::singleShot(5000, this, [this] {
        if (!m_closed)
            m_socket->abort();
    });
}

void ClientConnection::abort(const QString &reason)
{
    if (m_closed)
        return;
    qInfo().noquote() << "connection" << m_id << "from" << m_peer.toString() << "dropped:" << reason;
    m_closing = true;
    m_socket->abort();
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

void ClientConnection::onReadyRead()
{
    if (m_closed || m_closing || !m_onCommand)
        return;
    m_buffer.append(m_socket->readAll());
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

void ClientConnection::finish()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_onClosed)
        m_onClosed(*this);
    deleteLater();
}

} // namespace qor::server
