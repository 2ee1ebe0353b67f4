/*
 * Builds and upgrades the accounts database for SQLite or PostgreSQL. Each migration is a function
 * in one list, and its position gives the version it reaches. SQL text marks dialect words with
 * braces, which dialect() fills in for the open driver. migrateSchema takes an advisory lock on
 * PostgreSQL and reads the version. It then runs each missing step in its own transaction together
 * with the row that records it, so a step and its version number commit or roll back together.
 */
#include "core/SchemaMigrations.h"

#include "protocol/NameKey.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>

namespace qor::server
{
namespace
{

bool isPostgres(const QSqlDatabase &db)
{
    return db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

// The few words the two dialects spell differently.
QString dialect(const QSqlDatabase &db, const char *sql)
{
    const bool pg = isPostgres(db);
    QString s = QString::fromLatin1(sql);
    s.replace(QLatin1String("{serial}"),
              pg ? QLatin1String("SERIAL PRIMARY KEY") : QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(QLatin1String("{blob}"), pg ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
    s.replace(QLatin1String("{real}"), pg ? QLatin1String("DOUBLE PRECISION") : QLatin1String("REAL"));
    // The UNIQUE{nocase} of the accounts table becomes "UNIQUE COLLATE NOCASE" on SQLite and plain
    // "UNIQUE" on PostgreSQL.
    s.replace(QLatin1String("{nocase}"), pg ? QLatin1String("") : QLatin1String(" COLLATE NOCASE"));
    return s;
}

bool run(QSqlDatabase &db, const char *sql, QString &error)
{
    QSqlQuery q(db);
    if (q.exec(dialect(db, sql)))
        return true;
    error = q.lastError().text();
    return false;
}

bool runAll(QSqlDatabase &db, std::initializer_list<const char *> statements, QString &error)
{
    // Stops at the first failing statement, whose message stays in error; earlier statements are
    // undone only by the caller's transaction.
    for (const char *s : statements)
        if (!run(db, s, error))
            return false;
    return true;
}

// 1: the accounts as the first releases kept them.
bool createAccounts(QSqlDatabase &db, QStringList &, QString &error)
{
    return run(db,
               "CREATE TABLE IF NOT EXISTS accounts ("
               " id {serial},"
               " name TEXT NOT NULL UNIQUE{nocase},"
               " account_type INTEGER NOT NULL DEFAULT 1,"
               " password_hash {blob} NOT NULL,"
               " full_name TEXT NOT NULL DEFAULT '',"
               " contact_info TEXT NOT NULL DEFAULT '',"
               " about TEXT NOT NULL DEFAULT '',"
               " photo TEXT NOT NULL DEFAULT '',"
               " tokens INTEGER NOT NULL DEFAULT 0,"
               " points INTEGER NOT NULL DEFAULT 0,"
               " counter INTEGER NOT NULL DEFAULT 0,"
               " captions_sent INTEGER NOT NULL DEFAULT 0,"
               " captions_won INTEGER NOT NULL DEFAULT 0,"
               " registered {real} NOT NULL DEFAULT 0,"
               " last_logged {real} NOT NULL DEFAULT 0,"
               " time_zone_bias INTEGER NOT NULL DEFAULT 0,"
               " banned INTEGER NOT NULL DEFAULT 0)",
               error);
}

// 2: one key per name (see nameKey), unique. The older rule folded only
// ASCII letters, so a database may hold "Éve" and "éve": the older account
// keeps the key, the younger gets a key no logon can produce and is
// reported, so nobody gets into the other's account and nothing is merged.
bool addNameKeys(QSqlDatabase &db, QStringList &reports, QString &error)
{
    // Runs inside migrateSchema's transaction, so a failure further down also undoes this column.
    if (!run(db, "ALTER TABLE accounts ADD COLUMN name_key TEXT", error))
        return false;
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    // ORDER BY id makes the lower, older id the one that keeps a shared key.
    if (!rows.exec(QStringLiteral("SELECT id, name FROM accounts ORDER BY id"))) {
        error = rows.lastError().text();
        return false;
    }
    QHash<QString, QPair<qint32, QString>> owners;
    QList<QPair<qint32, QString>> keys;
    while (rows.next()) {
        const qint32 id = rows.value(0).toInt();
        const QString name = rows.value(1).toString();
        QString key = nameKey(name);
        if (auto owner = owners.constFind(key); owner != owners.constEnd()) {
            reports << QStringLiteral("accounts \"%1\" (id %2) and \"%3\" (id %4) are one name apart from "
                                      "letter case; \"%3\" cannot log on until one of them is renamed")
                           .arg(owner->second)
                           .arg(owner->first)
                           .arg(name)
                           .arg(id);
            // For example, if ids 3 and 9 fold to one key K, id 3 keeps K and id 9 is stored as K
            // followed by "<9>".
            key += QStringLiteral("<%1>").arg(id); // names never hold "<"
        } else {
            owners.insert(key, {id, name});
        }
        keys.append({id, key});
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE accounts SET name_key = ? WHERE id = ?"));
    for (const auto &[id, key] : keys) {
        update.addBindValue(key);
        update.addBindValue(id);
        if (!update.exec()) {
            error = update.lastError().text();
            return false;
        }
    }
    // Created only after every row has its key; the suffixes keep the keys distinct, so the unique
    // index can be built.
    return run(db, "CREATE UNIQUE INDEX accounts_by_name_key ON accounts (name_key)", error);
}

// 3: the game servers sharing one database, who is logged on where, and
// the room seats kept for dropped players.
bool addServers(QSqlDatabase &db, QStringList &, QString &error)
{
    return runAll(db,
                  {
                      "CREATE TABLE servers ("
                      " id {serial},"
                      " game_host TEXT NOT NULL,"
                      " web_base TEXT NOT NULL DEFAULT '',"
                      " players INTEGER NOT NULL DEFAULT 0,"
                      " heartbeat {real} NOT NULL DEFAULT 0)",
                      "CREATE TABLE sessions ("
                      " name_key TEXT PRIMARY KEY,"
                      " name TEXT NOT NULL,"
                      " user_id INTEGER NOT NULL,"
                      " account_type INTEGER NOT NULL,"
                      " server_id INTEGER NOT NULL REFERENCES servers (id) ON DELETE CASCADE,"
                      " room TEXT NOT NULL DEFAULT '')",
                      "CREATE INDEX sessions_by_server ON sessions (server_id)",
                      "CREATE TABLE seats ("
                      " name_key TEXT PRIMARY KEY,"
                      " server_id INTEGER NOT NULL REFERENCES servers (id) ON DELETE CASCADE,"
                      " room TEXT NOT NULL,"
                      " until_time {real} NOT NULL)",
                  },
                  error);
}

using Migration = std::function<bool(QSqlDatabase &, QStringList &, QString &)>;

const QList<Migration> &migrations()
{
    // Index i brings a database from version i to i + 1, and the list's length is the current
    // version, here 3. New steps go only at the end, since a database's recorded version counts
    // positions in this list.
    static const QList<Migration> list = {createAccounts, addNameKeys, addServers};
    return list;
}

bool hasTable(QSqlDatabase &db, const QString &name)
{
    // Table names are matched without regard to case.
    return db.tables(QSql::Tables).contains(name, Qt::CaseInsensitive);
}

// Servers starting together on one PostgreSQL upgrade it one at a time.
class UpgradeLock
{
  public:
    // Takes a session-level PostgreSQL advisory lock with a fixed key. A second server blocks here
    // until the first one's destructor unlocks, and the destructor runs on every return from
    // migrateSchema. On SQLite it does nothing.
    explicit UpgradeLock(QSqlDatabase &db) : m_db(db)
    {
        if (isPostgres(m_db))
            QSqlQuery(m_db).exec(QStringLiteral("SELECT pg_advisory_lock(70807080)"));
    }
    ~UpgradeLock()
    {
        if (isPostgres(m_db))
            QSqlQuery(m_db).exec(QStringLiteral("SELECT pg_advisory_unlock(70807080)"));
    }

  private:
    QSqlDatabase &m_db;
};

} // namespace

int currentSchemaVersion()
{
    return int(migrations().size());
}

int schemaVersion(QSqlDatabase &db, QString &error)
{
    QSqlQuery q(db);
    if (hasTable(db, QStringLiteral("schema_version"))) {
        if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version"))) {
            error = q.lastError().text();
            return -1;
        }
        // An empty schema_version table gives a NULL maximum and falls through to the accounts
        // check.
        if (q.next() && !q.value(0).isNull())
            return q.value(0).toInt();
    }
    // For example, a database with only the first accounts table and no recorded version reads as
    // 1.
    return hasTable(db, QStringLiteral("accounts")) ? 1 : 0; // before versions were kept
}

bool migrateSchema(QSqlDatabase &db, QStringList &reports, QString &error)
{
    UpgradeLock lock(db);
    // Created before the version is read, so it exists for the first marks. An older database then
    // reads 1 from the accounts check, and steps 2 and 3 run.
    if (!hasTable(db, QStringLiteral("schema_version")) &&
        !run(db, "CREATE TABLE schema_version (version INTEGER NOT NULL)", error))
        return false;
    int version = schemaVersion(db, error);
    if (version < 0)
        return false;
    if (version > currentSchemaVersion()) {
        error = QStringLiteral("the database has schema version %1, newer than this qor-server knows (%2); "
                               "run a newer qor-server")
                    .arg(version)
                    .arg(currentSchemaVersion());
        return false;
    }
    // Version 1, for example, runs migrations().at(1), which is addNameKeys, and records 2 in the
    // same transaction.
    for (; version < currentSchemaVersion(); ++version) {
        QStringList stepReports;
        if (!db.transaction()) {
            error = db.lastError().text();
            return false;
        }
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        mark.addBindValue(version + 1);
        // The mark runs only after the step has succeeded.
        const bool done = migrations().at(version)(db, stepReports, error) && mark.exec();
        if (!done || !db.commit()) {
            // An error from the step is kept; otherwise the failure came from the mark's insert
            // or, when both ran, from the commit.
            if (error.isEmpty())
                error = done ? db.lastError().text() : mark.lastError().text();
            db.rollback();
            error = QStringLiteral("upgrading the database to schema version %1 failed: %2")
                        .arg(version + 1)
                        .arg(error);
            return false;
        }
        // Findings are passed on only from steps that committed.
        reports += stepReports;
    }
    return true;
}

} // namespace qor::server
