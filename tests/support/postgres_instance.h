// A PostgreSQL server of the test's own: initdb and pg_ctl into a temporary
// folder, reached only through a Unix socket in that folder (no TCP port to
// pick), stopped when the object goes. initdb refuses root, so as root the
// server runs as the "postgres" user through runuser.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qor::testkit
{

class PostgresInstance
{
  public:
    PostgresInstance() = default;
    ~PostgresInstance();
    PostgresInstance(const PostgresInstance &) = delete;
    PostgresInstance &operator=(const PostgresInstance &) = delete;

    // Why no server can run here (the server programs are missing), or empty.
    static QString missingReason();

    bool start(QString &error);
    void stop();
    // Stops at once (as a crash would) and starts again on the same data.
    bool restart(QString &error);
    // A new empty database and its address for qor-server's --database.
    bool createDatabase(const QString &name, QString &error);
    QString url(const QString &database) const;

  private:
    bool runTool(const QString &tool, const QStringList &args, bool asServerUser, QString &error);

    QTemporaryDir m_dir;
    QString m_bin;
    bool m_running = false;
};

} // namespace qor::testkit

namespace qor::testkit
{

// A fresh database on the test program's own PostgreSQL (started on first
// use, stopped after the last test). False with the reason when this machine
// cannot run one; a failure to start is also a test failure.
bool freshPostgresDatabase(QString &url, QString &reason);
bool restartPostgres(QString &error);

} // namespace qor::testkit
