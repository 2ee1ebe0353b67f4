// Rooms and game rounds: the room object, the rooms list, entering and
// leaving, users, game states, captions, votes and winners, and the
// requests with their conditions.
#include "engine_rooms_fixture.h"

#include "profile/SettingsStore.h"

#include <QTemporaryDir>

#include <cstring>

using namespace qor;
using namespace qor::test;

// --- The room object ---------------------------------------------------------------

TEST(RoomObject, UsersKeepArrivalOrderAndDuplicates)
{
    // Users are kept in the order they were added, and the duplicate id 1 is kept as a second
    // entry. RemoveUser takes only the first match, so the list becomes bob, "ann again", cy.
    TQorClientRoom room(nullptr, roomRecord(5, "Garden"), false);
    for (auto [id, name] : std::vector<std::pair<int, QString>>{{1, "ann"}, {2, "bob"}, {1, "ann again"}, {3, "cy"}})
        room.AddUser(userEntry(id, name));

    room.RemoveUser(1); // only the first of the two
    ASSERT_EQ(room.Users.size(), 3u);
    EXPECT_EQ(room.GetUser(0).Name.Get(), "bob");
    EXPECT_EQ(room.GetUser(1).Name.Get(), "ann again");
    EXPECT_EQ(room.GetUser(2).Name.Get(), "cy");
    room.RemoveUser(99); // absent: nothing
    EXPECT_EQ(room.Users.size(), 3u);

    // SetAway and FindUser both return whether the id was found. FindUser fills `found` with the
    // stored entry, whose Away is now 1.
    EXPECT_TRUE(room.SetAway(3, true));
    EXPECT_FALSE(room.SetAway(99, true));
    TUserListEntry found{};
    ASSERT_TRUE(room.FindUser(3, found));
    EXPECT_EQ(found.Away, 1);
    EXPECT_FALSE(room.FindUser(99, found));
}

// Until the users are marked loaded, UserCount comes from the game record (17). After that it is
// the size of the Users list: 0, then 2 once two users are added.
TEST(RoomObject, UserCountFollowsTheLoadedList)
{
    TQorClientRoom room(nullptr, roomRecord(5, "Garden"), false);
    room.SetGame(gameRecord(gsIdle, 17));
    EXPECT_EQ(room.UserCount(), 17); // a listed room: the game record's count
    room.SetUsersLoaded(true);
    EXPECT_EQ(room.UserCount(), 0);
    room.AddUser(userEntry(1, "ann"));
    room.AddUser(userEntry(2, "bob"));
    EXPECT_EQ(room.UserCount(), 2);
}

// With ChatHistoryLines at 3, adding lines "1" to "5" keeps only "3", "4" and "5", and drops the
// oldest first. The lobby and a normal room behave the same. AddMessage still returns the line
// just added, even when the list is full.
TEST(RoomObject, ChatLinesKeepOnlyTheNewestOfTheProfilesLength)
{
    QTemporaryDir dir;
    auto profile = std::make_unique<TUserProfile>(std::make_unique<QSettingsStore>(dir.path() + "/settings.ini"),
                                                  nullptr, dir.path() + "/");
    profile->ChatHistoryLines = 3;
    ManualClock clock;
    TQorClient client(&clock);
    client.Profile = profile.get();
    for (const bool lobby : {false, true}) {
        SCOPED_TRACE(lobby ? "lobby" : "room");
        TQorClientRoom room(&client, lobby ? LobbyRoomRecord() : roomRecord(5, "Garden"), lobby);
        for (int i = 1; i <= 5; ++i) {
            const TQorMessage *added = room.AddMessage("ann", {}, 0, 3, mkRoom, QString::number(i));
            EXPECT_EQ(added->Text, QString::number(i)); // the new line is always kept
        }
        ASSERT_EQ(room.MessageCount(), 3);
        EXPECT_EQ(room.GetMessage(0)->Text, "3");
        EXPECT_EQ(room.GetMessage(2)->Text, "5");
    }

    // A room without a client keeps the default length.
    TQorClientRoom bare(nullptr, roomRecord(5, "Garden"), false);
    // The loop runs from 0 to the default inclusive, which adds one line more than the limit. Line
    // "0" is dropped, so the oldest kept is "1".
    for (int i = 0; i <= TUserProfile::kDefaultChatHistoryLines; ++i)
        bare.AddMessage("ann", {}, 0, 3, mkRoom, QString::number(i));
    ASSERT_EQ(bare.MessageCount(), TUserProfile::kDefaultChatHistoryLines);
    EXPECT_EQ(bare.GetMessage(0)->Text, "1");
}

