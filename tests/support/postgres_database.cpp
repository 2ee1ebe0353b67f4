// The test programs' PostgreSQL: one per program, started on first use and
// stopped by gtest after the last test.
#include "support/postgres_instance.h"

#include <gtest/gtest.h>
#include <memory>

namespace qor::testkit
{
namespace
{

// Holds the program's one server, created on first request rather than at program start.
class PostgresEnvironment : public ::testing::Environment
{
  public:
    PostgresInstance *instance(QString &error)
    {
        // A failed start is remembered in m_error, so later calls return that error without
        // starting again.
        if (!m_instance && m_error.isEmpty()) {
            m_instance = std::make_unique<PostgresInstance>();
            if (!m_instance->start(m_error))
                m_instance.reset();
        }
        error = m_error;
        return m_instance.get();
    }
    // gtest runs TearDown after the last test; the reset stops the server.
    void TearDown() override { m_instance.reset(); }

  private:
    std::unique_ptr<PostgresInstance> m_instance;
    QString m_error;
};

// Registered during static initialization; gtest takes ownership of the object.
PostgresEnvironment *g_environment =
    static_cast<PostgresEnvironment *>(::testing::AddGlobalTestEnvironment(new PostgresEnvironment));
int g_databases = 0;

} // namespace

// Each call creates a new database: qor_test_1, then qor_test_2 and so on. A non-empty
// missingReason returns false without a test failure, while any other failure adds one.
bool freshPostgresDatabase(QString &url, QString &reason)
{
    reason = PostgresInstance::missingReason();
    if (!reason.isEmpty())
        return false;
    PostgresInstance *pg = g_environment->instance(reason);
    const QString name = QStringLiteral("qor_test_%1").arg(++g_databases);
    if (!pg || !pg->createDatabase(name, reason)) {
        ADD_FAILURE() << "PostgreSQL: " << qPrintable(reason);
        return false;
    }
    url = pg->url(name);
    return true;
}

bool restartPostgres(QString &error)
{
    PostgresInstance *pg = g_environment->instance(error);
    return pg && pg->restart(error);
}

} // namespace qor::testkit
