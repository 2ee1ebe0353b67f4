/*
 * Runs a private PostgreSQL server inside the temporary folder m_dir. start() picks installed
 * server programs, runs initdb and then pg_ctl with the socket placed in the data folder and TCP
 * listening switched off. When the process is root, the tools that touch the data folder run as
 * the postgres user through runuser. stop() and restart() use pg_ctl's immediate mode.
 * createDatabase() and url() reach the server through the socket directory.
 */
#include "support/postgres_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

namespace qor::testkit
{
namespace
{

constexpr int kPort = 5432; // only names the socket file inside our folder

// Directory names are tried in reverse name order, so "16" comes before "15"; the first with both
// initdb and pg_ctl wins.
QString serverBinaries()
{
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    const QStringList found =
        versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &v : found) {
        const QString bin = versions.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return {};
}

// Effective uid, so a setuid root process counts as root.
bool asRoot()
{
    return geteuid() == 0;
}

} // namespace

// Empty when a server can be started; otherwise the reason, which freshPostgresDatabase reports as
// a skip rather than a failure.
QString PostgresInstance::missingReason()
{
    if (serverBinaries().isEmpty())
        return QStringLiteral("PostgreSQL server programs (initdb, pg_ctl) are missing: install the "
                              "postgresql package (scripts/install-deps.sh does)");
    // PostgreSQL refuses to run its server as root, so root needs a postgres user to run it as.
    if (asRoot() && !getpwnam("postgres"))
        return QStringLiteral("running as root without a \"postgres\" user to start PostgreSQL as");
    return {};
}

PostgresInstance::~PostgresInstance()
{
    stop();
}

bool PostgresInstance::runTool(const QString &tool, const QStringList &args, bool asServerUser,
                               QString &error)
{
    QProcess p;
    // Merged channels put both stdout and stderr into the error text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_bin + QLatin1Char('/') + tool;
    // Runs the tool as postgres only when the process is root and the tool needs the server user.
    if (asServerUser && asRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                    args);
    else
        p.start(program, args);
    // Waits up to two minutes; a timeout, a crash or a non-zero exit all give an error carrying
    // the tool's output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool PostgresInstance::start(QString &error)
{
    m_bin = serverBinaries();
    if (m_bin.isEmpty() || !m_dir.isValid()) {
        error = missingReason();
        return false;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    if (asRoot()) {
        // The server user must reach its folders inside our private one.
        const passwd *pg = getpwnam("postgres");
        // Owner keeps full access; group and others may only pass through, which lets the postgres
        // user reach data without listing the folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ExeGroup | QFile::ExeOther);
        // data goes to the postgres user while the outer folder stays root's.
        if (!pg || chown(QFile::encodeName(data).constData(), pg->pw_uid, pg->pw_gid) != 0 ||
            chown(QFile::encodeName(m_dir.path()).constData(), 0, 0) != 0) {
            error = QStringLiteral("cannot hand the data folder to the postgres user");
            return false;
        }
    }
    // Trust authentication, with postgres as superuser, lets later tools connect without a
    // password.
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                 true, error))
        return false;
    // The socket lives in the data folder; fsync off: a test database.
    const QString serverOptions = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off "
                                                 "-c max_connections=300")
                                      .arg(data)
                                      .arg(kPort);
    // -w makes pg_ctl wait until the server accepts connections.
    if (!runTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-o"), serverOptions, QStringLiteral("-l"),
                  data + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("start")},
                 true, error))
        return false;
    // Set only after a successful start, so stop() does nothing for a server that never started.
    m_running = true;
    return true;
}

void PostgresInstance::stop()
{
    if (!m_running)
        return;
    // Cleared first, so a failing stop is not tried again; its error is ignored.
    m_running = false;
    QString error;
    runTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            true, error);
}

bool PostgresInstance::restart(QString &error)
{
    return runTool(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                    QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("restart")},
                   true, error);
}

// A directory given to -h makes createdb connect through the socket there; it runs as the current
// user, which trust authentication allows.
bool PostgresInstance::createDatabase(const QString &name, QString &error)
{
    return runTool(QStringLiteral("createdb"),
                   {QStringLiteral("-h"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-p"),
                    QString::number(kPort), QStringLiteral("-U"), QStringLiteral("postgres"), name},
                   false, error);
}

QString PostgresInstance::url(const QString &database) const
{
    return QStringLiteral("postgresql://postgres@localhost:%1/%2?host=%3")
        .arg(kPort)
        .arg(database, m_dir.filePath(QStringLiteral("data")));
}

} // namespace qor::testkit