// Countdown subtracts the elapsed time and stops at 0. For example, 5000 - 1000 gives 4000, while
// 600 - 1000 and 1000 - 1000 both give 0. A negative start of -20 also ends at 0. INT32_MAX with
// elapsed -1 stays at INT32_MAX instead of passing it.
TEST(RoomObject, Countdown)
{
    struct Case {
        int32_t left;
        int elapsed;
        int32_t expected;
    };
    for (const Case &c : {Case{600, 1000, 0}, Case{0, 1000, 0}, Case{5000, 1000, 4000}, Case{1000, 1000, 0},
                          Case{-20, 5, 0}, Case{INT32_MAX, -1, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.left << " - " << c.elapsed);
        TQorClientRoom room(nullptr, roomRecord(5, "Garden"), false);
        room.SetGame(gameRecord(gsPicture, 0, 0, c.left));
        room.Countdown(c.elapsed);
        EXPECT_EQ(room.TimeLeft(), c.expected);
    }
}

// Each case starts from a vote for "zoe" and a winner "kim", then applies a game record whose own
// VotedAuthor is "bea". Idle, prepare and picture clear both the vote and the winner. Voting
// clears the winner; it clears the vote too, unless HasOwnStatus is set, in which case it takes
// "bea". Captions and ending keep the winner, and keep "zoe" unless own status brings in "bea".
// The winning caption stays in every case, and the whole record is stored byte for byte.
TEST(RoomObject, SetGameClearsOrKeepsTheVoteAndTheWinner)
{
    struct Case {
        uint8_t state;
        bool ownStatus;
        QString votedAuthor; // expected afterwards
        QString winner;      // expected afterwards
    };
    for (const Case &c : {Case{gsIdle, false, "", ""}, Case{gsPrepare, false, "", ""}, Case{gsPicture, false, "", ""},
                          Case{gsVoting, false, "", ""}, Case{gsVoting, true, "bea", ""},
                          Case{gsCaptions, false, "zoe", "kim"}, Case{gsEnding, false, "zoe", "kim"},
                          Case{gsEnding, true, "bea", "kim"}}) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " own " << c.ownStatus);
        TQorClientRoom room(nullptr, roomRecord(5, "Garden"), false);
        room.VotedAuthor = "zoe";
        TWinnerRecord w{};
        w.WinnerName.Set("kim");
        room.SetWinner(w, "the caption");
        TGameRecord g = gameRecord(c.state, 4, 77, 9000);
        g.HasOwnStatus = c.ownStatus ? 1 : 0;
        g.VotedAuthor.Set("bea");
        room.SetGame(g);
        EXPECT_EQ(room.VotedAuthor, c.votedAuthor);
        EXPECT_EQ(room.WinnerName(), c.winner);
        EXPECT_EQ(room.IsRoundWinner("kim"), c.winner == "kim");
        EXPECT_EQ(room.WinningCaption, "the caption");
        EXPECT_EQ(std::memcmp(&room.Game, &g, sizeof g), 0);
        EXPECT_EQ(room.GameId(), 77);
    }
}

// CreateCopy carries over the room record (id 5, "Garden", max users 12) and the game (state and
// id 8). The users, chat lines, captions and vote set on the source are left behind.
TEST(RoomObject, CopyTakesRecordAndGameButNoListsOrTexts)
{
    TQorClientRoom room(nullptr, roomRecord(5, "Garden", 12), false);
    room.SetGame(gameRecord(gsPicture, 3, 8));
    room.AddUser(userEntry(1, "ann"));
    room.AddMessage("ann", "", 45000.0, 1, mkRoom, "hi");
    TCaptionRecord c{};
    room.AddCaption(c, "a caption", 45000.0);
    room.VotedAuthor = "ann";

    auto copy = TQorClientRoom::CreateCopy(nullptr, room);
    EXPECT_EQ(copy->Id(), 5);
    EXPECT_EQ(copy->Name(), "Garden");
    EXPECT_EQ(copy->MaxUsers(), 12);
    EXPECT_EQ(copy->GameState(), gsPicture);
    EXPECT_EQ(copy->GameId(), 8);
    EXPECT_FALSE(copy->IsLobby);
    EXPECT_EQ(copy->Users.size(), 0u);
    EXPECT_EQ(copy->MessageCount(), 0);
    EXPECT_EQ(copy->CaptionCount(), 0);
    EXPECT_EQ(copy->VotedAuthor, "");
}

