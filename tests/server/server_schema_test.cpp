// The accounts schema on both back ends: a new database starts at the current
// version, an old SQLite file is upgraded (name keys, with clashes reported
// and not merged), a database newer than the server is refused, and a batch
// of writes lands whole or not at all.
#include "core/AccountStore.h"
#include "core/SchemaMigrations.h"
#include "support/postgres_instance.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor::server;
using namespace qor::testkit;

namespace
{

// Runs statements on a connection of the test's own, closed afterwards.
void runSql(const QString &location, const QStringList &statements)
{
    // This fixed name keeps the test's connection apart from the one the store opens.
    const QString name = QStringLiteral("schema-test-raw");
    {
        QSqlDatabase db;
        if (location.startsWith(QLatin1String("postgresql://"))) {
            // The store itself knows how to reach it: borrow its settings.
            AccountStore store;
            QString error;
            ASSERT_TRUE(store.open(location, error)) << qPrintable(error);
            // The store is opened only so its connection settings can be copied under the test's
            // name. It is closed when this block ends, before the copy opens.
            db = QSqlDatabase::cloneDatabase(store.connectionName(), name);
        } else {
            // For SQLite the location is a file path, and opening it creates the file if it is
            // missing; the upgrade test relies on this to write an old schema.
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(location);
        }
        ASSERT_TRUE(db.open()) << qPrintable(db.lastError().text());
        QSqlQuery q(db);
        for (const QString &s : statements)
            ASSERT_TRUE(q.exec(s)) << qPrintable(s) << ": " << qPrintable(q.lastError().text());
        db.close();
    }
    // The inner block has already destroyed every QSqlDatabase handle, as Qt's removeDatabase
    // expects no handle to the connection to be alive.
    QSqlDatabase::removeDatabase(name);
}

class Schema : public ::testing::TestWithParam<bool> // true: PostgreSQL
{
  protected:
    void SetUp() override
    {
        // SQLite runs use a file in the temporary directory, which is removed together with the
        // fixture.
        if (!GetParam()) {
            location = dir.filePath(QStringLiteral("accounts.db"));
            return;
        }
        QString reason;
        // PostgreSQL runs need a fresh database; when none can be had, the test is skipped with
        // the reason.
        if (!freshPostgresDatabase(location, reason))
            GTEST_SKIP() << qPrintable(reason);
    }
    bool postgres() const { return GetParam(); }

    QTemporaryDir dir;
    QString location;
};

} // namespace

TEST_P(Schema, ANewDatabaseIsCurrentAndANewerOneIsRefused)
{
    QString error;
    {
        AccountStore store;
        ASSERT_TRUE(store.open(location, error)) << qPrintable(error);
        // A new database has nothing to upgrade or report, and shared() is true only on
        // PostgreSQL.
        EXPECT_TRUE(store.reports().isEmpty());
        EXPECT_EQ(store.shared(), postgres());
        QSqlDatabase db = QSqlDatabase::database(store.connectionName());
        EXPECT_EQ(schemaVersion(db, error), currentSchemaVersion());
        ASSERT_TRUE(store.create(QStringLiteral("Ann"), "hash", 1, 0, 0));
    }
    {
        // Each store is closed at the end of its block before the next store opens the same
        // location.
        AccountStore again; // a second start changes nothing
        ASSERT_TRUE(again.open(location, error)) << qPrintable(error);
        // The lookup with "ANN" finds "Ann", showing that name lookup ignores case.
        EXPECT_TRUE(again.findByName(QStringLiteral("ANN")));
    }
    // A version row one above the current one makes the database look newer than the server.
    runSql(
        location,
        {QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(currentSchemaVersion() + 1)});
    AccountStore older;
    EXPECT_FALSE(older.open(location, error));
    EXPECT_TRUE(error.contains(QStringLiteral("newer than this qor-server knows"))) << qPrintable(error);
}

