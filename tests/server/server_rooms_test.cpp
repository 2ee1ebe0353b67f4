// Logon, the lobby and rooms over loopback: logon reply contents, refusals,
// members-only rooms, full rooms, join and leave notices, users list, away.
#include "server_fixture.h"

#include "protocol/LogonPayload.h"

using namespace qor;
using namespace qor::testkit;

namespace
{

// Reads a users-list payload: a count at byte 4, then 49-byte entries from byte 8. The loop stops
// at the count or before an entry that would run past the payload, so a short payload gives fewer
// entries instead of a read beyond it. For example, a count of 3 in a 106-byte payload yields two
// entries, since a third would end at 8 + 3 × 49 = 155.
QList<TUserListEntry> usersOf(const ServerCommand &c)
{
    QList<TUserListEntry> out;
    int32_t count = 0;
    std::memcpy(&count, c.payload.constData() + 4, 4);
    for (int i = 0; i < count && 8 + (i + 1) * 49 <= c.payload.size(); ++i) {
        TUserListEntry e{};
        std::memcpy(&e, c.payload.constData() + 8 + i * 49, 49);
        out.append(e);
    }
    return out;
}

} // namespace

TEST(ServerLogon, ReplyCarriesTheOwnRecordBiasAndStaffMessageThenTheLobby)
{
    ServerFixture fx;
    ServerTestClient &c = fx.connect();
    // Type 1 with a password: the refusals below show that this type needs a password for a new
    // name.
    const TLogonRecord logon = MakeLogonRecord(1, QStringLiteral("Zed"), QStringLiteral("pw"));
    c.send(ClientCode::Logon, {}, QByteArray(reinterpret_cast<const char *>(&logon), sizeof logon));
    auto reply = c.waitFor(ServerCode::LogonReply);
    ASSERT_TRUE(reply);
    // The size fits a 427-byte record followed by one byte and the 16 characters of "Welcome,
    // testers", which countedText reads from offset 427.
    ASSERT_EQ(reply->payload.size(), 427 + 1 + 16);
    const auto brief = reply->as<TUserInfoBrief>();
    EXPECT_EQ(brief.Name.Get(), QStringLiteral("Zed"));
    EXPECT_EQ(brief.AccountType, 1);
    EXPECT_EQ(brief.RankName.Get(), QStringLiteral("Newbie"));
    EXPECT_EQ(reply->countedText(427), QStringLiteral("Welcome, testers"));
    // A join notice for room 0 carrying the user's own id as ParamB shows that the logon also
    // placed the user in the lobby.
    EXPECT_TRUE(c.waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &x) {
        return x.header.ParamA == 0 && x.header.ParamB == brief.Id;
    })) << "a logged-on user starts in the lobby";
}

TEST(ServerLogon, Refusals)
{
    ServerFixture fx;
    fx.member(QStringLiteral("alice"), QStringLiteral("right"));
    struct Case {
        QString name, password;
        uint8_t type;
        QString error;
    } cases[] = {
        {QStringLiteral("alice"), QStringLiteral("wrong"), 1, QStringLiteral("Wrong password")},
        {QStringLiteral("ALICE"), {}, 2, QStringLiteral("The name ALICE is taken; choose another one")},
        {QStringLiteral("server"), {}, 2, QStringLiteral("The name server is reserved")},
        {QStringLiteral("   "), {}, 2, QStringLiteral("A user name is needed")},
        {QStringLiteral("a,b"), {}, 2, QStringLiteral("The user name has characters that cannot be used")},
        // Controls the line feed test misses, and an invisible soft hyphen
        // that would pass for "server" or "admin".
        {QStringLiteral("del\x7f"), {}, 2, QStringLiteral("The user name has characters that cannot be used")},
        {QStringLiteral("c1\u0081x"), {}, 2, QStringLiteral("The user name has characters that cannot be used")},
        {QStringLiteral("ser\u00adver"), {}, 2, QStringLiteral("The user name has characters that cannot be used")},
        {QStringLiteral("ad\u00admin"), QStringLiteral("pw"), 1,
         QStringLiteral("The user name has characters that cannot be used")},
        {QStringLiteral("newbie"), {}, 1, QStringLiteral("A new account needs a password")},
        {QStringLiteral("x"), {}, 9, QStringLiteral("Unknown account type")},
    };
    // Each case gets a fresh connection, so one refusal cannot change how the next is handled; the
    // failure message prints the name to tell the cases apart.
    for (const Case &k : cases) {
        ServerTestClient &c = fx.connect();
        EXPECT_FALSE(c.logon(k.name, k.password, k.type));
        EXPECT_EQ(c.lastError, k.error) << qPrintable(k.name);
    }
    // "guest1" stays online, so the differently cased "Guest1" must be refused as taken, as ALICE
    // is against the member alice.
    fx.user(QStringLiteral("guest1"));
    ServerTestClient &twin = fx.connect();
    EXPECT_FALSE(twin.logon(QStringLiteral("Guest1")));
    EXPECT_EQ(twin.lastError, QStringLiteral("The name Guest1 is taken; choose another one"));

    // A command sent before any logon gets an error instead of being handled.
    ServerTestClient &early = fx.connect();
    early.send(ClientCode::RequestRoomsList);
    EXPECT_EQ(early.waitError(), QStringLiteral("Log on first"));
}