// A default client already has a lobby: id 0, name and description "Lobby", and 99999 max users.
// FindRoom(0) returns it, and with no current room CurrentRoomId is -1.
TEST(RoomObject, TheLobby)
{
    TQorClient client;
    ASSERT_TRUE(client.Lobby);
    EXPECT_EQ(client.Lobby->Id(), 0);
    EXPECT_EQ(client.Lobby->Name(), "Lobby");
    EXPECT_EQ(client.Lobby->Description(), "Lobby");
    EXPECT_EQ(client.Lobby->MaxUsers(), 99999);
    EXPECT_EQ(client.Lobby->Access(), 0);
    EXPECT_EQ(client.Lobby->Language(), 0);
    EXPECT_TRUE(client.Lobby->IsLobby);
    EXPECT_EQ(client.FindRoom(0), client.Lobby.get());
    EXPECT_EQ(client.CurrentRoomId(), -1);
}

// --- Rooms list, entering and leaving ------------------------------------------------------

using Rooms = RoomsFixture;

// The list keeps the server's order. UserCount here comes from each game record (9 for Attic),
// since no user list is loaded. An unknown id such as 8 gives null.
TEST_F(Rooms, RoomsListIsReplacedWholesale)
{
    logOn();
    std::vector<std::pair<TRoomRecord, TGameRecord>> list = {{roomRecord(5, "Garden"), gameRecord(gsVoting, 4, 11)},
                                                             {roomRecord(7, "Attic"), gameRecord(gsIdle, 9, 12)}};
    serve(serverFrame(ServerCode::RoomsList, roomsListPayload(list)));
    EXPECT_EQ(events.lines(), QStringList{"RoomsList"});
    ASSERT_EQ(client.RoomCount(), 2);
    EXPECT_EQ(client.GetRoom(0)->Name(), "Garden");
    EXPECT_EQ(client.GetRoom(0)->GameState(), gsVoting);
    EXPECT_EQ(client.GetRoom(1)->UserCount(), 9);
    EXPECT_EQ(client.FindRoom(7), client.GetRoom(1));
    EXPECT_EQ(client.FindRoom(8), nullptr);

    serve(serverFrame(ServerCode::UserJoinedRoom, {}, 7, kOwnId));
    TQorClientRoom *current = client.CurrentRoom.get();
    ASSERT_TRUE(current);
    EXPECT_NE(current, client.GetRoom(1)); // a copy, not an element of the list

    // A list of 0 rooms empties the list, raises the event, keeps the current room.
    events.entries.clear();
    serve(roomsList({}));
    EXPECT_EQ(events.lines(), QStringList{"RoomsList"});
    EXPECT_EQ(client.RoomCount(), 0);
    // The current room is a separate copy, so emptying the list leaves the same object current,
    // with id 7. The lobby stays findable because it lives outside the list.
    EXPECT_EQ(client.CurrentRoom.get(), current);
    EXPECT_EQ(client.CurrentRoomId(), 7);
    EXPECT_EQ(client.FindRoom(0), client.Lobby.get());
}

// Entering the lobby raises RoomEntered 0. Entering room 5 from the lobby first raises RoomLeft 0,
// then RoomEntered 5. The unknown room 99 raises nothing, and so does the second leave, which
// finds no current room.
TEST_F(Rooms, EnteringMovingAndLeaving)
{
    logOn();
    serve(roomsList({{5, "Garden"}, {7, "Attic"}}));
    events.entries.clear();

    serve({serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId),   // the lobby
           serverFrame(ServerCode::UserJoinedRoom, {}, 5, kOwnId),   // leaves the lobby first
           serverFrame(ServerCode::UserJoinedRoom, {}, 99, kOwnId),  // unknown room: nothing
           serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId),     //
           serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId)});   // no room any more: nothing
    EXPECT_EQ(events.lines(), (QStringList{"RoomEntered 0", "RoomLeft 0", "RoomEntered 5", "RoomLeft 5"}));
    EXPECT_FALSE(client.CurrentRoom);
    EXPECT_EQ(client.CurrentRoomId(), -1);
}

