// The member accounts in SQLite or PostgreSQL (Qt SQL). Guests never reach
// this store. Every statement binds its values; no outside text becomes SQL.
// Main thread only: the connection belongs to the thread that opened it.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace qor::server
{

struct Account {
    qint32 id = -1;
    QString name;
    quint8 accountType = 1; // 1 member, 3 administrator
    QByteArray passwordHash;
    QString fullName;
    QString contactInfo;
    QString about;
    QString photo;
    qint32 tokens = 0;
    qint32 points = 0;
    qint32 counter = 0;
    qint32 captionsSent = 0;
    qint32 captionsWon = 0;
    double registered = 0; // wire date-times
    double lastLogged = 0;
    qint32 timeZoneBias = 0;
    bool banned = false;
};

class AccountStore
{
  public:
    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // Opens (and creates or upgrades) the database: a file name or a
    // postgresql:// address. False with a message.
    bool open(const QString &location, QString &error);
    // Closes and opens the connection again (after the database restarted).
    bool reconnect(QString &error);
    // What the operator should hear about after open (name clashes).
    const QStringList &reports() const { return m_reports; }
    bool shared() const { return m_shared; } // PostgreSQL, maybe with other servers
    // The connection's settings, for a second connection of another part.
    QString connectionName() const { return m_connection; }

    // Names compare by their key (nameKey).
    std::optional<Account> findByName(const QString &name) const;
    std::optional<Account> findById(qint32 id) const;
    int administratorCount() const;

    // Creates an account and returns it with its id, or nothing when the
    // name is taken or the database fails.
    std::optional<Account> create(const QString &name, const QByteArray &passwordHash, quint8 accountType,
                                  double registered, qint32 timeZoneBias);
    bool updateProfile(const Account &account); // full name, contact, about, bias
    bool setPasswordHash(qint32 id, const QByteArray &hash);
    bool setPhoto(qint32 id, const QString &photo);
    bool setBanned(const QString &name, bool banned);
    bool setLastLogged(qint32 id, double when);
    // Adds to the counters in one statement (round and game results).
    bool addStats(qint32 id, int points, int tokens, int captionsSent, int captionsWon);

  private:
    QString m_connection;
    QStringList m_reports;
    bool m_shared = false;
    bool m_writeFailed = false; // since the open batch began
    friend class AccountBatch;
};

// The writes made while a batch lives land together when it commits, or not
// at all (a game end that updates several players never lands half).
class AccountBatch
{
  public:
    explicit AccountBatch(AccountStore &store);
    ~AccountBatch(); // rolls back what was not committed
    AccountBatch(const AccountBatch &) = delete;
    AccountBatch &operator=(const AccountBatch &) = delete;
    bool commit();

  private:
    AccountStore &m_store;
    bool m_open = false;
};

} // namespace qor::server
