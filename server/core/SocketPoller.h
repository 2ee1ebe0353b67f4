// Watches many sockets through one epoll set behind one QSocketNotifier: the
// event loop wakes on the set, not on each socket, so a wake-up costs what is
// ready, not what is open (Qt's own dispatcher walks every notifier on every
// wake-up).
//
// Output is corked per turn: what a socket is given to send while the poller
// handles a batch of ready sockets (or anywhere in one turn of the event loop)
// collects in that socket's buffer, and every socket with output is flushed
// once when the batch is done: one system call per client and turn, however
// many frames the turn gave it.
//
// Main thread only. Sockets are known by a key that is never reused, so an
// event or a flush for a socket that went away in the same batch is dropped.
#pragma once

#include <QObject>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace qor::server
{

class PolledSocket
{
  public:
    // Epoll event bits (EPOLLIN, EPOLLOUT, EPOLLERR, EPOLLHUP).
    virtual void onSocketEvents(uint32_t events) = 0;
    // Sends what the socket collected since its last flush.
    virtual void flushOutput() = 0;

  protected:
    ~PolledSocket() = default;
};

class SocketPoller : public QObject
{
    Q_OBJECT
  public:
    explicit SocketPoller(QObject *parent = nullptr);
    ~SocketPoller() override;

    // Events: EPOLLIN and/or EPOLLOUT (errors and hang-ups always come).
    bool watch(quint64 key, int descriptor, PolledSocket *socket, uint32_t events);
    void change(quint64 key, int descriptor, uint32_t events);
    // Before the descriptor is closed; no event or flush reaches it afterwards.
    void unwatch(quint64 key, int descriptor);

    // The socket has output: it is flushed at the end of this turn.
    void requestFlush(quint64 key);
    // Flushes every socket with output now (before the sockets go away).
    void flushAll();

  private:
    void onReady();
    void onPostedFlush();

    int m_epoll = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::unordered_map<quint64, PolledSocket *> m_sockets;
    std::vector<quint64> m_dirty, m_flushing;
    bool m_inTurn = false;
    bool m_flushPosted = false;
};

} // namespace qor::server