TEST(ServerLogon, SecondLogonOfAMemberReplacesTheFirstConnection)
{
    ServerFixture fx;
    ServerTestClient &first = fx.member(QStringLiteral("dora"));
    ServerTestClient &second = fx.member(QStringLiteral("dora"));
    EXPECT_EQ(first.waitError(), QStringLiteral("You have logged on from another place"));
    EXPECT_TRUE(first.waitDisconnected());
    EXPECT_TRUE(second.isConnected());
    // Equal ids show that the second connection took over the same account rather than making a
    // new one.
    EXPECT_EQ(first.userId(), second.userId());
}

TEST(ServerRooms, GuestIsRefusedAMembersOnlyRoomAndAMemberIsNot)
{
    ServerFixture fx;
    ServerTestClient &guest = fx.user(QStringLiteral("visitor"));
    OutFields f;
    f.paramA = kMembersRoom;
    guest.send(ClientCode::JoinRoom, f);
    EXPECT_EQ(guest.waitError(), QStringLiteral("The room Members Room is for members only"));
    // No join notice for the members room within 100 ms shows that the refusal also kept the guest
    // out of it.
    EXPECT_TRUE(guest.noneWithin(ServerCode::UserJoinedRoom, 100,
                                 [](const ServerCommand &c) { return c.header.ParamA == kMembersRoom; }));
    ServerTestClient &member = fx.member(QStringLiteral("regular"));
    EXPECT_TRUE(member.join(kMembersRoom));
}

TEST(ServerRooms, RoomsListJoinLeaveNoticesUsersAndAway)
{
    ServerFixture fx;
    ServerTestClient &a = fx.user(QStringLiteral("ann"));
    ServerTestClient &b = fx.user(QStringLiteral("ben"));
    a.send(ClientCode::RequestRoomsList);
    auto list = a.waitFor(ServerCode::RoomsList);
    ASSERT_TRUE(list);
    int32_t count = 0;
    std::memcpy(&count, list->payload.constData() + 4, 4);
    ASSERT_EQ(count, 3);
    // The payload holds three 344-byte room records followed by three 300-byte blocks, so the
    // second record starts at 8 + 344.
    ASSERT_EQ(list->payload.size(), 8 + 3 * 344 + 3 * 300);
    TRoomRecord second{};
    std::memcpy(&second, list->payload.constData() + 8 + 344, 344);
    EXPECT_EQ(second.Id, kMembersRoom);
    EXPECT_EQ(second.Name.Get(), QStringLiteral("Members Room"));
    EXPECT_EQ(second.Access, raMembersOnly);

    ASSERT_TRUE(a.join(kOpenRoom));
    ASSERT_TRUE(b.join(kOpenRoom));
    // The notice must carry ben's id and name, so a join notice for another user cannot satisfy
    // the wait.
    EXPECT_TRUE(a.waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) {
        return c.header.ParamB == b.userId() && c.as<TUserListEntry>().Name.Get() == QStringLiteral("ben");
    }));
    auto joins = a.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Joins: ben"); });
    ASSERT_TRUE(joins);
    EXPECT_EQ(joins->kind, mkSystem);
    EXPECT_EQ(joins->from, QStringLiteral("server"));

    OutFields users;
    users.paramA = kOpenRoom;
    a.send(ClientCode::RequestRoomUsers, users);
    auto roomUsers = a.waitFor(ServerCode::RoomUsers);
    ASSERT_TRUE(roomUsers);
    const auto entries = usersOf(*roomUsers);
    // ann joined first and is listed first; ben, logged on through fx.user, is listed as a guest.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Name.Get(), QStringLiteral("ann"));
    EXPECT_EQ(entries[1].AccountType, atGuest);

    // A window that is in no room yet asks with -1: no list, and no error
    // line in the user's chat.
    OutFields noRoom;
    noRoom.paramA = -1;
    a.send(ClientCode::RequestRoomUsers, noRoom);
    // The 300 ms spent waiting for an error also gives a list time to arrive, so the check for a
    // list that follows needs only 10 ms more.
    EXPECT_TRUE(a.noneWithin(ServerCode::ServerError, 300));
    EXPECT_TRUE(a.noneWithin(ServerCode::RoomUsers, 10));

    OutFields away;
    away.arg8 = 1;
    away.paramA = kOpenRoom;
    // arg8 1 marks the user away in the room given by paramA; the note ann gets carries ben's
    // entry with Away set.
    b.send(ClientCode::SetAway, away);
    auto awayNote = a.waitFor(ServerCode::UserAway);
    ASSERT_TRUE(awayNote);
    EXPECT_EQ(awayNote->as<TUserListEntry>().Id, b.userId());
    EXPECT_EQ(awayNote->as<TUserListEntry>().Away, 1);

    OutFields leave;
    leave.paramA = kOpenRoom;
    b.send(ClientCode::LeaveRoom, leave);
    EXPECT_TRUE(a.waitFor(ServerCode::UserLeftRoom,
                          [&](const ServerCommand &c) { return c.header.ParamB == b.userId(); }));
    EXPECT_TRUE(a.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: ben"); }));
    // The leaver gets its own left notice for the room and then a join notice for room 0.
    EXPECT_TRUE(b.waitFor(ServerCode::UserLeftRoom,
                          [&](const ServerCommand &c) { return c.header.ParamA == kOpenRoom; }));
    EXPECT_TRUE(b.waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) {
        return c.header.ParamA == 0;
    })) << "leaving a room goes back to the lobby";
}

