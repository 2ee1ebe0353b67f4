#include "core/SocketPoller.h"

#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace qor::server
{

namespace
{
// Ready sockets handled per wake-up; more wait for the next turn, after the
// timers and the listener had theirs.
constexpr int kBatch = 512;
} // namespace

SocketPoller::SocketPoller(QObject *parent) : QObject(parent)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        qCritical() << "epoll_create1 failed:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SocketPoller::onReady);
}

SocketPoller::~SocketPoller()
{
    delete m_notifier;
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool SocketPoller::watch(quint64 key, int descriptor, PolledSocket *socket, uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    if (m_epoll < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, descriptor, &ev) != 0)
        return false;
    m_sockets[key] = socket;
    return true;
}

void SocketPoller::change(quint64 key, int descriptor, uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, descriptor, &ev);
}

void SocketPoller::unwatch(quint64 key, int descriptor)
{
    if (m_sockets.erase(key) > 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, descriptor, nullptr);
}

void SocketPoller::requestFlush(quint64 key)
{
    m_dirty.push_back(key);
    // Outside a batch (timers, finished password checks) the flush follows
    // in this turn of the event loop, after whatever else sends in it.
    if (!m_inTurn && !m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(this, &SocketPoller::onPostedFlush, Qt::QueuedConnection);
    }
}

void SocketPoller::onPostedFlush()
{
    m_flushPosted = false;
    flushAll();
}

void SocketPoller::flushAll()
{
    if (m_inTurn)
        return; // the batch or flush under way ends with one
    m_inTurn = true;
    // A flush can close a connection, and its close handler send to others:
    // those go in the next round.
    while (!m_dirty.empty()) {
        m_flushing.swap(m_dirty);
        for (quint64 key : m_flushing) {
            const auto it = m_sockets.find(key);
            if (it != m_sockets.end())
                it->second->flushOutput();
        }
        m_flushing.clear();
    }
    m_inTurn = false;
}

void SocketPoller::onReady()
{
    epoll_event events[kBatch];
    const int n = ::epoll_wait(m_epoll, events, kBatch, 0);
    m_inTurn = true;
    for (int i = 0; i < n; ++i) {
        const auto it = m_sockets.find(events[i].data.u64);
        if (it != m_sockets.end())
            it->second->onSocketEvents(events[i].events);
    }
    m_inTurn = false;
    flushAll();
}

} // namespace qor::server
