#include "core/ClientListener.h"

#include <QDebug>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace qor::server
{
namespace
{

// Short enough that clients barely notice, long enough not to spin while the
// descriptors stay exhausted.
constexpr int kAcceptRetryMs = 250;

// Failures that concern only the connection being accepted (see accept(2)):
// it is gone, the next one may be fine.
bool connectionOnlyError(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

} // namespace

ClientListener::ClientListener(AcceptHandler onAccepted, QObject *parent)
    : QObject(parent), m_onAccepted(std::move(onAccepted))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kAcceptRetryMs);
    // Tries at once: the waiting connections may have gone meanwhile, which
    // ends the episode as well.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        m_pending->setEnabled(true);
        acceptPending();
    });
}

ClientListener::~ClientListener()
{
    close();
}

bool ClientListener::listen(const QHostAddress &address, quint16 port)
{
    if (!m_socket.listen(address, port))
        return false;
    m_socket.pauseAccepting();
    m_pending = std::make_unique<QSocketNotifier>(m_socket.socketDescriptor(), QSocketNotifier::Read);
    connect(m_pending.get(), &QSocketNotifier::activated, this, &ClientListener::acceptPending);
    return true;
}

void ClientListener::close()
{
    m_retry.stop();
    m_pending.reset(); // before the descriptor it watches goes
    m_socket.close();
}

void ClientListener::acceptPending()
{
    while (m_pending) {
        const int descriptor = ::accept4(int(m_socket.socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) {
            m_onAccepted(descriptor);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // The episode ends once the waiting connections are all taken.
            if (m_failing) {
                qInfo().noquote() << "accepting game connections again";
                m_failing = false;
            }
            return;
        }
        if (!connectionOnlyError(error)) {
            // Out of descriptors or memory: the connection waits in the queue.
            pauseAfterFailure(error);
            return;
        }
    }
}

void ClientListener::pauseAfterFailure(int error)
{
    if (!m_failing) {
        qWarning().noquote() << "cannot accept game connections:" << std::strerror(error)
                             << QStringLiteral("(trying again every %1 ms)").arg(kAcceptRetryMs);
        m_failing = true;
    }
    m_pending->setEnabled(false);
    m_retry.start();
}

} // namespace qor::server
