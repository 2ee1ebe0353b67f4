// A blocking IPv4 TCP client over POSIX sockets: connect with a timeout,
// a readable-within-timeout test, reads and whole writes. A peer that closes
// the connection or resets it ends the connected state; the error texts are
// those the engine reacts to ("Connection closed gracefully",
// "Connection reset by peer").
//
// One reader/writer thread at a time; isConnected and shutdown may be called
// from any thread (shutdown wakes a blocked reader).
#pragma once

#include "protocol/ByteSink.h"

#include <QString>
#include <atomic>
#include <mutex>

namespace qor {

class TcpSocket : public ByteSink {
public:
    TcpSocket() = default;
    ~TcpSocket() override;
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;

    // Throws QorError with the system's text. timeoutMs > 0 limits the
    // connect; 0 and -1 (no limit of ours) leave only the system's own limit.
    void connectTo(const QString &host, int port, int timeoutMs);
    // Limits each blocking read and write of the connection (ms; <= 0 none).
    // A write that cannot leave in time fails with "Send timed out" and ends
    // the connected state, so a server that stops reading cannot hang the writer.
    void setTimeouts(int readTimeoutMs, int sendTimeoutMs);
    bool isConnected() const { return m_connected.load(); }

    // True when a read will not block (data, end of stream or an error).
    // A readable wakeFd (when >= 0) ends the wait early and sets *woken.
    // Throws QorError when the socket is not usable.
    bool waitReadable(int timeoutMs, int wakeFd = -1, bool *woken = nullptr);
    // Reads what is there, at least one byte (blocking). Throws QorError
    // "Connection closed gracefully" at end of stream, the system's text otherwise.
    qsizetype readSome(char *buffer, qsizetype capacity);
    bool writeAll(const char *data, size_t size) override;

    QString lastError() const;
    // Ends both directions; a thread blocked in a read wakes up.
    void shutdown();
    void close();

    static inline const char *ClosedGracefully = "Connection closed gracefully";
    static inline const char *SendTimedOut = "Send timed out";
    static inline const char *ReadTimedOut = "Read timed out";

private:
    void fail(const QString &text);

    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_connected{false};
    mutable std::mutex m_errorLock;
    QString m_lastError;
};

} // namespace qor
