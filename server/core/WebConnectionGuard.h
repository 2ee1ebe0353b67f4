// Keeps slow or greedy clients from holding the web side. Each connection
// carries one request, which must arrive whole (headers and body) within a
// deadline that no trickle of bytes extends; the whole connection ends after
// a longer one; one address holds a few connections at most, and a larger
// pool of workers serves the rest.
//
// cpp-httplib hands its task queue each accepted connection without naming
// the socket, so the queue made here finds it (the one connected socket on
// the web port that no task holds yet) and a watchdog thread shuts down the
// sockets past their deadline.
//
// Thread-safe: the listening thread, the workers and the watchdog share it.
#pragma once

#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>

namespace httplib
{
class TaskQueue;
}

namespace qor::server
{

struct WebLimits {
    int requestDeadlineMs = 15000;     // headers and body
    int connectionDeadlineMs = 120000; // request, handling and reply
    int maxConnectionsPerAddress = 8;
    int workers = 32;
};

class WebConnectionGuard
{
  public:
    explicit WebConnectionGuard(WebLimits limits);
    ~WebConnectionGuard();
    WebConnectionGuard(const WebConnectionGuard &) = delete;
    WebConnectionGuard &operator=(const WebConnectionGuard &) = delete;

    // The port the server listens on, before it accepts anything.
    void setPort(quint16 port) { m_port = port; }
    // For httplib::Server::new_task_queue; the server owns the queue.
    httplib::TaskQueue *newTaskQueue();
    // A handler started: the request came in time.
    void requestRead(const std::string &address, int port);

    // Called by the queue on the listening thread, and by its workers.
    int adopt();
    void release(int fd);

  private:
    struct Entry {
        int watchFd = -1; // a duplicate, so the number stays ours until release
        std::string address;
        int port = 0;
        qint64 startMs = 0;
        bool requestRead = false;
        bool shut = false;
    };
    int findNewSocket() const;
    void watch();

    const WebLimits m_limits;
    quint16 m_port = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<int, Entry> m_entries; // by the socket httplib holds
    std::set<int> m_watchFds;       // our duplicates, not new connections
    bool m_stopping = false;
    std::thread m_watchdog;
};

} // namespace qor::server
