// The game port's listener: hands each accepted connection over as a bare
// descriptor, for a ClientConnection on the server's SocketPoller (a
// QTcpSocket each would put every client on Qt's own socket notifiers).
//
// It accepts by itself rather than through QTcpServer, which on running out
// of descriptors either stops accepting for good or retries on every wake-up
// of the event loop: here such a failure is logged once and accepting
// resumes after a short pause, as soon as descriptors are free again.
// Main thread only.
#pragma once

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <memory>

namespace qor::server
{

class ClientListener : public QObject
{
    Q_OBJECT
  public:
    // The handler owns the descriptor from then on.
    using AcceptHandler = std::function<void(int descriptor)>;
    explicit ClientListener(AcceptHandler onAccepted, QObject *parent = nullptr);
    ~ClientListener() override;

    void setListenBacklogSize(int size) { m_socket.setListenBacklogSize(size); }
    bool listen(const QHostAddress &address, quint16 port);
    void close();
    QString errorString() const { return m_socket.errorString(); }
    quint16 serverPort() const { return m_socket.serverPort(); }

  private:
    void acceptPending();
    void pauseAfterFailure(int error);

    AcceptHandler m_onAccepted;
    QTcpServer m_socket; // binds and listens; never accepts itself
    std::unique_ptr<QSocketNotifier> m_pending;
    QTimer m_retry;
    bool m_failing = false; // one log line an episode, not one a retry
};

} // namespace qor::server