TEST_F(Rooms, OtherUsersComeGoAndStepAway)
{
    logOn();
    enterGarden();
    EXPECT_TRUE(client.CurrentRoom->UsersLoaded);
    EXPECT_EQ(client.CurrentRoom->UserCount(), 0); // the list has not come yet

    // The user list for room 5 replaces the empty loaded list, so the count becomes the three
    // users sent.
    serve(serverFrame(ServerCode::RoomUsers,
                      roomUsersPayload({userEntry(kOwnId, "me"), userEntry(1, "ann"), userEntry(2, "bob")}), 5));
    EXPECT_EQ(events.lines(), QStringList{"RoomUsers 5"});
    EXPECT_EQ(client.CurrentRoom->UserCount(), 3);

    events.entries.clear();
    // Only the four frames for room 5 raise events: cy joins, bob steps away, the unknown 77 steps
    // away, and ann leaves. The frames for room 7, including its empty user list, change nothing.
    serve({serverFrame(ServerCode::UserJoinedRoom, rawBytes(userEntry(3, "cy")), 5, 3),
           serverFrame(ServerCode::UserJoinedRoom, rawBytes(userEntry(4, "dee")), 7, 4), // another room
           serverFrame(ServerCode::UserAway, rawBytes(userEntry(2, "bob", true)), 5),
           serverFrame(ServerCode::UserAway, rawBytes(userEntry(77, "nobody", true)), 5), // unknown: event still
           serverFrame(ServerCode::UserLeftRoom, {}, 5, 1),
           serverFrame(ServerCode::UserLeftRoom, {}, 7, 2), // another room
           serverFrame(ServerCode::RoomUsers, roomUsersPayload({}), 7)});
    EXPECT_EQ(events.lines(), (QStringList{"RoomUserChanged 5", "RoomUserChanged 5", "RoomUserChanged 5",
                                           "RoomUserChanged 5"}));
    QStringList names;
    for (const TUserListEntry &e : client.CurrentRoom->Users)
        names << QStringLiteral("%1%2").arg(e.Name.Get(), e.Away ? "*" : "");
    // ann is removed and cy is added at the end. bob carries the away mark, and the unknown user
    // 77 was not added.
    EXPECT_EQ(names, (QStringList{"me", "bob*", "cy"}));
}

TEST_F(Rooms, GameRound)
{
    logOn();
    enterGarden();
    TGameRecord picture = gameRecord(gsPicture, 3, 321, 30000);
    picture.PictureUrl.Set("http://example.test/p.jpg");
    // The GameState for room 7 is ignored because room 5 is current. The picture record sets the
    // state, the picture URL and the 30000 ms left.
    serve({serverFrame(ServerCode::GameState, rawBytes(picture), 5),
           serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsEnding)), 7), // another room
           serverFrame(ServerCode::CaptionAccepted, {}, 5, 0, 321),
           serverFrame(ServerCode::CaptionRetracted, {}, 5, 0, 321)});
    EXPECT_EQ(events.lines(), (QStringList{"GameState 5", "CaptionAccepted 5 321 0", "CaptionRetracted 5 321"}));
    EXPECT_EQ(client.CurrentRoom->GameState(), gsPicture);
    EXPECT_EQ(client.CurrentRoom->PictureUrl(), "http://example.test/p.jpg");
    EXPECT_EQ(client.CurrentRoom->TimeLeft(), 30000);

    // Records of different lengths are walked by each one's own length.
    events.entries.clear();
    // The four captions have texts of 5, 0, 300 and 3 characters. All four come out whole, and the
    // last one keeps its author and time.
    serve({serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsVoting, 3, 321)), 5),
           serverFrame(ServerCode::CaptionsForVoting,
                       captionListPayload({{"ann", "short"}, {"bob", ""}, {"cy", QString(300, 'x')}, {"dee", "end"}}, 321),
                       5),
           serverFrame(ServerCode::CaptionsForVoting, captionListPayload({{"zed", "other room"}}), 7),
           serverFrame(ServerCode::VoteAccepted, {}, 5, 0, 321, 2)});
    // The vote's index 2 picks the caption at position 2, whose author is cy. That makes cy the
    // voted author and that caption the voted one.
    EXPECT_EQ(events.lines(), (QStringList{"GameState 5", "CaptionsForVoting 5", "Vote 5 321 2 1"}));
    ASSERT_EQ(client.CurrentRoom->CaptionCount(), 4);
    EXPECT_EQ(client.CurrentRoom->GetCaption(1)->Text, "");
    EXPECT_EQ(client.CurrentRoom->GetCaption(2)->Text.size(), 300);
    EXPECT_EQ(client.CurrentRoom->GetCaption(3)->Author, "dee");
    EXPECT_EQ(client.CurrentRoom->GetCaption(3)->Time, 45000.5);
    EXPECT_EQ(client.CurrentRoom->VotedAuthor, "cy");
    EXPECT_TRUE(client.CurrentRoom->IsVotedCaption(*client.CurrentRoom->GetCaption(2)));

    events.entries.clear();
    // The results give the first caption 4 votes. The ending state keeps the vote. The winner
    // record becomes the current room's, even though the frame names room 99, and GameOver is 1
    // from winnerPayload's flag.
    serve({serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsCaptions, 3, 321)), 5),
           serverFrame(ServerCode::CaptionsResults, captionListPayload({{"cy", "won", 4}, {"ann", "lost", 1}}), 5),
           serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsEnding, 3, 321)), 5),
           serverFrame(ServerCode::Winner, winnerPayload("cy", "won", true, "cy"), 99)}); // room not compared
    EXPECT_EQ(events.lines(), (QStringList{"GameState 5", "CaptionsResults 5", "GameState 5", "Winner 99"}));
    EXPECT_EQ(client.CurrentRoom->CaptionVotes(0), 4);
    EXPECT_EQ(client.CurrentRoom->VotedAuthor, "cy"); // kept after voting
    EXPECT_TRUE(client.CurrentRoom->IsRoundWinner("cy"));
    EXPECT_EQ(client.CurrentRoom->WinningCaption, "won");
    EXPECT_EQ(client.CurrentRoom->Winner.GameOver, 1);

    // The next round's states clear the vote and the winner.
    events.entries.clear();
    serve(serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsPrepare, 3, 322)), 5));
    EXPECT_EQ(client.CurrentRoom->VotedAuthor, "");
    EXPECT_FALSE(client.CurrentRoom->IsRoundWinner("cy"));

    // Without a current room a winner changes nothing and raises nothing.
    serve(serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId));
    events.entries.clear();
    // With no current room, the Winner frame leaves the event log empty.
    serve(serverFrame(ServerCode::Winner, winnerPayload("cy", "won"), 5));
    EXPECT_TRUE(events.lines().isEmpty());
}

