#include "core/AccountStore.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qor::server
{
namespace
{

QAtomicInt g_connectionCounter;

const char kColumns[] =
    "id, name, account_type, password_hash, full_name, contact_info, about, photo, tokens, points, counter, "
    "captions_sent, captions_won, registered, last_logged, time_zone_bias, banned";

Account readAccount(const QSqlQuery &q)
{
    Account a;
    a.id = q.value(0).toInt();
    a.name = q.value(1).toString();
    a.accountType = quint8(q.value(2).toInt());
    a.passwordHash = q.value(3).toByteArray();
    a.fullName = q.value(4).toString();
    a.contactInfo = q.value(5).toString();
    a.about = q.value(6).toString();
    a.photo = q.value(7).toString();
    a.tokens = q.value(8).toInt();
    a.points = q.value(9).toInt();
    a.counter = q.value(10).toInt();
    a.captionsSent = q.value(11).toInt();
    a.captionsWon = q.value(12).toInt();
    a.registered = q.value(13).toDouble();
    a.lastLogged = q.value(14).toDouble();
    a.timeZoneBias = q.value(15).toInt();
    a.banned = q.value(16).toInt() != 0;
    return a;
}

// A damaged file would otherwise show only later, as some unrelated failure.
bool checkSqliteFile(QSqlQuery &q, QString &error)
{
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
        const QString code = q.lastError().nativeErrorCode();
        const bool damaged = code == QLatin1String("11") || code == QLatin1String("26"); // CORRUPT, NOTADB
        error = damaged ? QStringLiteral("the file is damaged (%1)").arg(q.lastError().databaseText())
                        : q.lastError().text();
        return false;
    }
    if (q.next() && q.value(0).toString() == QLatin1String("ok"))
        return true;
    error = QStringLiteral("the file is damaged (%1)").arg(q.value(0).toString());
    return false;
}

} // namespace

AccountStore::AccountStore()
    : m_connection(QStringLiteral("qor-accounts-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

AccountStore::~AccountStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool AccountStore::open(const QString &path, QString &error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (db.driverName() == QLatin1String("QSQLITE") && !checkSqliteFile(q, error))
        return false;
    const char *statements[] = {
        "PRAGMA journal_mode=WAL",
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " account_type INTEGER NOT NULL DEFAULT 1,"
        " password_hash BLOB NOT NULL,"
        " full_name TEXT NOT NULL DEFAULT '',"
        " contact_info TEXT NOT NULL DEFAULT '',"
        " about TEXT NOT NULL DEFAULT '',"
        " photo TEXT NOT NULL DEFAULT '',"
        " tokens INTEGER NOT NULL DEFAULT 0,"
        " points INTEGER NOT NULL DEFAULT 0,"
        " counter INTEGER NOT NULL DEFAULT 0,"
        " captions_sent INTEGER NOT NULL DEFAULT 0,"
        " captions_won INTEGER NOT NULL DEFAULT 0,"
        " registered REAL NOT NULL DEFAULT 0,"
        " last_logged REAL NOT NULL DEFAULT 0,"
        " time_zone_bias INTEGER NOT NULL DEFAULT 0,"
        " banned INTEGER NOT NULL DEFAULT 0)",
    };
    for (const char *s : statements) {
        if (!q.exec(QString::fromLatin1(s))) {
            error = q.lastError().text();
            return false;
        }
    }
    return true;
}

std::optional<Account> AccountStore::findByName(const QString &name) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("SELECT %1 FROM accounts WHERE name = ? COLLATE NOCASE").arg(QLatin1String(kColumns)));
    q.addBindValue(name);
    if (q.exec() && q.next())
        return readAccount(q);
    return std::nullopt;
}

std::optional<Account> AccountStore::findById(qint32 id) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE id = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return readAccount(q);
    return std::nullopt;
}

int AccountStore::administratorCount() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE account_type = 3")) && q.next())
        return q.value(0).toInt();
    return 0;
}

std::optional<Account> AccountStore::create(const QString &name, const QByteArray &passwordHash,
                                            quint8 accountType, double registered, qint32 timeZoneBias)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("INSERT INTO accounts (name, account_type, password_hash, registered, time_zone_bias) "
                       "VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(int(accountType));
    q.addBindValue(passwordHash);
    q.addBindValue(registered);
    q.addBindValue(timeZoneBias);
    if (!q.exec())
        return std::nullopt;
    return findById(q.lastInsertId().toInt());
}

bool AccountStore::updateProfile(const Account &a)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral(
        "UPDATE accounts SET full_name = ?, contact_info = ?, about = ?, time_zone_bias = ? WHERE id = ?"));
    q.addBindValue(a.fullName);
    q.addBindValue(a.contactInfo);
    q.addBindValue(a.about);
    q.addBindValue(a.timeZoneBias);
    q.addBindValue(a.id);
    return q.exec() && q.numRowsAffected() == 1;
}

bool AccountStore::setPasswordHash(qint32 id, const QByteArray &hash)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"));
    q.addBindValue(hash);
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() == 1;
}

bool AccountStore::setPhoto(qint32 id, const QString &photo)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE accounts SET photo = ? WHERE id = ?"));
    q.addBindValue(photo);
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() == 1;
}

bool AccountStore::setBanned(const QString &name, bool banned)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE accounts SET banned = ? WHERE name = ? COLLATE NOCASE"));
    q.addBindValue(banned ? 1 : 0);
    q.addBindValue(name);
    return q.exec() && q.numRowsAffected() == 1;
}

bool AccountStore::setLastLogged(qint32 id, double when)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE accounts SET last_logged = ?, counter = counter + 1 WHERE id = ?"));
    q.addBindValue(when);
    q.addBindValue(id);
    return q.exec();
}

bool AccountStore::addStats(qint32 id, int points, int tokens, int captionsSent, int captionsWon)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("UPDATE accounts SET points = points + ?, tokens = tokens + ?, "
                       "captions_sent = captions_sent + ?, captions_won = captions_won + ? WHERE id = ?"));
    q.addBindValue(points);
    q.addBindValue(tokens);
    q.addBindValue(captionsSent);
    q.addBindValue(captionsWon);
    q.addBindValue(id);
    return q.exec();
}

} // namespace qor::server
