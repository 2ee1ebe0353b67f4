// A scripted game server on 127.0.0.1 for engine tests: a real listening
// socket on a free port that the test drives step by step (accept, read the
// client's frames, send bytes or frames, close cleanly or with a reset).
// Blocking calls with timeouts; used from the test thread only.
#pragma once

#include "protocol/QorCommand.h"

#include <QByteArray>
#include <memory>

namespace qor::test {

class LoopbackPeer {
public:
    LoopbackPeer(); // listens at once
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    int port() const { return m_port; }
    bool accept(int timeoutMs = 5000);
    bool isAccepted() const { return m_conn >= 0; }

    // The next frame the client sent, or null when none completes in time.
    std::unique_ptr<TQorCommand> readFrame(int timeoutMs = 5000);
    bool send(const QByteArray &bytes);
    bool sendFrame(const TQorCommandHeader &header, const QByteArray &payload = {});
    // Confirms a client command by its Stamp.
    bool confirm(double stamp);

    void close();      // orderly close (FIN)
    void closeReset(); // abortive close (RST)

private:
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
    QByteArray m_pending; // received bytes not yet framed
};

// The wire bytes of one server command.
QByteArray serverFrame(ServerCode code, const QByteArray &payload = {}, int32_t paramA = 0, int32_t paramB = 0,
                       int32_t paramC = 0, uint8_t arg8 = 0);
QByteArray rawFrame(uint8_t code, const QByteArray &payload = {});

} // namespace qor::test
