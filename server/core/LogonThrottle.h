// Slows password guessing. Failed passwords (logons and photo uploads) count
// per account name and per client address; after a few free failures each
// further one doubles the wait (1 s, 2 s, 4 s ...) before that name or that
// address may try a password again. An account's wait stops at a minute, so
// somebody guessing at a real user's name keeps the user out for no longer,
// while the guessing address waits up to a quarter of an hour. A correct
// password clears the name's and the address's count; a quarter of an hour
// without failures forgets them.
//
// Thread-safe: the game's main thread and the web threads share one.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <mutex>

namespace qor::server
{

class LogonThrottle
{
  public:
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kFirstWaitMs = 1000;
    static constexpr qint64 kMaxAccountWaitMs = 60 * 1000;
    static constexpr qint64 kMaxAddressWaitMs = 15 * 60 * 1000;
    static constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;

    explicit LogonThrottle(std::function<qint64()> nowMs);

    // Whole seconds before this name or address may try a password; 0 = now.
    int waitSeconds(const QString &name, const QHostAddress &address) const;
    void failed(const QString &name, const QHostAddress &address);
    void succeeded(const QString &name, const QHostAddress &address);

    // The refusal the user reads.
    static QString refusal(int seconds);

  private:
    struct Entry {
        int failures = 0;
        qint64 lastFailureMs = 0;
        qint64 blockedUntilMs = 0;
    };
    using Table = QHash<QString, Entry>;
    void count(Table &table, const QString &key, qint64 maxWaitMs, qint64 now);
    void prune(Table &table, qint64 now);
    qint64 blockedUntil(const Table &table, const QString &key, qint64 now) const;

    std::function<qint64()> m_now;
    mutable std::mutex m_lock;
    Table m_names;
    Table m_addresses;
};

} // namespace qor::server