// --- Requests ------------------------------------------------------------------------------------

TEST_F(Rooms, JoinLeavesTheCurrentRoomFirst)
{
    logOn();
    enterGarden();
    // From room 5, the join first sends LeaveRoom(5) as "8 5", then JoinRoom(7) as "7 7". Once in
    // the lobby, the join alone is sent.
    client.RequestJoin(7);
    EXPECT_EQ(sentSummary(), (QStringList{"8 5", "7 7"}));

    // From the lobby there is nothing to leave.
    serve(serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId));
    client.RequestJoin(5);
    EXPECT_EQ(sentSummary(), (QStringList{"7 5"}));
}

// None of these calls may queue anything. The cases are: the room already entered, an unknown
// room, a leave of another room, and a leave of the lobby by id 0 or by -1 while the lobby is
// current. Further cases are any request while logged off, and caption, retract or vote with no
// room at all. sentSummary returns only what came before its marker, so an empty list means none
// of them was queued.
TEST_F(Rooms, RequestsThatSendNothing)
{
    logOn();
    enterGarden();
    client.RequestJoin(5);  // already there
    client.RequestJoin(99); // unknown room
    client.RequestLeave(7); // not the current room
    client.RequestLeave(0); // never the lobby
    serve(serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId));
    client.RequestLeave(-1); // the current room is the lobby
    client.RequestLeave(0);
    client.LoggedOn = false;
    client.RequestRoomsList();
    client.RequestJoin(7);
    client.RequestRoomUsers(0);
    client.SendVote(0);
    client.LoggedOn = true;
    // Leaving the lobby as well leaves the client in no room.
    serve(serverFrame(ServerCode::UserLeftRoom, {}, 0, kOwnId));
    client.RequestLeave(-1); // no room at all
    client.SendCaption("late", 100);
    client.RetractCaption();
    client.SendVote(1);
    EXPECT_TRUE(sentSummary().isEmpty());
}

