// Chat over loopback: room and action lines, private messages with the echo
// to the sender, the ignore notice, broadcasts, whois and whereis.
#include "server_fixture.h"

using namespace qor;
using namespace qor::testkit;

TEST(ServerChat, RoomLinesReachTheRoomOnlyWithTheSendersTrueName)
{
    ServerFixture fx;
    ServerTestClient &a = fx.user(QStringLiteral("ann"));
    ServerTestClient &b = fx.user(QStringLiteral("ben"));
    ServerTestClient &outside = fx.user(QStringLiteral("olga"));
    ASSERT_TRUE(a.join(kOpenRoom));
    ASSERT_TRUE(b.join(kOpenRoom));
    // The record's sender name is the client's claim; the server uses the session's.
    OutFields f;
    f.arg8 = mkRoom;
    f.paramA = kOpenRoom;
    a.send(ClientCode::SendChat, f, chatPayload(QStringLiteral("admin"), {}, QStringLiteral("hello all")));
    for (ServerTestClient *c : {&a, &b}) {
        auto line = c->waitChat([](const ChatLine &l) { return l.text == QStringLiteral("hello all"); });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->kind, mkRoom);
        EXPECT_EQ(line->from, QStringLiteral("ann"));
        EXPECT_EQ(line->roomId, kOpenRoom);
    }
    b.chat(mkAction, kOpenRoom, QStringLiteral("waves"));
    auto action = a.waitChat([](const ChatLine &l) { return l.kind == mkAction; });
    ASSERT_TRUE(action);
    EXPECT_EQ(action->from, QStringLiteral("ben"));
    EXPECT_EQ(action->text, QStringLiteral("waves"));
    EXPECT_TRUE(outside.noneWithin(ServerCode::ChatMessage, 100, [](const ServerCommand &c) {
        return chatLine(c).kind == mkRoom || chatLine(c).kind == mkAction;
    }));
    // A line for a room the sender is not in is refused.
    outside.chat(mkRoom, kOpenRoom, QStringLiteral("sneaky"));
    EXPECT_EQ(outside.waitError(), QStringLiteral("You are not in that room"));
}

// A line break in a line would show the rest as a line of its own, in
// another user's name: controls reach the others as blanks, in every kind.
TEST(ServerChat, ControlCharactersCannotForgeASecondLine)
{
    ServerFixture fx;
    ServerTestClient &mallory = fx.user(QStringLiteral("mallory"));
    ServerTestClient &vic = fx.user(QStringLiteral("vic"));
    ASSERT_TRUE(mallory.join(kOpenRoom));
    ASSERT_TRUE(vic.join(kOpenRoom));
    const QString forged = QStringLiteral("hi\r\n<ann> I cheat\n*** Leave:\x1b\x7f\u0081 x");
    const QString shown = QStringLiteral("hi  <ann> I cheat *** Leave:    x");
    for (uint8_t kind : {uint8_t(mkRoom), uint8_t(mkAction), uint8_t(mkPrivate)}) {
        SCOPED_TRACE(int(kind));
        mallory.chat(kind, kOpenRoom, forged, kind == mkPrivate ? QStringLiteral("vic") : QString());
        auto line = vic.waitChat([&](const ChatLine &l) { return l.kind == kind; });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, shown);
    }
    // Nothing but controls is nothing to say.
    mallory.chat(mkRoom, kOpenRoom, QStringLiteral("\r\n\t"));
    EXPECT_TRUE(vic.noneWithin(ServerCode::ChatMessage, 100,
                               [](const ServerCommand &c) { return chatLine(c).kind == mkRoom; }));
}

// Lines from several talkers that arrive together leave the server in one
// write per member and turn: every member gets every line whole, each
// talker's in order, and all members in the same order.
TEST(ServerChat, LinesSentTogetherReachEveryMemberWholeAndInOneOrder)
{
    ServerFixture fx([](ServerOptions &o) {
        o.limits.commandsPerSecond = 10000;
        o.limits.commandBurst = 10000;
    });
    QList<ServerTestClient *> members;
    for (const char *name : {"ann", "ben", "cid", "dot", "eve"}) {
        members.append(&fx.user(QString::fromLatin1(name)));
        ASSERT_TRUE(members.back()->join(kOpenRoom));
    }
    const QList<ServerTestClient *> talkers = members.first(3);
    constexpr int kLines = 200;
    for (int i = 0; i < kLines; ++i)
        for (ServerTestClient *t : talkers)
            t->chat(mkRoom, kOpenRoom, QStringLiteral("%1 %2").arg(i).arg(QString(i % 50, QLatin1Char('x'))));
    auto roomLines = [](const ServerTestClient &c) {
        QStringList out;
        for (const ServerCommand &command : c.received)
            if (command.code() == ServerCode::ChatMessage && chatLine(command).kind == mkRoom)
                out.append(chatLine(command).from + u':' + chatLine(command).text);
        return out;
    };
    for (ServerTestClient *m : members)
        EXPECT_TRUE(spinUntil([&] { return roomLines(*m).size() >= kLines * talkers.size(); }))
            << qPrintable(m->name());
    const QStringList order = roomLines(*members.first());
    for (ServerTestClient *t : talkers) {
        int next = 0;
        for (const QString &line : order)
            if (line.startsWith(t->name() + u':')) {
                EXPECT_EQ(line,
                          QStringLiteral("%1:%2 %3").arg(t->name()).arg(next).arg(QString(next % 50, u'x')));
                ++next;
            }
        EXPECT_EQ(next, kLines) << qPrintable(t->name());
    }
    for (ServerTestClient *m : members)
        EXPECT_EQ(roomLines(*m), order) << qPrintable(m->name());
}

