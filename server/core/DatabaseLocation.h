// Where the accounts live: a file name means SQLite (the single-machine
// default), a "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB" address means a
// PostgreSQL database that several game servers share.
#pragma once

#include <QString>

namespace qor::server
{

struct DatabaseLocation {
    bool shared = false; // PostgreSQL
    QString file;        // SQLite
    QString host;
    int port = 5432;
    QString user;
    QString password; // prefer PGPASSWORD or ~/.pgpass; never printed
    QString database;
    QString options; // libpq connect options from "?key=value&..."

    // The place without the password, for messages and logs.
    QString shown() const;
};

// False with a message when a postgresql address is malformed.
bool parseDatabaseLocation(const QString &text, DatabaseLocation &out, QString &error);

} // namespace qor::server
