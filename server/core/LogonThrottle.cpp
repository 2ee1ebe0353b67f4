/*
 * Keeps two failure tables, one keyed by the name's nameKey and one by the address text. failed()
 * counts in both, waitSeconds() reports the later of the two blocks, and succeeded() erases both
 * entries. Each public call holds the one mutex and reads the clock once.
 */
#include "core/LogonThrottle.h"

#include "protocol/NameKey.h"

#include <algorithm>

namespace qor::server
{
namespace
{

// Tables this large are swept of forgotten entries before they grow more.
constexpr int kSweepSize = 4096;

} // namespace

LogonThrottle::LogonThrottle(std::function<qint64()> nowMs) : m_now(std::move(nowMs))
{
}

QString LogonThrottle::refusal(int seconds)
{
    return QStringLiteral("Too many attempts, try again in %1 s").arg(seconds);
}

qint64 LogonThrottle::blockedUntil(const Table &table, const QString &key, qint64 now) const
{
    const auto it = table.constFind(key);
    // An entry idle for kForgetAfterMs counts as absent, even before prune removes it.
    if (it == table.cend() || now - it->lastFailureMs >= kForgetAfterMs)
        return 0;
    return it->blockedUntilMs;
}

int LogonThrottle::waitSeconds(const QString &name, const QHostAddress &address) const
{
    std::lock_guard lock(m_lock);
    const qint64 now = m_now();
    const qint64 until = std::max(blockedUntil(m_names, nameKey(name), now),
                                  blockedUntil(m_addresses, address.toString(), now));
    // Rounds up to whole seconds: 1001 ms left gives 2, exactly 1000 gives 1, so a client never
    // returns early.
    return until > now ? int((until - now + 999) / 1000) : 0;
}

void LogonThrottle::count(Table &table, const QString &key, qint64 maxWaitMs, qint64 now)
{
    if (table.size() >= kSweepSize && !table.contains(key))
        prune(table, now);
    Entry &e = table[key];
    if (now - e.lastFailureMs >= kForgetAfterMs)
        e = Entry{};
    ++e.failures;
    e.lastFailureMs = now;
    const int over = e.failures - kFreeFailures;
    if (over > 0) {
        // Example: the fourth failure gives over 1 and doublings 0, a 1 s wait; the tenth gives
        // doublings 6, 64 s, capped to 60 s for a name but kept for an address.
        const int doublings = std::min(over - 1, 30);
        e.blockedUntilMs = now + std::min(kFirstWaitMs << doublings, maxWaitMs);
    }
}

void LogonThrottle::prune(Table &table, qint64 now)
{
    for (auto it = table.begin(); it != table.end();)
        it = now - it->lastFailureMs >= kForgetAfterMs ? table.erase(it) : std::next(it);
}

void LogonThrottle::failed(const QString &name, const QHostAddress &address)
{
    std::lock_guard lock(m_lock);
    const qint64 now = m_now();
    count(m_names, nameKey(name), kMaxAccountWaitMs, now);
    count(m_addresses, address.toString(), kMaxAddressWaitMs, now);
}

void LogonThrottle::succeeded(const QString &name, const QHostAddress &address)
{
    std::lock_guard lock(m_lock);
    m_names.remove(nameKey(name));
    m_addresses.remove(address.toString());
}

} // namespace qor::server
