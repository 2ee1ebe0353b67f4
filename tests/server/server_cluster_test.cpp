// Several game servers on one PostgreSQL database of the test's own: users
// find each other across servers, one session per account, bans everywhere,
// shared statistics, the hosts list sending players to the emptiest live
// server, and a dead server's users set free.
#include "server_fixture.h"
#include "server_process.h"
#include "support/postgres_instance.h"

#include "core/ServerCluster.h"
#include "protocol/LookupReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <csignal>

using namespace qor;
using namespace qor::testkit;

namespace
{

LookupReply whereis(ServerTestClient &asking, const QString &name)
{
    asking.sendName(ClientCode::Whereis, name);
    auto reply = asking.waitFor(ServerCode::WhereisReply);
    LookupReply out;
    EXPECT_TRUE(reply && ReadLookupReply(reinterpret_cast<const uint8_t *>(reply->payload.constData()),
                                         reply->payload.size(), out));
    return out;
}

TUserInfoRecord whois(ServerTestClient &asking, const QString &name)
{
    asking.sendName(ClientCode::Whois, name);
    auto reply = asking.waitFor(ServerCode::WhoisReply);
    EXPECT_TRUE(reply.has_value()) << qPrintable(asking.waitError(0));
    return reply ? reply->as<TUserInfoRecord>() : TUserInfoRecord{};
}

QString firstHostsLine(int webPort)
{
    QNetworkAccessManager net;
    QNetworkReply *reply =
        net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/qor/hostsa.txt").arg(webPort))));
    spinUntil([reply] { return reply->isFinished(); }, 10000);
    const QString text = QString::fromLatin1(reply->readAll());
    reply->deleteLater();
    return text.section(QStringLiteral("\r\n"), 0, 0);
}

// Two server cores in this thread, each with its own connections to one
// PostgreSQL database.
struct TwoServers {
    explicit TwoServers(const QString &url, int heartbeatMs = 100)
    {
        const auto shared = [url, heartbeatMs](ServerOptions &o) {
            o.databasePath = url;
            o.heartbeatMs = heartbeatMs;
        };
        a = std::make_unique<ServerFixture>(shared);
        b = std::make_unique<ServerFixture>(shared);
    }
    std::unique_ptr<ServerFixture> a, b;
};

#define QOR_NEED_POSTGRES(url)                                                                               \
    QString url, why_##url;                                                                                  \
    if (!freshPostgresDatabase(url, why_##url))                                                              \
    GTEST_SKIP() << qPrintable(why_##url)

} // namespace

TEST(ServerCluster, BansAndStatisticsReachEveryServer)
{
    QOR_NEED_POSTGRES(url);
    TwoServers servers(url);
    ASSERT_TRUE(servers.a->server->cluster() && servers.b->server->cluster());
    ServerTestClient &admin = servers.b->member(QStringLiteral("admin"), QStringLiteral("adminpw"));
    ServerTestClient &rowdy = servers.a->member(QStringLiteral("Rowdy"));
    ServerTestClient &guest = servers.a->user(QStringLiteral("Gäst"));
    ServerTestClient &winner = servers.a->member(QStringLiteral("Winner"));

    // A game end on A (one batch, as the round writes it) is what B shows.
    {
        AccountBatch batch(servers.a->accounts);
        servers.a->server->context().addStats(winner.userId(), 4, 1, 1, 1);
        ASSERT_TRUE(batch.commit());
    }
    const TUserInfoRecord shown = whois(admin, QStringLiteral("WINNER"));
    EXPECT_EQ(shown.Id, winner.userId());
    EXPECT_EQ(shown.Online, 1);
    EXPECT_EQ(shown.Tokens, 1);
    EXPECT_EQ(shown.Points, 4);

    // Bans from B end the sessions on A, member and guest alike.
    admin.sendName(ClientCode::Ban, QStringLiteral("rowdy"));
    EXPECT_EQ(rowdy.waitError(), QStringLiteral("You are banned from this server"));
    admin.sendName(ClientCode::Ban, QStringLiteral("GÄST"));
    EXPECT_EQ(guest.waitError(), QStringLiteral("You are banned from this server"));
    ServerTestClient &again = servers.a->connect();
    EXPECT_FALSE(again.logon(QStringLiteral("gäst")));
    EXPECT_EQ(again.lastError, QStringLiteral("You are banned from this server"));
    EXPECT_TRUE(winner.isConnected());

    // Lifted on B, the guest ban is gone on A too.
    admin.sendName(ClientCode::Unban, QStringLiteral("gäst"));
    EXPECT_TRUE(admin.waitChat(
        [](const ChatLine &l) { return l.text.contains(QStringLiteral("no longer banned")); }));
    EXPECT_TRUE(spinUntil([&] { return servers.a->connect().logon(QStringLiteral("Gäst")); }));
}

TEST(ServerCluster, ALogonOnAnotherServerIsToldWhereTheRoomSeatIs)
{
    QOR_NEED_POSTGRES(url);
    TwoServers servers(url);
    ServerTestClient &player = servers.a->member(QStringLiteral("Player"));
    ASSERT_TRUE(player.join(kOpenRoom));
    player.close(); // the line drops: the room keeps the seat on A
    ASSERT_TRUE(
        spinUntil([&] { return !servers.a->server->context().findOnline(QStringLiteral("player")); }));

    ServerTestClient &elsewhere = servers.b->member(QStringLiteral("player"));
    const auto text = elsewhere.waitFor(ServerCode::ServerText);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->countedText().startsWith(
        QStringLiteral("Your seat in the room Open Room is kept on the server 127.0.0.1:%1 for ")
            .arg(servers.a->server->port())))
        << qPrintable(text->countedText());

    // Back on A the seat is taken back, and B has nothing more to say.
    elsewhere.close();
    ServerTestClient &back = servers.a->member(QStringLiteral("PLAYER"));
    EXPECT_TRUE(back.noneWithin(ServerCode::ServerText, 100));
    ServerTestClient &later = servers.b->member(QStringLiteral("player"));
    EXPECT_TRUE(later.noneWithin(ServerCode::ServerText, 100));
}

TEST(ServerCluster, TheServersCarryOnAfterTheDatabaseRestarts)
{
    QOR_NEED_POSTGRES(url);
    // Heartbeats slower than the restart: neither server is taken for dead.
    TwoServers servers(url, 1000);
    ServerTestClient &ann = servers.a->member(QStringLiteral("Ann"));
    ServerTestClient &bob = servers.b->member(QStringLiteral("Bob"));
    QString error;
    ASSERT_TRUE(restartPostgres(error)) << qPrintable(error);

    // Both servers connect again at their next heartbeat, the listening
    // connection too: new logons work and the servers reach each other.
    EXPECT_TRUE(
        spinUntil([&] { return servers.a->connect().logon(QStringLiteral("Cy"), QStringLiteral("pw"), 1); }));
    EXPECT_TRUE(spinUntil([&] {
        bob.chat(2, 0, QStringLiteral("still there?"), QStringLiteral("ann"));
        return ann.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("still there?"); }, 200)
            .has_value();
    }));
}

