/*
 * Keeps user accounts either in an SQLite file or in a PostgreSQL database, through one named Qt
 * SQL connection per store object. open parses the location, opens the connection, checks an
 * SQLite file, turns on WAL for a file, upgrades the schema and collects reports; each later query
 * looks the connection up again by name. addStats records a write failure in a flag that
 * AccountBatch reads: a batch clears the flag and begins a transaction, commit keeps the changes
 * only if no addStats failed since, and a batch that is never committed is rolled back when it is
 * destroyed.
 */
#include "core/AccountStore.h"

#include "core/DatabaseLocation.h"
#include "core/SchemaMigrations.h"
#include "protocol/NameKey.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qor::server
{
namespace
{

// Qt keys SQL connections by name, so each store needs its own; the atomic counter gives distinct
// numbers even when stores are built at the same time.
QAtomicInt g_connectionCounter;

// The order here is the order of the indexes readAccount reads, so a column added here must be
// added there at the same place.
const char kColumns[] =
    "id, name, account_type, password_hash, full_name, contact_info, about, photo, tokens, points, counter, "
    "captions_sent, captions_won, registered, last_logged, time_zone_bias, banned";

Account readAccount(const QSqlQuery &q)
{
    Account a;
    a.id = q.value(0).toInt();
    a.name = q.value(1).toString();
    // Only the low 8 bits of the stored type are kept.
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
    // Any nonzero value counts as banned.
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
    // A sound file gives one row reading ok; otherwise the first row describes the damage and
    // becomes the error text.
    if (q.next() && q.value(0).toString() == QLatin1String("ok"))
        return true;
    error = QStringLiteral("the file is damaged (%1)").arg(q.value(0).toString());
    return false;
}

} // namespace

// The first store is named qor-accounts-0, the next qor-accounts-1, and so on.
AccountStore::AccountStore()
    : m_connection(QStringLiteral("qor-accounts-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

AccountStore::~AccountStore()
{
    {
        // Passing false looks the connection up without opening it; the inner block lets this
        // handle go before removeDatabase, which expects no handle to the connection to be left.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool AccountStore::open(const QString &location, QString &error)
{
    DatabaseLocation where;
    if (!parseDatabaseLocation(location, where, error))
        return false;
    // Set before the driver check, so a failed open can still leave it changed.
    m_shared = where.shared;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        where.shared ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid()) {
        error =
            QStringLiteral("the Qt SQL driver %1 is missing (install %2)")
                .arg(where.shared ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                     where.shared ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite"));
        return false;
    }
    if (where.shared) {
        db.setHostName(where.host);
        db.setPort(where.port);
        db.setUserName(where.user);
        db.setPassword(where.password);
        db.setDatabaseName(where.database);
        db.setConnectOptions(where.options);
    } else {
        db.setDatabaseName(where.file);
    }
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // The driver name is tested rather than where.shared, so the check follows the driver actually
    // in use.
    if (db.driverName() == QLatin1String("QSQLITE") && !checkSqliteFile(q, error))
        return false;
    // WAL is set only for a file; the shared database is left as it is.
    if (!where.shared && !q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        error = q.lastError().text();
        return false;
    }
    q.finish(); // an unfinished statement would keep the upgrade from committing
    if (!migrateSchema(db, m_reports, error))
        return false;
    // A clash stays until the operator renames one account: say so every start.
    if (m_reports.isEmpty() && q.exec(QStringLiteral("SELECT name FROM accounts WHERE name_key LIKE '%<%'")))
        while (q.next())
            m_reports << QStringLiteral("account \"%1\" cannot log on: its name is another account's apart "
                                        "from letter case; rename one of them")
                             .arg(q.value(0).toString());
    return true;
}

// Reopens the same connection with the settings open stored; the file check, WAL and schema
// upgrade are not repeated.
bool AccountStore::reconnect(QString &error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.close();
    if (db.open())
        return true;
    error = db.lastError().text();
    return false;
}

std::optional<Account> AccountStore::findByName(const QString &name) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE name_key = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(nameKey(name));
    // A failed query and a missing name both give nullopt, so a caller cannot tell them apart.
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
    // A failed query counts as 0 administrators.
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE account_type = 3")) && q.next())
        return q.value(0).toInt();
    return 0;
}

std::optional<Account> AccountStore::create(const QString &name, const QByteArray &passwordHash,
                                            quint8 accountType, double registered, qint32 timeZoneBias)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("INSERT INTO accounts (name, name_key, account_type, password_hash, registered, "
                             "time_zone_bias) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"));
    q.addBindValue(name);
    q.addBindValue(nameKey(name));
    q.addBindValue(int(accountType));
    q.addBindValue(passwordHash);
    q.addBindValue(registered);
    q.addBindValue(timeZoneBias);
    // A failed insert, such as one the schema refuses, gives nullopt.
    if (!q.exec() || !q.next())
        return std::nullopt;
    const qint32 id = q.value(0).toInt();
    // Ends the insert statement before findById runs another query on the same connection.
    q.finish();
    // Reading the row back fills the fields the insert left to the schema's defaults.
    return findById(id);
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
    // Requiring exactly one changed row makes an unknown id return false.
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
    // Matched through nameKey, as findByName does, not by the name as typed.
    q.prepare(QStringLiteral("UPDATE accounts SET banned = ? WHERE name_key = ?"));
    q.addBindValue(banned ? 1 : 0);
    q.addBindValue(nameKey(name));
    return q.exec() && q.numRowsAffected() == 1;
}

bool AccountStore::setLastLogged(qint32 id, double when)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE accounts SET last_logged = ?, counter = counter + 1 WHERE id = ?"));
    q.addBindValue(when);
    q.addBindValue(id);
    // Only the query's success is returned, so an unknown id still gives true.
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
    if (q.exec())
        return true;
    // AccountBatch::commit reads this flag and rolls back the whole batch.
    m_writeFailed = true;
    return false;
}

AccountBatch::AccountBatch(AccountStore &store) : m_store(store)
{
    // Cleared so that only failures inside this batch stop its commit.
    m_store.m_writeFailed = false;
    // If the transaction cannot begin, m_open stays false: commit returns false and the destructor
    // does nothing.
    m_open = QSqlDatabase::database(m_store.m_connection).transaction();
}

AccountBatch::~AccountBatch()
{
    if (m_open)
        QSqlDatabase::database(m_store.m_connection).rollback();
}

bool AccountBatch::commit()
{
    if (!m_open)
        return false;
    // Cleared before committing so the destructor never rolls back a batch that commit already
    // ended.
    m_open = false;
    QSqlDatabase db = QSqlDatabase::database(m_store.m_connection);
    if (!m_store.m_writeFailed && db.commit())
        return true;
    // Reached when an addStats in the batch failed or the commit itself failed; either way none of
    // the batch's changes are kept.
    db.rollback();
    return false;
}

} // namespace qor::server
