// Payloads that lie about their counts and lengths: each ends the handling
// of its command with an error-log line, raises no event, changes nothing,
// and the client goes on with the next command.
#include "engine_rooms_fixture.h"

#include "protocol/LookupReply.h"

using namespace qor;
using namespace qor::test;

namespace {

// A caption record whose text length field claims `claimed` bytes.
QByteArray captionClaiming(int32_t claimed, const QString &text = "abc")
{
    // Builds a valid caption record, then overwrites its TextLength field in place with a 4-byte
    // copy, so only the claim changes and the text stays as given.
    QByteArray record = MakeCaptionRecord(0, 1, "ann", 0, 0.0f, text);
    std::memcpy(record.data() + offsetof(TCaptionRecord, TextLength), &claimed, 4);
    return record;
}

QByteArray winnerClaiming(int32_t claimed)
{
    // The same in-place overwrite, on the winner record's CaptionLength field.
    QByteArray record = winnerPayload("ann", "abc");
    std::memcpy(record.data() + offsetof(TWinnerRecord, CaptionLength), &claimed, 4);
    return record;
}

QByteArray chatClaiming(int32_t claimed)
{
    // The same in-place overwrite, on the chat record's TextLength field.
    QByteArray record = MakeChatRecord("ann", "", "abc");
    std::memcpy(record.data() + offsetof(TChatRecord, TextLength), &claimed, 4);
    return record;
}

QByteArray lookupClaiming(uint8_t claimed)
{
    // Overwrites a single byte of a valid lookup reply, so the claim can only be 0 to 255; the
    // cases using it expect the reply's text to be judged past the end.
    QByteArray record = MakeLookupReply("ann", true, "abc");
    record[0x1C] = char(claimed);
    return record;
}

struct HostileCase {
    const char *name;
    QByteArray frame;
};

std::vector<HostileCase> hostileCases()
{
    // Valid room, game and user records are serialised once and reused, so each case differs from
    // a good payload only in the count or length under test.
    const QByteArray room = rawBytes(roomRecord(9, "Cellar"));
    const QByteArray game = rawBytes(gameRecord(gsIdle));
    const QByteArray user = rawBytes(userEntry(3, "cy"));
    // list builds a head of two int32 values, a 0 and then the count, followed by whatever records
    // are appended.
    const auto list = [](int32_t count, const QByteArray &rest = {}) { return int32Bytes(0) + int32Bytes(count) + rest; };
    // Every case uses the same header arguments, so only the payload varies between cases.
    const auto frame = [](ServerCode code, const QByteArray &payload) { return serverFrame(code, payload, 5, 3); };
    return {
        {"rooms list shorter than its head", frame(ServerCode::RoomsList, int32Bytes(0))},
        {"rooms list counting past the end", frame(ServerCode::RoomsList, list(1))},
        {"rooms list with a negative count", frame(ServerCode::RoomsList, list(-1, room + game))},
        {"rooms list with a huge count", frame(ServerCode::RoomsList, list(0x7fffffff, room + game))},
        {"rooms list without its games", frame(ServerCode::RoomsList, list(1, room))},
        {"rooms list one game short", frame(ServerCode::RoomsList, list(2, room + room + game))},
        {"user list counting past the end", frame(ServerCode::RoomUsers, list(3, user + user))},
        {"user list with a negative count", frame(ServerCode::RoomUsers, list(-2, user))},
        {"user list with a huge count", frame(ServerCode::RoomUsers, list(0x40000000, user))},
        {"joining user cut short", frame(ServerCode::UserJoinedRoom, user.left(48))},
        {"away user cut short", frame(ServerCode::UserAway, user.left(10))},
        {"game record cut short", frame(ServerCode::GameState, game.left(299))},
        {"captions counting past the end", frame(ServerCode::CaptionsForVoting, list(2, captionClaiming(3)))},
        {"caption text past the end", frame(ServerCode::CaptionsForVoting, list(1, captionClaiming(4000)))},
        {"caption text of negative length", frame(ServerCode::CaptionsForVoting, list(1, captionClaiming(-46)))},
        {"captions with a huge count", frame(ServerCode::CaptionsResults, list(0x7fffffff, captionClaiming(3)))},
        {"caption text of huge length", frame(ServerCode::CaptionsResults, list(1, captionClaiming(0x7fffffff)))},
        {"caption without its spare byte", frame(ServerCode::CaptionsResults, list(1, captionClaiming(3).left(48)))},
        {"winner caption past the end", frame(ServerCode::Winner, winnerClaiming(4))},
        {"winner caption of negative length", frame(ServerCode::Winner, winnerClaiming(-1))},
        {"winner record cut short", frame(ServerCode::Winner, winnerPayload("ann", "").left(64))},
        {"chat text past the end", frame(ServerCode::ChatMessage, chatClaiming(5))},
        {"chat text of negative length", frame(ServerCode::ChatMessage, chatClaiming(-3))},
        {"chat record cut short", frame(ServerCode::ChatMessage, MakeChatRecord("ann", "", "").left(45))},
        {"whois record cut short", frame(ServerCode::WhoisReply, QByteArray(601, 'x'))},
        {"whereis text past the end", frame(ServerCode::WhereisReply, lookupClaiming(200))},
        {"whereis without its text", frame(ServerCode::WhereisReply, MakeLookupReply("ann", true, "").left(0x1C))},
        {"ip text past the end", frame(ServerCode::IpReply, lookupClaiming(4))},
        {"ip reply cut short", frame(ServerCode::IpReply, QByteArray(10, '\0'))},
    };
}

} // namespace

