// The --database value: a file name keeps SQLite, a postgresql:// address is
// taken apart for the driver, its password never shown, and options that
// could slip another connect keyword into the driver's string are refused.
#include "core/DatabaseLocation.h"

#include <gtest/gtest.h>

using namespace qor::server;

TEST(DatabaseLocation, FileNamesAndAddressesAreToldApart)
{
    DatabaseLocation where;
    QString error;
    ASSERT_TRUE(parseDatabaseLocation(QStringLiteral("data/qor-server.db"), where, error));
    EXPECT_FALSE(where.shared);
    EXPECT_EQ(where.file, QStringLiteral("data/qor-server.db"));

    ASSERT_TRUE(
        parseDatabaseLocation(QStringLiteral("postgresql://qor:s3cret@db.example:6543/games"), where, error))
        << qPrintable(error);
    EXPECT_TRUE(where.shared);
    EXPECT_EQ(where.host, QStringLiteral("db.example"));
    EXPECT_EQ(where.port, 6543);
    EXPECT_EQ(where.user, QStringLiteral("qor"));
    EXPECT_EQ(where.password, QStringLiteral("s3cret"));
    EXPECT_EQ(where.database, QStringLiteral("games"));
    EXPECT_EQ(where.shown(), QStringLiteral("postgresql://qor@db.example:6543/games"));

    ASSERT_TRUE(parseDatabaseLocation(
        QStringLiteral("postgres://qor@/games?host=/run/postgresql&sslmode=disable"), where, error))
        << qPrintable(error);
    EXPECT_EQ(where.port, 5432);
    EXPECT_EQ(where.options, QStringLiteral("host=/run/postgresql;sslmode=disable"));
}

TEST(DatabaseLocation, MalformedAddressesAreRefused)
{
    for (const char *bad : {"postgresql://qor@host/", "postgresql://qor@host/a/b",
                            "postgresql://qor@host/db?sslmode=disable%20password%3Dx",
                            "postgresql://qor@host/db?sslmode=a'b", "postgresql://qor@host/db?x%3Dy=1", ""}) {
        DatabaseLocation where;
        QString error;
        EXPECT_FALSE(parseDatabaseLocation(QString::fromLatin1(bad), where, error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}
