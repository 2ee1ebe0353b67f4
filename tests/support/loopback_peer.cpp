/*
 * Implements a scripted game server over plain POSIX sockets. The constructor binds a listening
 * socket to the loopback address and records the port the system chose. accept() takes one
 * connection into m_conn. readFrame() keeps received bytes in m_pending and parses TQorCommand
 * frames from them. send() writes raw bytes. sendFrame(), confirm(), serverFrame() and rawFrame()
 * build their wire bytes through TQorCommand.
 */
#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::test {

LoopbackPeer::LoopbackPeer()
{
    // SOCK_CLOEXEC keeps the socket out of programs the test starts.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    // If bind or listen fails, m_port stays 0.
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_listen, 4) == 0) {
        socklen_t len = sizeof addr;
        // getsockname reads back the port the system assigned to port 0.
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
}

LoopbackPeer::~LoopbackPeer()
{
    close();
    if (m_listen >= 0)
        ::close(m_listen);
}

bool LoopbackPeer::accept(int timeoutMs)
{
    // Waits at most timeoutMs; false on timeout or poll error.
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    m_conn = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_conn < 0)
        return false;
    const int one = 1;
    // Disables Nagle batching, so small frames leave at once.
    setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

std::unique_ptr<TQorCommand> LoopbackPeer::readFrame(int timeoutMs)
{
    for (;;) {
        // Parsing the buffered bytes first lets a second frame that arrived in the same recv
        // return without polling again.
        ReadStream stream{m_pending.constData(), m_pending.size(), 0};
        auto command = std::make_unique<TQorCommand>();
        if (command->ReadFrom(stream)) {
            // Only the bytes this frame consumed are removed; any that follow stay for the next
            // call.
            m_pending.remove(0, stream.position);
            return command;
        }
        if (m_conn < 0)
            return nullptr;
        pollfd p{m_conn, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return nullptr;
        char buffer[4096];
        const ssize_t n = ::recv(m_conn, buffer, sizeof buffer, 0);
        // 0 means the client closed; both that and an error end the read with null.
        if (n <= 0)
            return nullptr;
        m_pending.append(buffer, n);
    }
}

bool LoopbackPeer::send(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error rather than SIGPIPE.
        const ssize_t n = ::send(m_conn, data, size_t(left), MSG_NOSIGNAL);
        // An interrupted send is retried; any other failure or a zero write ends with false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

bool LoopbackPeer::sendFrame(const TQorCommandHeader &header, const QByteArray &payload)
{
    TQorCommandHeader h = header;
    h.PayloadLength = uint16_t(payload.size());
    TQorCommand command;
    command.SetHeader(h, false);
    command.SetPayload(payload.isEmpty() ? nullptr : payload.constData());
    return send(command.BuildWire());
}

bool LoopbackPeer::confirm(double stamp)
{
    TQorCommandHeader h = MakeHeader(ServerCode::Confirmation);
    // The confirmation echoes the client command's Stamp.
    h.ConfirmedStamp = stamp;
    return sendFrame(h);
}

void LoopbackPeer::close()
{
    if (m_conn >= 0) {
        ::close(m_conn);
        m_conn = -1;
    }
}

void LoopbackPeer::closeReset()
{
    if (m_conn < 0)
        return;
    // Linger on with a zero timeout makes close() send RST and drop unsent data.
    linger l{1, 0};
    setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
}

QByteArray serverFrame(ServerCode code, const QByteArray &payload, int32_t paramA, int32_t paramB, int32_t paramC,
                       uint8_t arg8)
{
    TQorCommandHeader h = MakeHeader(code);
    h.ParamA = paramA;
    h.ParamB = paramB;
    h.ParamC = paramC;
    h.Arg8 = arg8;
    // Every server frame built here carries this same fixed Stamp.
    h.Stamp = 45000.5;
    h.PayloadLength = uint16_t(payload.size());
    TQorCommand command;
    command.SetHeader(h, false);
    command.SetPayload(payload.isEmpty() ? nullptr : payload.constData());
    return command.BuildWire();
}

// Takes any code byte, even one outside ServerCode, and leaves every other header field zero.
QByteArray rawFrame(uint8_t code, const QByteArray &payload)
{
    TQorCommandHeader h{};
    h.Code = code;
    h.PayloadLength = uint16_t(payload.size());
    TQorCommand command;
    command.SetHeader(h, false);
    command.SetPayload(payload.isEmpty() ? nullptr : payload.constData());
    return command.BuildWire();
}

} // namespace qor::test
