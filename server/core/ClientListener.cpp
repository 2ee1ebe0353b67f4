#include "core/ClientListener.h"

namespace qor::server
{

ClientListener::ClientListener(AcceptHandler onAccepted, QObject *parent)
    : QTcpServer(parent), m_onAccepted(std::move(onAccepted))
{
}

void ClientListener::incomingConnection(qintptr descriptor)
{
    m_onAccepted(int(descriptor));
}

} // namespace qor::server