TEST(ServerRooms, FullRoomRefusesTheNextUser)
{
    ServerFixture fx;
    ASSERT_TRUE(fx.user(QStringLiteral("one")).join(kTinyRoom));
    ASSERT_TRUE(fx.user(QStringLiteral("two")).join(kTinyRoom));
    ServerTestClient &three = fx.user(QStringLiteral("three"));
    OutFields f;
    f.paramA = kTinyRoom;
    three.send(ClientCode::JoinRoom, f);
    // Two members fill the tiny room here, so the third is refused; the same request with an
    // undefined room id then gets a different error.
    EXPECT_EQ(three.waitError(), QStringLiteral("The room Tiny Room is full"));
    f.paramA = 99;
    three.send(ClientCode::JoinRoom, f);
    EXPECT_EQ(three.waitError(), QStringLiteral("There is no such room"));
}

// A seat is held for a dropped player of the running game, not for someone
// who only looked in: guests coming in and dropping cannot keep a room full.
TEST(ServerRooms, OneWhoOnlyLookedInHoldsNoSeat)
{
    ServerFixture fx;
    ServerTestClient &hal = fx.user(QStringLiteral("hal"));
    ServerTestClient &peek = fx.user(QStringLiteral("peek"));
    ASSERT_TRUE(hal.join(kTinyRoom));
    ASSERT_TRUE(peek.join(kTinyRoom)); // the game starts: two is enough
    peek.close();
    // Waiting for the leave notice makes sure the server has handled peek's drop before ivy asks
    // for the seat.
    ASSERT_TRUE(hal.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: peek"); }));
    ServerTestClient &ivy = fx.user(QStringLiteral("ivy"));
    // On a failure, the error text received within 100 ms is printed.
    EXPECT_TRUE(ivy.join(kTinyRoom)) << qPrintable(ivy.waitError(100));

    // Back within the window, the one who looked in finds the room full.
    ServerTestClient &back = fx.user(QStringLiteral("peek"));
    back.send(ClientCode::RequestRoomsList);
    // The rooms list reply shows that the new logon has been handled, so it is meaningful that no
    // join into the tiny room arrives in the next 200 ms.
    ASSERT_TRUE(back.waitFor(ServerCode::RoomsList));
    EXPECT_FALSE(back.waitFor(ServerCode::UserJoinedRoom,
                              [](const ServerCommand &c) { return c.header.ParamA == kTinyRoom; }, 200));
}

TEST(ServerRooms, AVeryFullLobbyListsWhatFitsOnePayload)
{
    ServerFixture fx;
    // Sessions without connections are added straight to the lobby, so the payload can be built
    // without 1400 clients.
    RoomDirectory &rooms = fx.server->rooms();
    std::vector<std::unique_ptr<Session>> crowd;
    for (int i = 0; i < 1400; ++i) {
        crowd.push_back(std::make_unique<Session>());
        crowd.back()->account.id = i + 1;
        crowd.back()->account.name = QStringLiteral("user%1").arg(i);
        rooms.lobby().add(crowd.back().get());
    }
    const QByteArray payload = fx.server->context().roomUsersPayload(rooms.lobby());
    int32_t count = 0;
    std::memcpy(&count, payload.constData() + 4, 4);
    // The count is capped at 1337 entries: 8 + 1337 × 49 = 65521 bytes fits the 65535 limit, while
    // one more entry would make 65570.
    EXPECT_EQ(count, 1337);
    EXPECT_EQ(payload.size(), 8 + 1337 * 49);
    EXPECT_LE(payload.size(), 65535);
    // The sessions are removed before crowd destroys them, so the lobby keeps no pointers to freed
    // sessions.
    for (auto &s : crowd)
        rooms.lobby().remove(s.get());
}