TEST_F(Rooms, ASecondJoinWhileOneIsQueuedSendsNothing)
{
    // The reader is not started yet, so the first join stays queued.
    client.Port = peer.port();
    client.Connect(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(peer.accept());
    client.LoggedOn = true;
    // The rooms are put straight into the list, with no RoomsList frame.
    client.Rooms.push_back(std::make_unique<TQorClientRoom>(&client, roomRecord(5, "Garden"), false));
    client.Rooms.push_back(std::make_unique<TQorClientRoom>(&client, roomRecord(7, "Attic"), false));
    // Each second request of the same kind is refused while the first is still queued, which
    // leaves 2 commands. Once the reader starts they go out as JoinRoom(5) "7 5" and RoomUsers(5)
    // "10 5".
    client.RequestJoin(5);
    client.RequestJoin(7);
    client.RequestRoomUsers(5);
    client.RequestRoomUsers(5);
    EXPECT_EQ(client.OutboundQueue().Count(), 2);
    client.StartReader();
    EXPECT_EQ(sentSummary(), (QStringList{"7 5", "10 5"}));
}

TEST_F(Rooms, GameRequestsCarryTheRoomTheUserAndTheGame)
{
    logOn();
    enterGarden();
    serve(serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsPicture, 3, 321)), 5));

    client.RequestRoomsList();
    client.RequestRoomUsers(5);
    client.SendCaption("A cat in a hat", 1400);
    client.RetractCaption();
    client.SendVote(2);
    std::vector<std::unique_ptr<TQorCommand>> sent = sentCommands();
    // Each sentCommands call uses up its own marker, so the empty caption is collected by a second
    // call and appended.
    client.SendCaption("", 0);
    for (auto &command : sentCommands())
        sent.push_back(std::move(command));
    ASSERT_EQ(sent.size(), 6u);

    QStringList headers;
    for (const auto &c : sent)
        headers << QStringLiteral("%1/%2 %3 %4 %5 +%6")
                       .arg(c->Code())
                       .arg(c->Arg8())
                       .arg(c->ParamA())
                       .arg(c->ParamB())
                       .arg(c->ParamC())
                       .arg(c->PayloadLength());
    // Each entry reads code/Arg8 ParamA ParamB ParamC +payload length. Caption, retract and vote
    // carry room 5, user 42 and game 321, and the vote puts its index 2 in Arg8. The 14-character
    // caption's payload is 60 bytes against 46 for the empty one: 14 bytes more, one per ASCII
    // character.
    EXPECT_EQ(headers, (QStringList{"6/0 0 0 0 +0", "10/0 5 0 0 +0", "14/0 5 42 321 +60", "15/0 5 42 321 +0",
                                    "16/2 5 42 321 +0", "14/0 5 42 321 +46"}));

    PayloadReader reader = sent[2]->Reader();
    CaptionData caption;
    ASSERT_TRUE(ReadCaptionRecord(reader, caption));
    // The payload holds the caption record and its spare byte, and nothing further is read after
    // the record.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(caption.Fixed.Unused, 0);
    EXPECT_EQ(caption.Fixed.GameId, 321);
    EXPECT_EQ(caption.Fixed.AuthorId, 42);
    EXPECT_EQ(caption.Fixed.AuthorName.Get(), "me");
    EXPECT_EQ(caption.Fixed.Votes, 0);
    EXPECT_FLOAT_EQ(caption.Fixed.TypingSpeed, 100.0f); // 1400 ms over 14 characters
    EXPECT_EQ(caption.Text, "A cat in a hat");
    EXPECT_EQ(sent[2]->Payload()[sent[2]->PayloadSize() - 1], 0); // the spare byte

    PayloadReader empty = sent[5]->Reader();
    ASSERT_TRUE(ReadCaptionRecord(empty, caption));
    // With no characters, the typing speed is 0, not 0 ms divided by 0 characters.
    EXPECT_EQ(caption.Fixed.TypingSpeed, 0.0f);
}

// The clock's sleepMs records each pause instead of waiting. RequestRoomsList asks it for exactly
// one pause of RequestPauseMs, then queues the command.
TEST(RoomRequests, WaitTheRequestPauseBeforeQueuing)
{
    // A clock that adds up the pauses asked of it.
    struct CountingClock : ManualClock {
        std::vector<int> pauses;
        void sleepMs(int ms) override { pauses.push_back(ms); }
    } counting;
    TQorClient client(&counting);
    client.LoggedOn = true;
    client.Timings.RequestPauseMs = 100; // the program's value
    client.RequestRoomsList();
    // The stamp's own 1 ms pause is the command's, not the clock's.
    EXPECT_EQ(counting.pauses, std::vector<int>{100});
    EXPECT_EQ(client.OutboundQueue().Count(), 1);
}
