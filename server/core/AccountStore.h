// The member accounts in SQLite (Qt SQL). Guests never reach this store.
// Every statement binds its values; no outside text becomes SQL.
// Main thread only: the connection belongs to the thread that opened it.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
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

    // Opens (and creates) the database file; false with a message.
    bool open(const QString &path, QString &error);

    // Names compare without regard to letter case.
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
};

} // namespace qor::server