TEST(ServerCluster, TwoServerProgramsShareUsersAndFreeThoseOfADeadServer)
{
    QOR_NEED_POSTGRES(url);
    qputenv("QOR_ADMIN_PASSWORD", "adminpw");
    const QStringList shared = {QStringLiteral("--database"), url, QStringLiteral("--heartbeat-ms"),
                                QStringLiteral("200")};
    RunningServer a, b;
    ASSERT_TRUE(a.start(shared)) << qPrintable(a.banner);
    ASSERT_TRUE(b.start(shared)) << qPrintable(b.banner);
    EXPECT_TRUE(a.waitForOutput(QStringLiteral("Sharing postgresql://postgres@"))) << qPrintable(a.banner);

    ServerTestClient ann, bob, annAgain;
    ASSERT_TRUE(ann.connectTo(quint16(a.gamePort)) && bob.connectTo(quint16(b.gamePort)));
    ASSERT_TRUE(ann.logon(QStringLiteral("Ann"), QStringLiteral("pw"), 1)) << qPrintable(ann.lastError);
    ASSERT_TRUE(ann.join(1));

    // The hosts list of either server names the one without players.
    const QString emptyOne = QStringLiteral("127.0.0.1:%1").arg(b.gamePort);
    EXPECT_TRUE(spinUntil([&] { return firstHostsLine(a.webPort) == emptyOne; }, 10000))
        << qPrintable(firstHostsLine(a.webPort));
    ASSERT_TRUE(bob.logon(QStringLiteral("Bob"), QStringLiteral("pw"), 1)) << qPrintable(bob.lastError);

    const LookupReply where = whereis(bob, QStringLiteral("ANN"));
    EXPECT_TRUE(where.Online);
    EXPECT_EQ(where.Name, QStringLiteral("Ann"));
    EXPECT_TRUE(where.Text.contains(QStringLiteral("127.0.0.1:%1").arg(a.gamePort)))
        << qPrintable(where.Text);

    bob.chat(2, 0, QStringLiteral("hello across"), QStringLiteral("ann"));
    const auto line =
        ann.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("hello across"); });
    ASSERT_TRUE(line);
    EXPECT_EQ(line->from, QStringLiteral("Bob"));
    EXPECT_EQ(line->kind, 2);
    EXPECT_TRUE(bob.waitChat([](const ChatLine &l) { return l.from == QStringLiteral("self"); }));

    // One session per account: a logon on B ends the one on A.
    ASSERT_TRUE(annAgain.connectTo(quint16(b.gamePort)));
    ASSERT_TRUE(annAgain.logon(QStringLiteral("ann"), QStringLiteral("pw"), 1))
        << qPrintable(annAgain.lastError);
    EXPECT_EQ(ann.waitError(), QStringLiteral("You have logged on from another place"));
    EXPECT_TRUE(ann.waitDisconnected());
    EXPECT_TRUE(annAgain.isConnected());

    // A server that dies without a word frees its users within the timeout.
    ServerTestClient cy;
    ASSERT_TRUE(cy.connectTo(quint16(a.gamePort)));
    ASSERT_TRUE(cy.logon(QStringLiteral("Cy"), QStringLiteral("pw"), 1)) << qPrintable(cy.lastError);
    EXPECT_TRUE(whereis(bob, QStringLiteral("cy")).Online);
    ::kill(pid_t(a.process.processId()), SIGKILL);
    a.process.waitForFinished(5000);
    // Asked about once a heartbeat, within the server's command rate.
    EXPECT_TRUE(spinUntil(
        [&] {
            spinUntil([] { return false; }, 200);
            return !whereis(bob, QStringLiteral("cy")).Online;
        },
        10000));
    EXPECT_EQ(firstHostsLine(b.webPort), emptyOne);
}
