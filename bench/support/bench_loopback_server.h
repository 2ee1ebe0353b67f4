// A one-connection game server on 127.0.0.1 for the benchmarks: it frames
// what the client sends and answers each command with the bytes `answer`
// gives, sending once per read.
#pragma once

#include "engine/FrameReader.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qor::bench {

// Serves exactly one accepted connection on its own thread, which the constructor starts; `port`
// is only known once the constructor returns.
class LoopbackServer {
public:
    using Answer = std::function<QByteArray(const TQorCommand &)>;

    explicit LoopbackServer(Answer answer) : m_answer(std::move(answer))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 1);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        // The address was zeroed, so bind asked for port 0 and the kernel picked a free one;
        // getsockname reads that port back for clients to connect to.
        port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        // Blocks until serve returns, which happens only when the peer closes, recv fails or a
        // send fails.
        m_thread.join();
        ::close(m_listen);
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port = 0;

private:
    void serve()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        const int one = 1;
        // Turns off Nagle so small answers leave at once instead of waiting to be coalesced.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        FrameReader reader;
        QByteArray out;
        for (;;) {
            qsizetype capacity = 0;
            // The reader hands out its own buffer space; commitRead then records how many bytes
            // recv filled, and any partial command waits there for the next read.
            char *space = reader.prepareRead(capacity);
            const ssize_t n = ::recv(fd, space, size_t(capacity), 0);
            if (n <= 0)
                break;
            reader.commitRead(n);
            // Every command completed by this read is answered, and the answers are concatenated
            // so they go out in one send; commands whose answer is empty add nothing, and nothing
            // is sent if all are empty.
            out.clear();
            while (auto command = reader.next())
                out += m_answer(*command);
            if (!out.isEmpty() && ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL) < 0)
                break;
        }
        ::close(fd);
    }

    Answer m_answer;
    int m_listen = -1;
    std::thread m_thread;
};

} // namespace qor::bench
