// Rights checked on the server: administrators kick, ban, unban, ask for
// addresses, boot everybody and stop the server; members kick-ban from their
// room; everybody else is refused.
#include "server_fixture.h"
#include "support/file_size_limit.h"

using namespace qor;
using namespace qor::testkit;

// Checks the rights the server enforces, over client connections made by ServerFixture. member()
// and user() log on named clients, send and sendName emit commands, and waitError, waitChat,
// waitFor and waitDisconnected wait for the server's answers. Refusals are matched by their exact
// error text. One test caps file size so that storing a ban fails, then checks that nothing is
// reported or stored. Another watches stopRequested to see the shutdown order: warning broadcast,
// stop request, error, disconnect.
TEST(ServerAdmin, MembersAndGuestsAreRefusedTheAdministratorCommands)
{
    ServerFixture fx;
    ServerTestClient &m = fx.member(QStringLiteral("mike"));
    fx.user(QStringLiteral("target"));
    // Kick, Ban and RequestIp each take a target name, and each is refused with the same text when
    // a member sends it.
    for (ClientCode code : {ClientCode::Kick, ClientCode::Ban, ClientCode::RequestIp}) {
        m.sendName(code, QStringLiteral("target"));
        EXPECT_EQ(m.waitError(), QStringLiteral("Only administrators may do that")) << int(code);
    }
    for (ClientCode code : {ClientCode::Uptime, ClientCode::BootAll}) {
        m.send(code);
        EXPECT_EQ(m.waitError(), QStringLiteral("Only administrators may do that")) << int(code);
    }
    // These are the same ServerControl fields the shutdown test sends; from a member they are
    // refused, and the target stays online.
    OutFields control;
    control.arg8 = 1;
    control.paramA = -1;
    control.paramC = 0;
    m.send(ClientCode::ServerControl, control, MakeTextPayload<128>(QStringLiteral("bye")));
    EXPECT_EQ(m.waitError(), QStringLiteral("Only administrators may do that"));
    EXPECT_TRUE(fx.server->context().findOnline(QStringLiteral("target"))) << "nobody was kicked";

    ServerTestClient &g = fx.user(QStringLiteral("guesty"));
    // A client logged on through user() cannot kick-ban from a room.
    g.sendName(ClientCode::KickBan, QStringLiteral("mike"));
    EXPECT_EQ(g.waitError(), QStringLiteral("Only members may do that"));
}

TEST(ServerAdmin, AdministratorKicksBansAndUnbans)
{
    ServerFixture fx;
    ServerTestClient &admin = fx.member(QStringLiteral("admin"), QStringLiteral("adminpw"));
    ServerTestClient &kicked = fx.user(QStringLiteral("rowdy"));
    ServerTestClient &banned = fx.member(QStringLiteral("spammer"));

    admin.sendName(ClientCode::RequestIp, QStringLiteral("rowdy"));
    auto ip = admin.waitFor(ServerCode::IpReply);
    ASSERT_TRUE(ip);
    // IpReply carries the address as counted text at payload offset 0x1C; the test clients connect
    // over loopback.
    EXPECT_EQ(ip->countedText(0x1C), QStringLiteral("127.0.0.1"));

    admin.sendName(ClientCode::Kick, QStringLiteral("rowdy"));
    // The kicked client gets its error before the connection closes, and the administrator gets a
    // chat line about it.
    EXPECT_EQ(kicked.waitError(), QStringLiteral("You were kicked from the server by admin"));
    EXPECT_TRUE(kicked.waitDisconnected());
    EXPECT_TRUE(admin.waitChat(
        [](const ChatLine &l) { return l.text == QStringLiteral("rowdy was kicked from the server"); }));

    admin.sendName(ClientCode::Ban, QStringLiteral("spammer"));
    EXPECT_EQ(banned.waitError(), QStringLiteral("You are banned from this server"));
    EXPECT_TRUE(banned.waitDisconnected());
    // The ban outlives the connection: a new logon under the banned name is refused with the ban
    // text.
    ServerTestClient &again = fx.connect();
    EXPECT_FALSE(again.logon(QStringLiteral("spammer"), QStringLiteral("secret"), 1));
    EXPECT_EQ(again.lastError, QStringLiteral("You are banned from this server"));

    // Kicking an administrator, here the sender itself, is refused.
    admin.sendName(ClientCode::Kick, QStringLiteral("admin"));
    EXPECT_EQ(admin.waitError(), QStringLiteral("Administrators cannot be kicked"));

    admin.sendName(ClientCode::Unban, QStringLiteral("spammer"));
    EXPECT_TRUE(admin.waitChat(
        [](const ChatLine &l) { return l.text.contains(QStringLiteral("no longer banned")); }));
    ServerTestClient &back = fx.connect();
    // After the unban, the same name and password log on again.
    EXPECT_TRUE(back.logon(QStringLiteral("spammer"), QStringLiteral("secret"), 1))
        << qPrintable(back.lastError);

    admin.send(ClientCode::Uptime);
    EXPECT_TRUE(admin.waitChat(
        [](const ChatLine &l) { return l.text.startsWith(QStringLiteral("Server uptime: 0 days")); }));
    admin.send(ClientCode::BootAll);
    // BootAll drops the other client but keeps the administrator who sent it.
    EXPECT_TRUE(back.waitDisconnected());
    EXPECT_TRUE(admin.isConnected());
}