TEST_P(Schema, AGameEndLandsWholeOrNotAtAll)
{
    QString error;
    AccountStore store;
    ASSERT_TRUE(store.open(location, error)) << qPrintable(error);
    const auto winner = store.create(QStringLiteral("winner"), "hash", 1, 0, 0);
    const auto broken = store.create(QStringLiteral("broken"), "hash", 1, 0, 0);
    ASSERT_TRUE(winner && broken);
    {
        AccountBatch batch(store);
        EXPECT_TRUE(store.addStats(winner->id, 3, 1, 0, 1));
        EXPECT_TRUE(store.addStats(broken->id, 1, 0, 1, 0));
        // The commit applies both stat changes together.
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(store.findByName(QStringLiteral("winner"))->points, 3);

    // The second player's row now refuses every change.
    if (postgres())
        runSql(location, {QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                                         "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"),
                          QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON accounts FOR EACH ROW "
                                         "WHEN (OLD.name = 'broken') EXECUTE FUNCTION refuse()")});
    else
        runSql(location,
               {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON accounts "
                               "WHEN OLD.name = 'broken' BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    {
        // With the trigger in place, the winner's update succeeds inside the batch, the broken
        // row's update fails, and the commit then fails.
        AccountBatch batch(store);
        EXPECT_TRUE(store.addStats(winner->id, 5, 1, 0, 1));
        EXPECT_FALSE(store.addStats(broken->id, 1, 0, 1, 0));
        EXPECT_FALSE(batch.commit());
    }
    const auto after = store.findByName(QStringLiteral("winner"));
    ASSERT_TRUE(after);
    // The winner still has the first batch's 3 points and 1 token, so its change in the failed
    // batch was undone with the rest.
    EXPECT_EQ(after->points, 3);
    EXPECT_EQ(after->tokens, 1);
}

// Runs every Schema test on both back ends and names the runs SQLite and PostgreSQL in the output.
INSTANTIATE_TEST_SUITE_P(Backends, Schema, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "PostgreSQL" : "SQLite";
                         });

TEST(SchemaUpgrade, AnOldSqliteFileGetsNameKeysAndClashesAreReportedNotMerged)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.db"));
    // The accounts table as the first releases wrote it, without versions.
    runSql(file,
           {QStringLiteral("CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                           " account_type INTEGER NOT NULL DEFAULT 1, password_hash BLOB NOT NULL,"
                           " full_name TEXT NOT NULL DEFAULT '', contact_info TEXT NOT NULL DEFAULT '',"
                           " about TEXT NOT NULL DEFAULT '', photo TEXT NOT NULL DEFAULT '',"
                           " tokens INTEGER NOT NULL DEFAULT 0, points INTEGER NOT NULL DEFAULT 0,"
                           " counter INTEGER NOT NULL DEFAULT 0, captions_sent INTEGER NOT NULL DEFAULT 0,"
                           " captions_won INTEGER NOT NULL DEFAULT 0, registered REAL NOT NULL DEFAULT 0,"
                           " last_logged REAL NOT NULL DEFAULT 0, time_zone_bias INTEGER NOT NULL DEFAULT 0,"
                           " banned INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("INSERT INTO accounts (name, password_hash, tokens) VALUES "
                           "('Éve', 'h1', 7), ('Bob', 'h2', 0), ('éve', 'h3', 2)")});
    // SQLite's NOCASE folds only ASCII letters, so the old UNIQUE column accepted both 'Éve' and
    // 'éve'; the upgrade's name keys find the two clashing.
    QString error;
    {
        AccountStore store;
        ASSERT_TRUE(store.open(file, error)) << qPrintable(error);
        // The single report names both clashing rows with their ids, and neither row is merged
        // into the other.
        ASSERT_EQ(store.reports().size(), 1);
        const QString report = store.reports().first();
        EXPECT_TRUE(report.contains(QStringLiteral("\"Éve\" (id 1)")) &&
                    report.contains(QStringLiteral("\"éve\" (id 3)")))
            << qPrintable(report);

        // Both accounts are kept as they were; the name reaches the older one.
        for (const char16_t *asked : {u"éve", u"ÉVE", u"Éve"}) {
            // Every spelling reaches id 1 with its 7 tokens, which means the name goes to the
            // older account.
            const auto found = store.findByName(QString::fromUtf16(asked));
            ASSERT_TRUE(found);
            EXPECT_EQ(found->id, 1);
            EXPECT_EQ(found->tokens, 7);
        }
        // Id 3 keeps its own name and its 2 tokens.
        EXPECT_EQ(store.findById(3)->name, QStringLiteral("éve"));
        EXPECT_EQ(store.findById(3)->tokens, 2);
        EXPECT_EQ(store.findByName(QStringLiteral("BOB"))->id, 2);
        // A new account under another case of the clashing name is refused.
        EXPECT_FALSE(store.create(QStringLiteral("ÉVE"), "h4", 1, 0, 0));
        QSqlDatabase db = QSqlDatabase::database(store.connectionName());
        EXPECT_EQ(schemaVersion(db, error), currentSchemaVersion());
    }
    AccountStore again; // the clash is said again at every start until mended
    ASSERT_TRUE(again.open(file, error)) << qPrintable(error);
    // There is again exactly one report, and it now says that the newer spelling cannot log on.
    ASSERT_EQ(again.reports().size(), 1);
    EXPECT_TRUE(again.reports().first().contains(QStringLiteral("\"éve\" cannot log on")))
        << qPrintable(again.reports().first());
}
