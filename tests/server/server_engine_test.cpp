// The server driven by the real client engine (TQorClient) over loopback:
// the engine's own requests and parsing against the server's answers.
#include "server_fixture.h"

#include "engine/QorClient.h"
#include "engine/QorMessage.h"
#include "support/profile_fakes.h"

#include <QCoreApplication>

using namespace qor;
using namespace qor::testkit;

namespace
{

// Logs the engine on with its own Logon (which pumps events through OnWork,
// so the server in this thread answers meanwhile).
bool engineLogon(TQorClient &client, const QString &name, const QString &password)
{
    client.Logon(name, password, atRegistered);
    return client.LoggedOn;
}

} // namespace

TEST(ServerWithEngine, RealEngineJoinsChatsAndPlaysARound)
{
    ServerFixture fx;
    TQorClient client;
    client.Timings.RequestPauseMs = 1;
    client.Timings.TickMs = 5;
    client.Timings.ReadWaitMs = 10;
    client.OnWork = [](QObject *, int, int64_t) { QCoreApplication::processEvents(); };
    QStringList log;
    client.OnRoomsList = [&](TQorClient *) { log << QStringLiteral("rooms"); };
    client.OnRoomEntered = [&](TQorClient *, int32_t room, double) {
        log << QStringLiteral("entered %1").arg(room);
    };
    client.OnGameState = [&](TQorClient *c, int32_t, double) {
        log << QStringLiteral("state %1").arg(c->GetCurrentRoom()->GameState());
    };
    client.OnCaptionAccepted = [&](TQorClient *, int32_t, int32_t, int32_t) {
        log << QStringLiteral("caption accepted");
    };
    client.OnCaptionsForVoting = [&](TQorClient *, int32_t, double) { log << QStringLiteral("voting"); };
    client.OnVote = [&](TQorClient *, int32_t, int32_t, uint8_t, bool accepted) {
        log << (accepted ? QStringLiteral("vote accepted") : QStringLiteral("vote rejected"));
    };
    client.OnCaptionsResults = [&](TQorClient *, int32_t, double) { log << QStringLiteral("results"); };
    client.OnWinner = [&](TQorClient *, int32_t, double) { log << QStringLiteral("winner"); };
    client.OnMessage = [&](TQorClient *, uint8_t kind, int32_t, const QString &from, const QString &text,
                           TQorMessage *) {
        log << QStringLiteral("message %1 %2: %3").arg(kind).arg(from, text);
    };
    QString whoisName;
    client.OnUserInfo = [&](TQorClient *, const TUserInfoRecord *record) { whoisName = record->Name.Get(); };

    client.Port = fx.server->port();
    client.Connect(QStringLiteral("127.0.0.1"));
    client.StartReader();
    ASSERT_TRUE(engineLogon(client, QStringLiteral("eve"), QStringLiteral("secret")));
    auto seen = [&](const QString &entry) { return spinUntil([&] { return log.contains(entry); }); };

    client.RequestRoomsList();
    ASSERT_TRUE(seen(QStringLiteral("rooms")));
    ASSERT_EQ(client.RoomCount(), 3);
    EXPECT_EQ(client.GetRoom(1)->Name(), QStringLiteral("Members Room"));
    client.RequestJoin(kOpenRoom);
    ASSERT_TRUE(seen(QStringLiteral("entered 1")));

    ServerTestClient &bob = fx.member(QStringLiteral("bob"));
    ServerTestClient &carol = fx.user(QStringLiteral("carol"));
    ASSERT_TRUE(bob.join(kOpenRoom));
    ASSERT_TRUE(carol.join(kOpenRoom));
    EXPECT_TRUE(seen(QStringLiteral("message 0 server: Joins: carol")));
    ASSERT_TRUE(seen(QStringLiteral("state 1")));

    client.SendChat(mkRoom, QStringLiteral("hello from the engine"), {}, kOpenRoom);
    EXPECT_TRUE(bob.waitChat([](const ChatLine &l) {
        return l.from == QStringLiteral("eve") && l.text == QStringLiteral("hello from the engine");
    }));
    EXPECT_TRUE(seen(QStringLiteral("message 1 eve: hello from the engine")));
    bob.chat(mkPrivate, 0, QStringLiteral("psst, eve"), QStringLiteral("eve"));
    EXPECT_TRUE(seen(QStringLiteral("message 2 bob: psst, eve")));
    client.Whois(QStringLiteral("bob"));
    EXPECT_TRUE(spinUntil([&] { return whoisName == QStringLiteral("bob"); }));

    fx.game(kOpenRoom).advance();
    ASSERT_TRUE(seen(QStringLiteral("state 2")));
    EXPECT_TRUE(client.GetCurrentRoom()->PictureUrl().startsWith(fx.web->base()));
    const int32_t gameId = client.GetCurrentRoom()->GameId();
    client.SendCaption(QStringLiteral("the engine's caption"), 2000);
    ASSERT_TRUE(seen(QStringLiteral("caption accepted")));
    for (ServerTestClient *c : {&bob, &carol}) {
        OutFields f;
        f.paramA = kOpenRoom;
        f.paramB = c->userId();
        f.paramC = gameId;
        c->send(ClientCode::SendCaption, f,
                captionPayload(gameId, c->userId(), c->name(), c->name() + QStringLiteral("'s caption")));
        ASSERT_TRUE(c->waitFor(ServerCode::CaptionAccepted));
    }

    fx.game(kOpenRoom).advance();
    ASSERT_TRUE(seen(QStringLiteral("voting")));
    TQorClientRoom *room = client.GetCurrentRoom();
    ASSERT_EQ(room->CaptionCount(), 3);
    int own = -1, bobs = -1;
    for (int i = 0; i < room->CaptionCount(); ++i) {
        if (room->GetCaption(i)->Author == QStringLiteral("eve"))
            own = i;
        if (room->GetCaption(i)->Text == QStringLiteral("bob's caption"))
            bobs = i;
    }
    // Only the own caption names its author while voting.
    for (int i = 0; i < room->CaptionCount(); ++i) {
        if (i != own) {
            EXPECT_TRUE(room->GetCaption(i)->Author.startsWith(u'<'))
                << qPrintable(room->GetCaption(i)->Author);
        }
    }
    ASSERT_GE(own, 0);
    ASSERT_GE(bobs, 0);
    client.SendVote(uint8_t(own));
    ASSERT_TRUE(seen(QStringLiteral("vote rejected")));
    client.SendVote(uint8_t(bobs));
    ASSERT_TRUE(seen(QStringLiteral("vote accepted")));
    EXPECT_TRUE(client.GetCurrentRoom()->IsVotedCaption(*client.GetCurrentRoom()->GetCaption(bobs)));
    for (ServerTestClient *c : {&bob, &carol}) {
        auto list = c->waitFor(ServerCode::CaptionsForVoting);
        ASSERT_TRUE(list);
        OutFields f;
        f.arg8 = uint8_t(own);
        f.paramA = kOpenRoom;
        f.paramC = gameId;
        c->send(ClientCode::SendVote, f);
        ASSERT_TRUE(c->waitFor(ServerCode::VoteAccepted));
    }

    fx.game(kOpenRoom).advance();
    ASSERT_TRUE(seen(QStringLiteral("results")));
    EXPECT_EQ(client.GetCurrentRoom()->CaptionVotes(own), 2);
    EXPECT_EQ(client.GetCurrentRoom()->GetCaption(bobs)->Author, QStringLiteral("bob"))
        << "results name them";
    fx.game(kOpenRoom).advance();
    ASSERT_TRUE(seen(QStringLiteral("winner")));
    EXPECT_EQ(client.GetCurrentRoom()->WinnerName(), QStringLiteral("eve"));
    EXPECT_EQ(client.GetCurrentRoom()->WinningCaption, QStringLiteral("the engine's caption"));
    EXPECT_EQ(client.GetCurrentRoom()->Winner.WinnerVoted, 1);
    EXPECT_EQ(fx.game(kOpenRoom).gameScore(client.UserInfo.GetId()), 2);
    client.Disconnect();
}

