// One client's TCP connection: frames the received bytes into commands,
// confirms each one, drops resent duplicates, limits the command rate and
// queues what the server sends. The socket is non-blocking and watched by
// the server's SocketPoller; what is sent in one turn of the event loop
// leaves in one write at the end of the turn. A client that stops reading is
// dropped once its queue passes the cap, so it never holds up anybody else.
//
// Main thread only. The connection deletes itself (deleteLater) after closed().
#pragma once

#include "core/ServerOptions.h"
#include "core/SocketPoller.h"
#include "protocol/QorCommand.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace qor::server
{

// The stamps of the commands a connection acted on recently: a command whose
// stamp is here is a resend (the client got no confirmation in time).
class StampHistory
{
  public:
    explicit StampHistory(int capacity = 256) : m_capacity(capacity) {}
    // True when the stamp was new (and is now remembered).
    bool remember(double stamp);

  private:
    int m_capacity;
    std::deque<double> m_order;
    QHash<quint64, int> m_seen;
};

class ClientConnection : public QObject, private PolledSocket
{
    Q_OBJECT
  public:
    using CommandHandler = std::function<void(ClientConnection &, const TQorCommand &)>;
    using CloseHandler = std::function<void(ClientConnection &)>;

    // Takes over the connected descriptor; the id is unique on this server.
    ClientConnection(int descriptor, const QHostAddress &peer, SocketPoller &poller,
                     const ServerLimits &limits, quint64 id, QObject *parent = nullptr);
    ~ClientConnection() override;

    void setHandlers(CommandHandler onCommand, CloseHandler onClosed);

    quint64 id() const { return m_id; }
    QHostAddress peerAddress() const { return m_peer; }
    bool isOpen() const { return !m_closed; }

    // Queues wire bytes for the end of this turn; a closed connection ignores them.
    void send(const QByteArray &frame);
    // Sends a ServerError with the text.
    void sendError(const QString &text, int32_t userId = 0);
    // Sends what is queued, then closes. Reason goes to the server log.
    void closeAfterFlush(const QString &reason);
    // Closes at once (stuck or hostile peers).
    void abort(const QString &reason);

    // Counts a malformed command; too many close the connection.
    void protocolError(const QString &text);

    qint64 bytesQueued() const;

  private:
    void onSocketEvents(uint32_t events) override;
    void flushOutput() override;
    void readSome();
    void parseCommands();
    void handleFrame(const TQorCommand &command);
    bool takeRateToken();
    void requestFlush();
    void updateInterest();
    void closeSocket();
    void finish();

    int m_descriptor;
    SocketPoller &m_poller;
    const ServerLimits &m_limits;
    quint64 m_id;
    QHostAddress m_peer;
    QByteArray m_buffer;
    QByteArray m_out; // what the system has not taken yet, from m_outStart
    qsizetype m_outStart = 0;
    uint32_t m_interest = 0; // the epoll events asked for
    bool m_flushRequested = false;
    StampHistory m_stamps;
    CommandHandler m_onCommand;
    CloseHandler m_onClosed;
    double m_tokens;
    QElapsedTimer m_rateClock;
    int m_rateViolations = 0;
    int m_protocolErrors = 0;
    bool m_closed = false;
    bool m_closing = false;
    bool m_stuck = false; // dropped at the next flush
};

} // namespace qor::server