// A ban the database does not take (a full disk) is not reported as done,
// and the member is still a member who may log on.
TEST(ServerAdmin, ABanThatCannotBeStoredSaysSo)
{
    ServerFixture fx;
    ServerTestClient &admin = fx.member(QStringLiteral("admin"), QStringLiteral("adminpw"));
    ServerTestClient &spammer = fx.member(QStringLiteral("spammer"));
    admin.drain();
    {
        // The file-size cap holds only inside this block, so the ban's database write fails and
        // the error names the user.
        FileSizeLimit limit(2048); // below any log page of the database
        admin.sendName(ClientCode::Ban, QStringLiteral("spammer"));
        EXPECT_EQ(admin.waitError(), QStringLiteral("The ban of spammer could not be stored; try again"));
    }
    // No chat line about a ban may arrive within the 100 ms wait, the account stays unbanned and
    // the member stays connected.
    EXPECT_FALSE(admin.waitChat([](const ChatLine &l) { return l.text.contains(QStringLiteral("banned")); },
                                100));
    EXPECT_FALSE(fx.accounts.findByName(QStringLiteral("spammer"))->banned);
    EXPECT_TRUE(spammer.isConnected());
}

TEST(ServerAdmin, MemberKickBansFromTheRoomUntilTheyLeave)
{
    ServerFixture fx;
    ServerTestClient &owner = fx.member(QStringLiteral("owner"));
    ServerTestClient &pest = fx.user(QStringLiteral("pest"));
    pest.drain();
    ASSERT_TRUE(owner.join(kOpenRoom));
    ASSERT_TRUE(pest.join(kOpenRoom));
    // KickBan takes the room id as its third argument; the kicked user gets an error, then a
    // UserJoinedRoom with ParamA 0.
    owner.sendName(ClientCode::KickBan, QStringLiteral("pest"), kOpenRoom);
    EXPECT_EQ(pest.waitError(), QStringLiteral("You were kicked from the room Open Room by owner"));
    EXPECT_TRUE(pest.waitFor(ServerCode::UserJoinedRoom,
                             [&](const ServerCommand &c) { return c.header.ParamA == 0; }));
    OutFields join;
    join.paramA = kOpenRoom;
    pest.send(ClientCode::JoinRoom, join);
    EXPECT_EQ(pest.waitError(), QStringLiteral("You are banned from the room Open Room"));
    // An unban sent with the room id by the owner lets the user join again.
    owner.sendName(ClientCode::Unban, QStringLiteral("pest"), kOpenRoom);
    EXPECT_TRUE(owner.waitChat(
        [](const ChatLine &l) { return l.text == QStringLiteral("pest may come back to the room"); }));
    EXPECT_TRUE(pest.join(kOpenRoom));

    pest.drain();
    owner.drain();
    // Second kick-ban: this time the owner leaving the room, seen as UserJoinedRoom with ParamA 0
    // and the owner's id, lifts the ban without an unban.
    owner.sendName(ClientCode::KickBan, QStringLiteral("pest"), kOpenRoom);
    ASSERT_TRUE(pest.waitFor(ServerCode::UserJoinedRoom,
                             [&](const ServerCommand &c) { return c.header.ParamA == 0; }));
    OutFields leave;
    leave.paramA = kOpenRoom;
    owner.send(ClientCode::LeaveRoom, leave);
    ASSERT_TRUE(owner.waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) {
        return c.header.ParamA == 0 && c.header.ParamB == owner.userId();
    }));
    EXPECT_TRUE(pest.join(kOpenRoom)) << "the ban ends when its owner leaves";
}

TEST(ServerAdmin, ShutdownWarnsEverybodyThenStops)
{
    ServerFixture fx;
    ServerTestClient &admin = fx.member(QStringLiteral("admin"), QStringLiteral("adminpw"));
    ServerTestClient &user = fx.user(QStringLiteral("player"));
    QList<int> stops;
    // Records each stop request and its mode, so the test can check that exactly one arrives.
    QObject::connect(fx.server.get(), &GameServer::stopRequested, [&stops](int mode) { stops.append(mode); });
    OutFields control;
    control.arg8 = 1;
    control.paramA = -1;
    control.paramC = 0;
    // With these fields the warning says 0 seconds and adds the text; then stopRequested fires
    // once with mode 1, and the user gets the shutdown error and is disconnected.
    admin.send(ClientCode::ServerControl, control, MakeTextPayload<128>(QStringLiteral("Back soon.")));
    auto warning = user.waitChat([](const ChatLine &l) { return l.kind == mkBroadcast; });
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text, QStringLiteral("The server will shut down in 0 seconds. Back soon."));
    EXPECT_TRUE(spinUntil([&] { return stops.size() == 1; }));
    EXPECT_EQ(stops.value(0), 1);
    EXPECT_EQ(user.waitError(), QStringLiteral("The server is shutting down"));
    EXPECT_TRUE(user.waitDisconnected());
}