using HostilePayloads = RoomsFixture;

// A valid session is built first; each hostile frame is then served against it and must leave it
// exactly as it was.
TEST_F(HostilePayloads, EndTheirCommandWithALogLine)
{
    logOn();
    enterGarden();
    // These good frames fill users, game state, captions, winner and a room chat message, giving
    // every hostile case something it could damage.
    serve({serverFrame(ServerCode::RoomUsers, roomUsersPayload({userEntry(1, "ann"), userEntry(2, "bob")}), 5),
           serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsVoting, 2, 40)), 5),
           serverFrame(ServerCode::CaptionsForVoting, captionListPayload({{"ann", "one"}, {"bob", "two"}}), 5),
           serverFrame(ServerCode::Winner, winnerPayload("bob", "two"), 5),
           serverFrame(ServerCode::ChatMessage, MakeChatRecord("ann", "", "hi"), 5, 1, 0, mkRoom)});
    // The snapshot also reads the last room's name and the last caption's text, so a handler that
    // appended even part of a bad list would show up.
    const auto snapshot = [&] {
        const TQorClientRoom &r = *client.CurrentRoom;
        return QStringLiteral("rooms %1 %2 users %3 captions %4 %5 messages %6 state %7 winner %8 sender %9")
            .arg(client.RoomCount())
            .arg(client.GetRoom(client.RoomCount() - 1)->Name())
            .arg(r.UserCount())
            .arg(r.CaptionCount())
            .arg(r.GetCaption(r.CaptionCount() - 1)->Text)
            .arg(r.MessageCount())
            .arg(r.GameState())
            .arg(r.WinnerName())
            .arg(client.LastPrivateSender);
    };
    const QString before = snapshot();
    // Pins the good state, so a later equal snapshot cannot be equal merely because setup went
    // wrong.
    EXPECT_EQ(before, "rooms 2 Attic users 2 captions 2 two messages 1 state 3 winner bob sender ");

    for (const HostileCase &c : hostileCases()) {
        SCOPED_TRACE(c.name);
        events.entries.clear();
        const qsizetype logged = client.ErrorLog().size();
        serve(c.frame);
        EXPECT_TRUE(events.lines().isEmpty()) << events.lines().join(", ").toStdString();
        // Exactly one new line per case: no case may be rejected silently or logged twice.
        ASSERT_EQ(client.ErrorLog().size(), logged + 1);
        EXPECT_TRUE(client.ErrorLog().last().contains("payload of")) << client.ErrorLog().last().toStdString();
        EXPECT_EQ(snapshot(), before);
    }
    // No hostile payload counted as a connection error.
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(client.LastError().isEmpty());
}
