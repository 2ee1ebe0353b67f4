// Scripted load clients for the server benchmarks: raw non-blocking loopback
// sockets driven by one poll loop, each command framed as a client sends it.
#pragma once

#include "protocol/QorCommand.h"

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qor::bench
{

inline QByteArray command(ClientCode code, int32_t roomId, uint8_t kind, const QByteArray &payload)
{
    // The static stamp is shared by every call, so each command built gets a stamp 1/86400000
    // larger than the one before.
    static double stamp = 46000.0;
    stamp += 1.0 / 86400000.0;
    TQorCommandHeader h = MakeHeader(code);
    h.Arg8 = kind;
    h.Stamp = stamp;
    h.PayloadLength = uint16_t(payload.size());
    h.ParamA = roomId;
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h) + payload;
}

struct Client {
    int fd = -1;
    int32_t id = 0;
    int32_t room = 0;
    int group = 0; // rooms of different servers never share lines
    bool loggedOn = false;
    bool inRoom = false;
    // `in` holds received bytes that do not yet form a whole command; `out` holds queued bytes the
    // socket has not yet taken.
    QByteArray in, out;
    std::chrono::steady_clock::time_point nextChat;
};

struct Line {
    std::chrono::steady_clock::time_point sent;
    int expected = 0;
    int delivered = 0;
    double lastDelay = 0;
};

// Connects while the socket is still blocking, so the connection is set up before the socket turns
// non-blocking; no call here is checked for failure.
inline int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Takes the values by copy, so sorting leaves the caller's vector alone; the index is floor(size ×
// p) capped at the last element, e.g. 10 values at p 0.5 give index 5 and at p 0.95 give index 9.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

// Sends what is queued and hands every whole received command to `onCommand`.
template <typename OnCommand>
void pump(std::vector<Client> &clients, std::vector<pollfd> &fds, OnCommand onCommand)
{
    // The poll set is rebuilt on every call, so `fds` must hold at least as many entries as
    // `clients`; POLLOUT is asked for only while output is queued.
    for (size_t i = 0; i < clients.size(); ++i) {
        fds[i].fd = clients[i].fd;
        fds[i].events = POLLIN | (clients[i].out.isEmpty() ? 0 : POLLOUT);
    }
    ::poll(fds.data(), fds.size(), 5);
    for (size_t i = 0; i < clients.size(); ++i) {
        Client &c = clients[i];
        if (fds[i].revents & POLLOUT) {
            // A partial write removes only the bytes written; the rest stays queued for a later
            // pump.
            const ssize_t n = ::write(c.fd, c.out.constData(), size_t(c.out.size()));
            if (n > 0)
                c.out.remove(0, n);
        }
        if (!(fds[i].revents & POLLIN))
            continue;
        char buf[65536];
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        c.in.append(buf, n);
        qsizetype pos = 0;
        // The header is copied out with memcpy because the buffer offset need not be aligned;
        // parsing stops at a header whose payload has not fully arrived.
        while (c.in.size() - pos >= kHeaderSize) {
            TQorCommandHeader h;
            std::memcpy(&h, c.in.constData() + pos, kHeaderSize);
            if (c.in.size() - pos - kHeaderSize < h.PayloadLength)
                break;
            // The payload pointer points into `in` and is valid only during this call, since the
            // consumed bytes are removed afterwards.
            onCommand(c, h, c.in.constData() + pos + kHeaderSize);
            pos += kHeaderSize + h.PayloadLength;
        }
        c.in.remove(0, pos);
    }
}

} // namespace qor::bench
