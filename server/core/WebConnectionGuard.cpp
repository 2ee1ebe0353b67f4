/*
 * Wraps cpp-httplib's task queue so that each accepted connection gets matched to its socket and
 * given deadlines. On the listening thread, adopt scans the process's open descriptors for the
 * connected socket on the web port that no task holds yet. It records the peer and keeps a
 * duplicate of the descriptor, and it shuts the socket at once if that address already holds too
 * many live connections. The worker calls release when its task ends. Meanwhile a watchdog thread
 * shuts any connection that passes its deadline through the duplicate, and all shared state sits
 * under m_lock.
 */
#include "core/WebConnectionGuard.h"

#include <arpa/inet.h>
#include <chrono>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace qor::server
{
namespace
{

// The watchdog's period, so a deadline is enforced up to this much late: a 15000 ms limit ends a
// connection somewhere between 15000 and about 15050 ms.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

qint64 nowMs()
{
    using namespace std::chrono;
    // A steady clock, so changes to the wall clock neither stretch nor shorten a connection's age.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The address and port of one end of an IP socket.
bool endpoint(int fd, bool peer, std::string &address, int &port)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto *sa = reinterpret_cast<sockaddr *>(&storage);
    // peer picks the remote end, otherwise the local one; getpeername fails on the listening
    // socket, which has no peer.
    if ((peer ? getpeername(fd, sa, &length) : getsockname(fd, sa, &length)) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(sa);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(sa);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    } else {
        // Non-IP descriptors (pipes, files, unix sockets) fail here, so findNewSocket passes over
        // them.
        return false;
    }
    address = text;
    return true;
}

// httplib's own pool, with each connection adopted before it is queued.
class GuardedQueue : public httplib::TaskQueue
{
  public:
    GuardedQueue(WebConnectionGuard &guard, size_t workers) : m_guard(guard), m_pool(workers) {}
    void enqueue(std::function<void()> fn) override
    {
        // Adopted on the listening thread before queueing, while this connection is still the only
        // unheld socket on the port; fd is -1 when none was found.
        const int fd = m_guard.adopt();
        m_pool.enqueue([this, fn = std::move(fn), fd] {
            fn();
            // Released once the task has returned, so the entry covers the whole handling and
            // reply; release of -1 does nothing.
            m_guard.release(fd);
        });
    }
    void shutdown() override { m_pool.shutdown(); }

  private:
    WebConnectionGuard &m_guard;
    httplib::ThreadPool m_pool;
};

} // namespace

WebConnectionGuard::WebConnectionGuard(WebLimits limits) : m_limits(limits)
{
    // Started last; m_watchdog is the last member, so everything it reads is already set up.
    m_watchdog = std::thread([this] { watch(); });
}

WebConnectionGuard::~WebConnectionGuard()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined before the duplicates close, so the watchdog never shuts a descriptor number that was
    // closed under it.
    m_watchdog.join();
    for (auto &[fd, e] : m_entries)
        ::close(e.watchFd);
}

httplib::TaskQueue *WebConnectionGuard::newTaskQueue()
{
    return new GuardedQueue(*this, size_t(m_limits.workers));
}

int WebConnectionGuard::findNewSocket() const
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent *d = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(d->d_name, &end, 10);
        // Skips non-numeric names such as ".", the directory's own descriptor, sockets already
        // adopted, and this guard's duplicates, which also sit on the web port.
        if (end == d->d_name || *end != '\0' || fd == dirfd(dir) || m_entries.count(int(fd)) ||
            m_watchFds.count(int(fd)))
            continue;
        std::string address;
        int port = 0, peerPort = 0;
        // Takes the first socket whose local port is the web port and which has a peer; the
        // listening socket has the port but no peer.
        if (endpoint(int(fd), false, address, port) && port == m_port &&
            endpoint(int(fd), true, address, peerPort)) {
            found = int(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

int WebConnectionGuard::adopt()
{
    std::unique_lock lock(m_lock);
    int fd = -1;
    // A task that just closed its socket may not have released the number
    // the new connection got: wait a moment for it.
    for (int attempt = 0; attempt < 200 && fd < 0; ++attempt) {
        fd = findNewSocket();
        if (fd < 0)
            m_wake.wait_for(lock, std::chrono::milliseconds(1));
    }
    // Nothing found: the connection runs without deadlines or an address limit.
    if (fd < 0)
        return -1;
    Entry e;
    endpoint(fd, true, e.address, e.port);
    e.watchFd = ::dup(fd);
    m_watchFds.insert(e.watchFd);
    e.startMs = nowMs();
    // Counts only live entries: with a limit of 8 and 8 live connections from one address, the
    // ninth is shut but still recorded, so its release matches.
    int sameAddress = 0;
    for (const auto &[other, entry] : m_entries)
        sameAddress += entry.address == e.address && !entry.shut;
    if (sameAddress >= m_limits.maxConnectionsPerAddress) {
        ::shutdown(fd, SHUT_RDWR); // the task finds the connection closed at once
        e.shut = true;
    }
    m_entries[fd] = e;
    return fd;
}

void WebConnectionGuard::release(int fd)
{
    {
        std::lock_guard lock(m_lock);
        const auto it = m_entries.find(fd);
        // An unknown fd (or -1) is ignored.
        if (it == m_entries.end())
            return;
        m_watchFds.erase(it->second.watchFd);
        ::close(it->second.watchFd);
        m_entries.erase(it);
    }
    m_wake.notify_all();
}

void WebConnectionGuard::requestRead(const std::string &address, int port)
{
    std::lock_guard lock(m_lock);
    // The handler knows only the peer's address and port, so every entry that matches them gets
    // marked.
    for (auto &[fd, e] : m_entries)
        if (e.port == port && e.address == address)
            e.requestRead = true;
}

void WebConnectionGuard::watch()
{
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        // Wakes on the interval or on a notify from release or the destructor; the loop then
        // checks m_stopping again.
        m_wake.wait_for(lock, kWatchInterval);
        const qint64 now = nowMs();
        for (auto &[fd, e] : m_entries) {
            const qint64 age = now - e.startMs;
            // With the defaults, an unmarked connection is shut at about 15000 ms of age and a
            // marked one at 120000 ms; shut keeps it from being shut again.
            if (!e.shut && ((!e.requestRead && age > m_limits.requestDeadlineMs) ||
                            age > m_limits.connectionDeadlineMs)) {
                ::shutdown(e.watchFd, SHUT_RDWR);
                e.shut = true;
            }
        }
    }
}

} // namespace qor::server
