// The database schema and its upgrades, one list for SQLite and PostgreSQL.
// A "schema_version" table records how far a database is; a newer server
// brings an older database up step by step (each step in one transaction),
// an older server refuses a newer database instead of misreading it.
#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace qor::server
{

// The version this build writes and understands.
int currentSchemaVersion();

// The version a database is at (0 for an empty one), or -1 with a message.
int schemaVersion(QSqlDatabase &db, QString &error);

// Brings the database to the current version. Findings that need the
// operator (such as two accounts whose names fold to one) go to `reports`;
// they do not stop the upgrade.
bool migrateSchema(QSqlDatabase &db, QStringList &reports, QString &error);

} // namespace qor::server