TEST(ServerChat, PrivateMessageIgnoreNoticeAndBroadcast)
{
    ServerFixture fx;
    ServerTestClient &a = fx.user(QStringLiteral("ann"));
    ServerTestClient &b = fx.user(QStringLiteral("ben"));
    a.chat(mkPrivate, 0, QStringLiteral("psst"), QStringLiteral("BEN"));
    auto got = b.waitChat([](const ChatLine &l) { return l.kind == mkPrivate; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->from, QStringLiteral("ann"));
    EXPECT_EQ(got->to, QStringLiteral("ben"));
    EXPECT_EQ(got->text, QStringLiteral("psst"));
    auto echo = a.waitChat([](const ChatLine &l) { return l.kind == mkPrivate; });
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->from, QStringLiteral("self"));
    EXPECT_EQ(echo->to, QStringLiteral("ben"));

    // Ben ignores Ann: his client answers with a notice, which reaches her.
    b.chat(mkNotice, 0, QStringLiteral("User ben choose to ignore you"), QStringLiteral("ann"));
    auto notice = a.waitChat([](const ChatLine &l) { return l.kind == mkNotice; });
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->from, QStringLiteral("ben"));
    EXPECT_EQ(notice->text, QStringLiteral("User ben choose to ignore you"));
    EXPECT_TRUE(b.noneWithin(ServerCode::ChatMessage, 50, [](const ServerCommand &c) {
        return chatLine(c).kind == mkNotice;
    })) << "a notice has no echo";

    a.chat(mkPrivate, 0, QStringLiteral("hello?"), QStringLiteral("nobody"));
    EXPECT_EQ(a.waitError(), QStringLiteral("User nobody is not online"));

    a.chat(mkBroadcast, -1, QStringLiteral("hear me"));
    EXPECT_EQ(a.waitError(), QStringLiteral("Only administrators may broadcast"));
    ServerTestClient &admin = fx.member(QStringLiteral("admin"), QStringLiteral("adminpw"));
    admin.chat(mkBroadcast, -1, QStringLiteral("maintenance at noon"));
    for (ServerTestClient *c : {&a, &b, &admin}) {
        auto line = c->waitChat([](const ChatLine &l) { return l.kind == mkBroadcast; });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, QStringLiteral("maintenance at noon"));
    }
}

TEST(ServerChat, WhoisGivesTheFullRecordAndWhereisTheRoom)
{
    ServerFixture fx;
    ServerTestClient &a = fx.member(QStringLiteral("ann"));
    ServerTestClient &b = fx.user(QStringLiteral("ben"));
    ASSERT_TRUE(b.join(kOpenRoom));

    a.sendName(ClientCode::Whois, QStringLiteral("Ben"));
    auto who = a.waitFor(ServerCode::WhoisReply);
    ASSERT_TRUE(who);
    ASSERT_EQ(who->payload.size(), 602);
    const auto record = who->as<TUserInfoRecord>();
    EXPECT_EQ(record.Name.Get(), QStringLiteral("ben"));
    EXPECT_EQ(record.AccountType, atGuest);
    EXPECT_EQ(record.Online, 1);
    EXPECT_EQ(record.RankName.Get(), QStringLiteral("Freeloader"));
    EXPECT_EQ(record.RankIndex, -1);
    EXPECT_GT(record.LastLogged, 40000.0) << "a first logon is shown, not the zero date";

    // An offline member comes from the database.
    fx.member(QStringLiteral("carl")).close();
    spinUntil([&] { return !fx.server->context().findOnline(QStringLiteral("carl")); });
    b.sendName(ClientCode::Whois, QStringLiteral("carl"));
    auto offline = b.waitFor(ServerCode::WhoisReply);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->as<TUserInfoRecord>().Online, 0);
    EXPECT_EQ(offline->as<TUserInfoRecord>().RankName.Get(), QStringLiteral("Newbie"));
    EXPECT_GT(offline->as<TUserInfoRecord>().LastLogged, 40000.0);
    b.sendName(ClientCode::Whois, QStringLiteral("nobody"));
    EXPECT_EQ(b.waitError(), QStringLiteral("User nobody not found"));

    a.sendName(ClientCode::Whereis, QStringLiteral("ben"));
    auto where = a.waitFor(ServerCode::WhereisReply);
    ASSERT_TRUE(where);
    TText<20> name{};
    std::memcpy(&name, where->payload.constData() + 5, 21);
    EXPECT_EQ(name.Get(), QStringLiteral("ben"));
    EXPECT_EQ(uint8_t(where->payload.at(0x1A)), 1);
    EXPECT_EQ(where->countedText(0x1C), QStringLiteral("Open Room"));
    a.sendName(ClientCode::Whereis, QStringLiteral("carl"));
    auto gone = a.waitFor(ServerCode::WhereisReply);
    ASSERT_TRUE(gone);
    EXPECT_EQ(uint8_t(gone->payload.at(0x1A)), 0);
}
