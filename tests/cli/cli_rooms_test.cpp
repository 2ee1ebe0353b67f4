// qor-cli's JSON lines for the rooms, game and chat events, fed step by
// step: the test waits for each event line before it sends the next verb.
#include "cli_fixture.h"

using namespace qor;
using namespace qor::test;

namespace {

// The raw bytes of a 32-bit integer in the machine's byte order, which is how the frame payloads
// below are built.
QByteArray int32Bytes(int32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), sizeof v); }

// Copies a whole record, padding included, byte for byte into a payload.
template <typename T> QByteArray bytesOf(const T &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

// A room record whose description is derived from its name; the fixed access 1 and language 2
// reappear in the JSON line.
TRoomRecord room(int32_t id, const QString &name, int32_t maxUsers)
{
    TRoomRecord r{};
    r.Id = id;
    r.Name.Set(name);
    r.Description.Set(name + " room");
    r.MaxUsers = maxUsers;
    r.Access = 1;
    r.Language = 2;
    return r;
}

TUserListEntry user(int32_t id, const QString &name, bool away)
{
    TUserListEntry u{};
    u.Id = id;
    u.Name.Set(name);
    // Points and tokens are derived from the id, so bob, with id 5, shows tokens 10 and points 50.
    u.Tokens = id * 2;
    u.Points = id * 10;
    u.RankAbbreviation.Set("Nb");
    u.AccountType = 1;
    u.Away = away ? 1 : 0;
    return u;
}

// Returns the last output line that names the event, or an empty object when no line does.
QJsonObject lineOf(const QByteArray &out, const QByteArray &event)
{
    QJsonObject found;
    for (const QByteArray &line : out.split('\n'))
        if (line.contains("\"event\":\"" + event + "\""))
            found = QJsonDocument::fromJson(line).object();
    return found;
}

TEST_F(CliRun, RoomsUsersGameAndChatEventsCarryTheirFields)
{
    // Standard input stays open, so each later verb is sent only after the previous event line has
    // appeared.
    start(serverArgs(), ":rooms\n", true);
    logOn();
    expectFrame(ClientCode::RequestRoomsList);
    TGameRecord game7{};
    game7.State = 2;
    game7.UserCount = 3;
    TGameRecord game9{};
    // A rooms-list payload holds a zero, the count 2, both room records, and then one game record
    // per room in the same order. Room 7's users 3 and state 2 come from game7, not from its room
    // record.
    peer.send(serverFrame(ServerCode::RoomsList, int32Bytes(0) + int32Bytes(2) + bytesOf(room(7, "Den", 12)) +
                                                     bytesOf(room(9, "Attic", 5)) + bytesOf(game7) + bytesOf(game9)));
    ASSERT_TRUE(waitForOutput("\"OnRoomsList\""));
    const QJsonArray rooms = lineOf(stdoutText, "OnRoomsList").value("rooms").toArray();
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_EQ(rooms[0].toObject(), (QJsonObject{{"id", 7},
                                                {"name", "Den"},
                                                {"description", "Den room"},
                                                {"users", 3},
                                                {"maxUsers", 12},
                                                {"access", 1},
                                                {"language", 2},
                                                {"state", 2}}));
    EXPECT_EQ(rooms[1].toObject().value("id").toInt(), 9);

    sendLine(":join 7");
    auto join = expectFrame(ClientCode::JoinRoom);
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->ParamA(), 7);
    // The 7 and 42 match the requested room and the id answered at logon, so the client reports
    // that alice entered the room.
    peer.send(serverFrame(ServerCode::UserJoinedRoom, bytesOf(user(42, "alice", false)), 7, 42));
    ASSERT_TRUE(waitForOutput("\"OnRoomEntered\""));

    sendLine(":users");
    auto users = expectFrame(ClientCode::RequestRoomUsers);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->ParamA(), 7);
    // The room-users payload uses the same zero-and-count layout as the rooms list.
    peer.send(serverFrame(ServerCode::RoomUsers, int32Bytes(0) + int32Bytes(2) + bytesOf(user(42, "alice", false)) +
                                                     bytesOf(user(5, "bob", true)),
                          7));
    ASSERT_TRUE(waitForOutput("\"OnRoomUsers\""));
    const QJsonObject usersLine = lineOf(stdoutText, "OnRoomUsers");
    EXPECT_EQ(usersLine.value("room").toInt(), 7);
    const QJsonArray list = usersLine.value("users").toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].toObject(), (QJsonObject{{"id", 5},
                                               {"name", "bob"},
                                               {"points", 50},
                                               {"tokens", 10},
                                               {"rank", "Nb"},
                                               {"away", true}}));

    // The game state, captions, winner and chat are sent together. Only the chat's event is waited
    // for; the other events are then looked up in the same collected output.
    TGameRecord voting{};
    voting.State = 3;
    voting.GameId = 77;
    voting.RoundIndex = 2;
    voting.IsNewGame = 1;
    voting.FinalRoundText.Set("Final round!");
    voting.TimeLeft = 15000;
    peer.send(serverFrame(ServerCode::GameState, bytesOf(voting), 7));
    peer.send(serverFrame(ServerCode::CaptionsForVoting,
                          int32Bytes(0) + int32Bytes(2) + MakeCaptionRecord(77, 5, "bob", 0, 1.5f, "A cat") +
                              MakeCaptionRecord(77, 6, "carol", 3, 2.0f, "Two cats"),
                          7));
    TWinnerRecord winner{};
    winner.WinnerName.Set("carol");
    winner.GameOver = 1;
    winner.WinnerVoted = 1;
    winner.RankUp = 0;
    winner.GameWinnerName.Set("carol");
    peer.send(serverFrame(ServerCode::Winner, MakeWinnerRecord(winner, "Two cats"), 7));
    peer.send(serverFrame(ServerCode::ChatMessage, MakeChatRecord("bob", "", "hi all"), 7, 5, 0, 1));
    ASSERT_TRUE(waitForOutput("\"OnMessage\""));

    const QJsonObject state = lineOf(stdoutText, "OnGameState");
    EXPECT_EQ(state, (QJsonObject{{"event", "OnGameState"},
                                  {"room", 7},
                                  {"state", 3},
                                  {"gameId", 77},
                                  {"round", 2},
                                  {"newGame", true},
                                  {"finalRound", "Final round!"},
                                  {"timeLeft", 15000}}));
    const QJsonArray captions = lineOf(stdoutText, "OnCaptionsForVoting").value("captions").toArray();
    ASSERT_EQ(captions.size(), 2);
    // carol's caption was built with 3 as its fourth value, which the line reports as votes. The
    // line holds no field for the 2.0.
    EXPECT_EQ(captions[1].toObject(), (QJsonObject{{"text", "Two cats"}, {"author", "carol"}, {"votes", 3}}));
    const QJsonObject won = lineOf(stdoutText, "OnWinner");
    // movesUp mirrors RankUp 0, and winnerVoted and gameOver mirror the two flags set to 1.
    EXPECT_EQ(won, (QJsonObject{{"event", "OnWinner"},
                                {"room", 7},
                                {"winner", "carol"},
                                {"gameOver", true},
                                {"winnerVoted", true},
                                {"movesUp", false},
                                {"gameWinner", "carol"},
                                {"caption", "Two cats"}}));
    const QJsonObject chat = lineOf(stdoutText, "OnMessage");
    EXPECT_EQ(chat.value("kind").toInt(), 1);
    EXPECT_EQ(chat.value("room").toInt(), 7);
    EXPECT_EQ(chat.value("from").toString(), "bob");
    EXPECT_EQ(chat.value("text").toString(), "hi all");
    // Only the end of the display text is checked, because the test does not fix what comes before
    // the name.
    EXPECT_TRUE(chat.value("display").toString().endsWith("<bob> hi all")) << chat.value("display").toString().toStdString();

    sendLine(":vote 1");
    auto vote = expectFrame(ClientCode::SendVote);
    ASSERT_NE(vote, nullptr);
    // The vote carries index 1 and game id 77, taken from the last game state sent.
    EXPECT_EQ(vote->Arg8(), 1);
    EXPECT_EQ(vote->ParamC(), 77);
    peer.send(serverFrame(ServerCode::VoteAccepted, {}, 7, 42, 77, 1));
    ASSERT_TRUE(waitForOutput("\"OnVote\""));
    EXPECT_EQ(lineOf(stdoutText, "OnVote"),
              (QJsonObject{{"event", "OnVote"}, {"room", 7}, {"gameId", 77}, {"index", 1}, {"accepted", true}}));

    sendLine("/whereis bob");
    expectFrame(ClientCode::Whereis);
    // A where-is reply built by hand: a zero, a zero byte, bob's name as a TText<20>, the bytes 1
    // and 0, then the room name as counted text. The line reports bob online in room Den.
    QByteArray whereis = int32Bytes(0) + QByteArray(1, '\0');
    TText<20> name{};
    name.Set("bob");
    whereis += bytesOf(name) + QByteArray(1, '\1') + QByteArray(1, '\0') + MakeCountedText("Den");
    peer.send(serverFrame(ServerCode::WhereisReply, whereis));
    ASSERT_TRUE(waitForOutput("\"OnWhereis\""));
    EXPECT_EQ(lineOf(stdoutText, "OnWhereis"),
              (QJsonObject{{"event", "OnWhereis"}, {"name", "bob"}, {"online", true}, {"room", "Den"}}));

    sendLine(":leave");
    expectFrame(ClientCode::LeaveRoom);
    peer.send(serverFrame(ServerCode::UserLeftRoom, {}, 7, 42));
    ASSERT_TRUE(waitForOutput("\"OnRoomLeft\""));
    // Closing standard input ends the run: qor-cli logs out and exits with 0.
    endInput();
    expectFrame(ClientCode::Logout);
    EXPECT_EQ(finish(), 0) << stderrText.constData();
}

// Joining without first fetching the rooms list sends no join frame. The only frame after logon is
// the logout, the refusal goes to standard error, and the exit status stays 0.
TEST_F(CliRun, JoiningARoomTheListDoesNotHoldSaysWhy)
{
    start(serverArgs(), ":join 7\n", true);
    logOn();
    endInput();
    expectFrame(ClientCode::Logout);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(stderrText.trimmed(), "qor-cli: no room 7 in the rooms list; :rooms fetches it");
}

} // namespace