TEST(ServerWithEngine, RealEngineFindsTheServerChangesTheProfileAndUploadsAPhoto)
{
    ServerFixture fx;
    QTemporaryDir store;
    std::unique_ptr<TUserProfile> profile = qor::testing::makeTestProfile(store.path());
    TQorClient client;
    client.Profile = profile.get();
    client.Timings.RequestPauseMs = 1;
    client.Timings.TickMs = 5;
    client.Timings.ReadWaitMs = 10;
    client.OnWork = [](QObject *, int, int64_t) { QCoreApplication::processEvents(); };
    client.WebHost = fx.web->base();
    int ownInfo = 0;
    QStringList errors;
    client.OnOwnUserInfo = [&](TQorClient *) { ++ownInfo; };
    client.OnMessage = [&](TQorClient *, uint8_t kind, int32_t, const QString &, const QString &text,
                           TQorMessage *) {
        if (kind == mkError)
            errors << text;
    };
    // The game server comes from the web side's hosts list.
    ASSERT_TRUE(client.ResolveServer());
    EXPECT_EQ(client.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.Port, fx.server->port());
    EXPECT_DOUBLE_EQ(client.ClientVersion, 1.2);
    client.Connect();
    client.StartReader();
    ASSERT_TRUE(engineLogon(client, QStringLiteral("ivy"), QStringLiteral("oldpw")));

    TProfileRecord record{};
    record.Id = client.UserInfo.GetId();
    record.Name.Set(QStringLiteral("ivy"));
    record.FullName.Set(QStringLiteral("Ivy Engine"));
    record.Password.Set(QStringLiteral("wrong"));
    client.SubmitUserInfo(record);
    ASSERT_TRUE(spinUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.first(), QStringLiteral("Wrong password; the profile was not changed"));
    record.Password.Set(QStringLiteral("oldpw"));
    record.NewPassword.Set(QStringLiteral("newpw"));
    client.SubmitUserInfo(record);
    ASSERT_TRUE(spinUntil([&] { return ownInfo == 1; }));
    EXPECT_EQ(fx.accounts.findByName(QStringLiteral("ivy"))->fullName, QStringLiteral("Ivy Engine"));

    // The upload blocks the calling thread; the server shares it here and
    // answers through the engine's work events.
    QImage photo(400, 100, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    EXPECT_EQ(client.UploadPhoto(photo, QStringLiteral("newpw")), QStringLiteral("OK"));
    const Account ivy = *fx.accounts.findByName(QStringLiteral("ivy"));
    EXPECT_EQ(ivy.photo, fx.web->base() + QStringLiteral("/qor/photos/%1.jpg").arg(ivy.id));
    EXPECT_EQ(QImage(QDir(fx.options.photosFolder).filePath(QStringLiteral("%1.jpg").arg(ivy.id))).size(),
              QSize(200, 50));
    client.Disconnect();
}

TEST(ServerWithEngine, RealEngineRejoinsItsRoomAfterTheLineDrops)
{
    ServerFixture fx;
    auto makeClient = [&fx](TQorClient &client) {
        client.Timings.RequestPauseMs = 1;
        client.Timings.TickMs = 5;
        client.Timings.ReadWaitMs = 10;
        client.OnWork = [](QObject *, int, int64_t) { QCoreApplication::processEvents(); };
        client.Port = fx.server->port();
        client.Connect(QStringLiteral("127.0.0.1"));
        client.StartReader();
    };
    ServerTestClient &bob = fx.member(QStringLiteral("bob"));
    ASSERT_TRUE(bob.join(kOpenRoom));
    int32_t gameId = 0;
    {
        TQorClient first;
        makeClient(first);
        ASSERT_TRUE(engineLogon(first, QStringLiteral("rita"), QStringLiteral("pw")));
        first.RequestRoomsList();
        ASSERT_TRUE(spinUntil([&] { return first.RoomCount() == 3; }));
        first.RequestJoin(kOpenRoom);
        ASSERT_TRUE(spinUntil([&] { return first.CurrentRoomId() == kOpenRoom; }));
        fx.game(kOpenRoom).advance();
        ASSERT_TRUE(spinUntil([&] { return first.GetCurrentRoom()->GameState() == gsPicture; }));
        gameId = first.GetCurrentRoom()->GameId();
        bool accepted = false;
        first.OnCaptionAccepted = [&](TQorClient *, int32_t, int32_t, int32_t) { accepted = true; };
        first.SendCaption(QStringLiteral("before the drop"), 900);
        ASSERT_TRUE(spinUntil([&] { return accepted; }));
        // The engine goes away without logging out: the line dropped.
    }
    ASSERT_TRUE(bob.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: rita"); }));

    TQorClient again;
    makeClient(again);
    ASSERT_TRUE(engineLogon(again, QStringLiteral("rita"), QStringLiteral("pw")));
    again.RequestRoomsList(); // what the main window does after logon
    ASSERT_TRUE(spinUntil(
        [&] { return again.CurrentRoomId() == kOpenRoom && again.GetCurrentRoom()->GameId() == gameId; }));
    // The rooms list's copy of the game record comes first, then the own one.
    EXPECT_TRUE(spinUntil([&] { return again.GetCurrentRoom()->OwnCaptionSent(); }));
    EXPECT_EQ(again.GetCurrentRoom()->GameState(), gsPicture);
    again.Disconnect();
}
