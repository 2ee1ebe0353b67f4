// The game port's listener: hands each accepted connection over as a bare
// descriptor, for a ClientConnection on the server's SocketPoller (a
// QTcpSocket each would put every client on Qt's own socket notifiers).
// Main thread only.
#pragma once

#include <QTcpServer>
#include <functional>

namespace qor::server
{

class ClientListener : public QTcpServer
{
    Q_OBJECT
  public:
    // The handler owns the descriptor from then on.
    using AcceptHandler = std::function<void(int descriptor)>;
    explicit ClientListener(AcceptHandler onAccepted, QObject *parent = nullptr);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    AcceptHandler m_onAccepted;
};

} // namespace qor::server
