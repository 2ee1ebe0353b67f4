// Whole games over loopback: phases, captions, votes, the winner record,
// points, tokens and ranks, players joining mid-round, and the rejoin of a
// dropped member.
#include "server_game_helpers.h"

#include "protocol/DateTime.h"

using namespace qor;
using namespace qor::testkit;

TEST(ServerGame, ThreeUsersPlayAWholeGameToAGameWinner)
{
    ServerFixture fx;
    // Alice starts one token below the next rank, so the game's token moves her up.
    auto alice0 = fx.accounts.create(
        QStringLiteral("alice"), hashPassword(QStringLiteral("secret"), HashCost::Minimum), 1, wireNow(), 0);
    ASSERT_TRUE(alice0);
    // 19 tokens puts her one below the next rank, so the single token for winning the game moves
    // her up.
    fx.accounts.addStats(alice0->id, 0, 19, 0, 0);

    ServerTestClient &alice = fx.member(QStringLiteral("alice"));
    ServerTestClient &bob = fx.member(QStringLiteral("bob"));
    ServerTestClient &carol = fx.member(QStringLiteral("carol"));
    ASSERT_TRUE(alice.join(kOpenRoom));
    // With minPlayers at 2, a room holding one player stays Idle.
    EXPECT_EQ(waitState(alice, kOpenRoom, GamePhase::Idle).State, 0) << "one player: no game";
    ASSERT_TRUE(bob.join(kOpenRoom));
    // The second player meets minPlayers, so a new game starts at round index 0.
    const TGameRecord prepare = waitState(alice, kOpenRoom, GamePhase::Prepare);
    EXPECT_EQ(prepare.IsNewGame, 1);
    EXPECT_EQ(prepare.RoundIndex, 0);
    // Round 0 of two is not the final round, so no final-round text is sent.
    EXPECT_EQ(prepare.FinalRoundText.Get(), QString());
    ASSERT_TRUE(carol.join(kOpenRoom));
    waitState(carol, kOpenRoom, GamePhase::Prepare); // joined mid-prepare: sees it

    // Round 1: pictures and captions.
    fx.game(kOpenRoom).advance();
    TGameRecord picture = waitState(carol, kOpenRoom, GamePhase::Picture);
    EXPECT_TRUE(picture.PictureUrl.Get().startsWith(fx.web->base() + QStringLiteral("/qor/pictures/")));
    EXPECT_TRUE(picture.PictureUrl.Get().endsWith(QStringLiteral("test%20picture.jpg")));
    // The prepare phase already names the round's picture so clients load it early.
    EXPECT_EQ(prepare.PictureUrl.Get(), picture.PictureUrl.Get());
    EXPECT_EQ(picture.HasOwnStatus, 1);
    EXPECT_EQ(picture.CaptionSent, 0);
    // Every caption and vote of this round must carry this game id.
    const int32_t game1 = picture.GameId;
    sendCaption(alice, kOpenRoom, game1, QStringLiteral("Alice one"));
    sendCaption(bob, kOpenRoom, game1, QStringLiteral("Bob one"));
    sendCaption(carol, kOpenRoom, game1, QStringLiteral("Carol one"));
    for (ServerTestClient *c : {&alice, &bob, &carol})
        EXPECT_TRUE(c->waitFor(ServerCode::CaptionAccepted,
                               [&](const ServerCommand &x) { return x.header.ParamC == game1; }));
    // A second caption needs a retract first; a caption for another round is refused.
    sendCaption(carol, kOpenRoom, game1, QStringLiteral("Carol again"));
    // Carol already has an accepted caption, so a second one is refused until she retracts.
    EXPECT_TRUE(carol.waitError().contains(QStringLiteral("retract")));
    sendCaption(carol, kOpenRoom, game1 + 100, QStringLiteral("Wrong round"));
    // A game id that is not the current round's is refused as if captions were closed.
    EXPECT_EQ(carol.waitError(), QStringLiteral("Captions are not taken now"));
    OutFields retract;
    retract.paramA = kOpenRoom;
    retract.paramC = game1;
    carol.send(ClientCode::RetractCaption, retract);
    EXPECT_TRUE(carol.waitFor(ServerCode::CaptionRetracted));
    sendCaption(carol, kOpenRoom, game1, QStringLiteral("Carol two"));
    EXPECT_TRUE(carol.waitFor(ServerCode::CaptionAccepted));

    // Voting: own caption refused, others accepted.
    fx.game(kOpenRoom).advance();
    waitState(alice, kOpenRoom, GamePhase::Voting);
    auto forVoting = alice.waitFor(ServerCode::CaptionsForVoting);
    ASSERT_TRUE(forVoting);
    const QList<Caption> list = captionList(*forVoting);
    ASSERT_EQ(list.size(), 3);
    EXPECT_GE(indexOfText(list, QStringLiteral("Carol two")), 0);
    // Voting lists only the caption that stood after the retract, so three captions remain, not
    // four.
    EXPECT_LT(indexOfText(list, QStringLiteral("Carol one")), 0);
    for (const Caption &c : list)
        EXPECT_EQ(c.votes, 0);

    // A newcomer in the middle of voting sees the phase and the captions.
    ServerTestClient &dave = fx.user(QStringLiteral("dave"));
    ASSERT_TRUE(dave.join(kOpenRoom));
    const TGameRecord daveView = waitState(dave, kOpenRoom, GamePhase::Voting);
    EXPECT_EQ(daveView.GameId, game1);
    EXPECT_TRUE(dave.waitFor(ServerCode::CaptionsForVoting));

    // In Alice's own list her caption is named by her real name, so indexOf finds it; a vote for
    // it is rejected.
    EXPECT_FALSE(vote(alice, kOpenRoom, game1, indexOf(list, QStringLiteral("alice"))));
    // Index 7 lies past the three captions.
    EXPECT_FALSE(vote(alice, kOpenRoom, game1, 7)) << "no such caption";
    EXPECT_TRUE(vote(alice, kOpenRoom, game1, indexOfText(list, QStringLiteral("Carol two"))));
    // Voting again replaces her earlier vote. The tally below shows one vote for Bob and none for
    // Carol.
    EXPECT_TRUE(vote(alice, kOpenRoom, game1, indexOfText(list, QStringLiteral("Bob one"))))
        << "a vote can change";
    EXPECT_TRUE(vote(bob, kOpenRoom, game1, indexOfText(list, QStringLiteral("Alice one"))));
    EXPECT_TRUE(vote(carol, kOpenRoom, game1, indexOfText(list, QStringLiteral("Alice one"))));

    fx.game(kOpenRoom).advance();
    const TGameRecord results = waitState(bob, kOpenRoom, GamePhase::Captions);
    EXPECT_TRUE(results.VotedAuthor.Get().startsWith(u'<'))
        << "the own status names the voted caption's token";
    auto counted = bob.waitFor(ServerCode::CaptionsResults);
    ASSERT_TRUE(counted);
    const QList<Caption> tally = captionList(*counted);
    // Alice has two votes, from Bob and Carol. Bob has Alice's changed vote. Carol has none,
    // because Alice moved her vote away.
    EXPECT_EQ(tally[indexOf(tally, QStringLiteral("alice"))].votes, 2);
    EXPECT_EQ(tally[indexOf(tally, QStringLiteral("bob"))].votes, 1);
    EXPECT_EQ(tally[indexOf(tally, QStringLiteral("carol"))].votes, 0);

    fx.game(kOpenRoom).advance();
    waitState(alice, kOpenRoom, GamePhase::Ending);
    QString winningCaption;
    TWinnerRecord w1 = winner(alice, &winningCaption);
    EXPECT_EQ(w1.WinnerName.Get(), QStringLiteral("alice"));
    EXPECT_EQ(w1.WinnerVoted, 1);
    EXPECT_EQ(w1.GameOver, 0);
    EXPECT_EQ(winningCaption, QStringLiteral("Alice one"));
    // Two votes give two points in round 1, since Alice voted herself.
    EXPECT_EQ(fx.game(kOpenRoom).gameScore(alice.userId()), 2);
    // The users list comes with the winner, carrying the new points.
    auto usersAfterWin = bob.waitFor(ServerCode::RoomUsers);
    ASSERT_TRUE(usersAfterWin);
    int32_t listed = 0;
    // The users list has a leading int32, the count at byte 4, and fixed-size entries from byte 8.
    std::memcpy(&listed, usersAfterWin->payload.constData() + 4, 4);
    bool alicePoints = false;
    for (int32_t i = 0; i < listed; ++i) {
        TUserListEntry e{};
        std::memcpy(&e, usersAfterWin->payload.constData() + 8 + i * qsizetype(sizeof e), sizeof e);
        if (e.Id == alice.userId())
            alicePoints = e.Points == 2;
    }
    EXPECT_TRUE(alicePoints);

    // Round 2, the final round: bob wins it but never voted, so no points.
    for (ServerTestClient *c : {&alice, &bob, &carol})
        c->drain();
    fx.game(kOpenRoom).advance();
    const TGameRecord finalPrepare = waitState(alice, kOpenRoom, GamePhase::Prepare);
    EXPECT_EQ(finalPrepare.RoundIndex, 1);
    EXPECT_EQ(finalPrepare.IsNewGame, 0);
    // The final round's Prepare carries the configured final-round text.
    EXPECT_EQ(finalPrepare.FinalRoundText.Get(), fx.options.finalRoundText);
    fx.game(kOpenRoom).advance();
    const int32_t game2 = waitState(alice, kOpenRoom, GamePhase::Picture).GameId;
    EXPECT_NE(game2, game1);
    sendCaption(alice, kOpenRoom, game2, QStringLiteral("Alice two"));
    sendCaption(bob, kOpenRoom, game2, QStringLiteral("Bob two"));
    EXPECT_TRUE(alice.waitFor(ServerCode::CaptionAccepted));
    EXPECT_TRUE(bob.waitFor(ServerCode::CaptionAccepted));
    fx.game(kOpenRoom).advance();
    // The filter waits for the round-2 list, which has two captions because Carol sent none.
    auto round2 = carol.waitFor(ServerCode::CaptionsForVoting,
                                [&](const ServerCommand &c) { return captionList(c).size() == 2; });
    ASSERT_TRUE(round2);
    const QList<Caption> list2 = captionList(*round2);
    EXPECT_TRUE(vote(alice, kOpenRoom, game2, indexOfText(list2, QStringLiteral("Bob two"))));
    EXPECT_TRUE(vote(carol, kOpenRoom, game2, indexOfText(list2, QStringLiteral("Bob two"))));
    fx.game(kOpenRoom).advance();
    fx.game(kOpenRoom).advance();
    TWinnerRecord w2 = winner(carol);
    EXPECT_EQ(w2.WinnerName.Get(), QStringLiteral("bob"));
    // Bob won the round without voting, so WinnerVoted is 0 and he gets no points. Alice keeps the
    // top score of 2 and wins the game.
    EXPECT_EQ(w2.WinnerVoted, 0);
    EXPECT_EQ(w2.GameOver, 1);
    EXPECT_EQ(w2.GameWinnerName.Get(), QStringLiteral("alice"));
    EXPECT_EQ(w2.RankUp, 1) << "19 -> 20 tokens: Newbie -> Mortal";

    const Account a = *fx.accounts.findByName(QStringLiteral("alice"));
    const Account b = *fx.accounts.findByName(QStringLiteral("bob"));
    const Account c = *fx.accounts.findByName(QStringLiteral("carol"));
    EXPECT_EQ(a.points, 2);
    EXPECT_EQ(a.tokens, 20);
    // Alice sent one caption in each round.
    EXPECT_EQ(a.captionsSent, 2);
    EXPECT_EQ(a.captionsWon, 1);
    EXPECT_EQ(b.points, 0);
    EXPECT_EQ(b.tokens, 0);
    EXPECT_EQ(b.captionsWon, 1);
    // Carol's retracted caption is not counted: one caption in round 1 and none in round 2.
    EXPECT_EQ(c.captionsSent, 1);
    EXPECT_EQ(c.captionsWon, 0);

    // The rank shows in the users list; then the next game starts.
    OutFields users;
    users.paramA = kOpenRoom;
    bob.send(ClientCode::RequestRoomUsers, users);
    auto list3 = bob.waitFor(ServerCode::RoomUsers);
    ASSERT_TRUE(list3);
    bool seen = false;
    int32_t count = 0;
    std::memcpy(&count, list3->payload.constData() + 4, 4);
    for (int i = 0; i < count; ++i) {
        TUserListEntry e{};
        // Entries are read from byte 8 at a 49-byte stride.
        std::memcpy(&e, list3->payload.constData() + 8 + i * 49, 49);
        if (e.Name.Get() == QStringLiteral("alice")) {
            seen = true;
            EXPECT_EQ(e.Tokens, 20);
            EXPECT_EQ(e.RankIndex, 1);
            EXPECT_EQ(e.RankAbbreviation.Get(), QStringLiteral("M"));
        }
    }
    EXPECT_TRUE(seen);
    // After the final round's Ending, the next advance starts a new game at round 0.
    fx.game(kOpenRoom).advance();
    const TGameRecord next = waitState(alice, kOpenRoom, GamePhase::Prepare);
    EXPECT_EQ(next.IsNewGame, 1);
    EXPECT_EQ(next.RoundIndex, 0);
}

TEST(ServerGame, TooFewPlayersStopTheGameAndNoCaptionsSkipTheVote)
{
    ServerFixture fx;
    ServerTestClient &a = fx.user(QStringLiteral("ann"));
    ServerTestClient &b = fx.user(QStringLiteral("ben"));
    ASSERT_TRUE(a.join(kOpenRoom));
    ASSERT_TRUE(b.join(kOpenRoom));
    waitState(a, kOpenRoom, GamePhase::Prepare);
    fx.game(kOpenRoom).advance();
    waitState(a, kOpenRoom, GamePhase::Picture);
    // With no captions the vote is skipped: a server chat line says so and the next round's
    // Prepare follows.
    fx.game(kOpenRoom).advance(); // nobody wrote anything
    EXPECT_TRUE(a.waitChat(
        [](const ChatLine &l) { return l.text == QStringLiteral("Nobody sent a caption this round."); }));
    EXPECT_EQ(waitState(a, kOpenRoom, GamePhase::Prepare).RoundIndex, 1);
    OutFields leave;
    leave.paramA = kOpenRoom;
    b.send(ClientCode::LeaveRoom, leave);
    EXPECT_TRUE(
        b.waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) { return c.header.ParamA == 0; }));
    fx.game(kOpenRoom).advance();
    // Ann alone is below minPlayers, so the game stops and the room goes Idle.
    waitState(a, kOpenRoom, GamePhase::Idle);
}

TEST(ServerGame, DroppedMemberRejoinsTheRoomWithCaptionAndVote)
{
    ServerFixture fx;
    qint64 now = 1000;
    // A fake clock lets the test move time forward without waiting.
    fx.server->context().setClock([&now] { return now; });
    ServerTestClient *alice = &fx.member(QStringLiteral("alice"));
    ServerTestClient &bob = fx.member(QStringLiteral("bob"));
    ASSERT_TRUE(alice->join(kOpenRoom));
    ASSERT_TRUE(bob.join(kOpenRoom));
    fx.game(kOpenRoom).advance();
    const int32_t gameId = waitState(*alice, kOpenRoom, GamePhase::Picture).GameId;
    sendCaption(*alice, kOpenRoom, gameId, QStringLiteral("mine"));
    sendCaption(bob, kOpenRoom, gameId, QStringLiteral("his"));
    ASSERT_TRUE(alice->waitFor(ServerCode::CaptionAccepted));
    ASSERT_TRUE(bob.waitFor(ServerCode::CaptionAccepted));
    fx.game(kOpenRoom).advance();
    auto list = alice->waitFor(ServerCode::CaptionsForVoting);
    ASSERT_TRUE(list);
    const QList<Caption> voting = captionList(*list);
    const int his = indexOfText(voting, QStringLiteral("his"));
    ASSERT_TRUE(vote(*alice, kOpenRoom, gameId, his));

    alice->close(); // the line drops
    EXPECT_TRUE(bob.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: alice"); }));
    // Sixty seconds is within the rejoin window, so the server puts Alice back into the room.
    now += 60000; // a minute later
    alice = &fx.member(QStringLiteral("alice"));
    alice->send(ClientCode::RequestRoomsList);
    ASSERT_TRUE(alice->waitFor(ServerCode::RoomsList));
    EXPECT_TRUE(alice->waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) {
        return c.header.ParamA == kOpenRoom && c.header.ParamB == alice->userId();
    }));
    const TGameRecord back = waitState(*alice, kOpenRoom, GamePhase::Voting);
    EXPECT_EQ(back.HasOwnStatus, 1);
    EXPECT_EQ(back.CaptionSent, 1);
    // The returned status keeps her caption and names the token of the caption she voted for.
    EXPECT_EQ(back.VotedAuthor.Get(), voting[his].author) << "the token of the caption voted for";
    EXPECT_TRUE(alice->waitFor(ServerCode::CaptionsForVoting));

    // After more than two minutes away the room is not kept.
    alice->close();
    ASSERT_TRUE(bob.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: alice"); }));
    // Another 121 seconds is past two minutes, so the room is not restored.
    now += 121000;
    alice = &fx.member(QStringLiteral("alice"));
    alice->send(ClientCode::RequestRoomsList);
    ASSERT_TRUE(alice->waitFor(ServerCode::RoomsList));
    // Within 200 ms no join into a game room arrives; a join with ParamA 0 is allowed.
    EXPECT_TRUE(alice->noneWithin(ServerCode::UserJoinedRoom, 200,
                                  [](const ServerCommand &c) { return c.header.ParamA != 0; }));
}

TEST(ServerGame, AGameWinnerWhoLeftIsStillNamedAndAGuestNeverRanksUp)
{
    // With one round a game, that round is the final one and decides the game.
    ServerFixture fx([](ServerOptions &o) { o.roundsPerGame = 1; });
    ServerTestClient &g1 = fx.user(QStringLiteral("gone"));
    ServerTestClient &g2 = fx.user(QStringLiteral("stays"));
    ServerTestClient &m = fx.member(QStringLiteral("watcher"));
    for (ServerTestClient *c : {&g1, &g2, &m})
        ASSERT_TRUE(c->join(kOpenRoom));
    fx.game(kOpenRoom).advance();
    const int32_t gameId = waitState(m, kOpenRoom, GamePhase::Picture).GameId;
    sendCaption(g1, kOpenRoom, gameId, QStringLiteral("first"));
    sendCaption(g2, kOpenRoom, gameId, QStringLiteral("second"));
    ASSERT_TRUE(g1.waitFor(ServerCode::CaptionAccepted));
    ASSERT_TRUE(g2.waitFor(ServerCode::CaptionAccepted));
    fx.game(kOpenRoom).advance();
    auto list = m.waitFor(ServerCode::CaptionsForVoting);
    ASSERT_TRUE(list);
    const QList<Caption> captions = captionList(*list);
    EXPECT_TRUE(vote(m, kOpenRoom, gameId, indexOfText(captions, QStringLiteral("first"))));
    EXPECT_TRUE(vote(g2, kOpenRoom, gameId, indexOfText(captions, QStringLiteral("first"))));
    // "first" gets two votes and "second" one, so "gone" wins both the round and the game.
    EXPECT_TRUE(vote(g1, kOpenRoom, gameId, indexOfText(captions, QStringLiteral("second"))));
    fx.game(kOpenRoom).advance();
    // Gone drops after the results phase and before the winner is announced.
    g1.close();
    ASSERT_TRUE(m.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: gone"); }));
    fx.game(kOpenRoom).advance();
    const TWinnerRecord w = winner(m);
    EXPECT_EQ(w.WinnerName.Get(), QStringLiteral("gone"));
    EXPECT_EQ(w.GameOver, 1);
    // The winner record still names a winner who has left.
    EXPECT_EQ(w.GameWinnerName.Get(), QStringLiteral("gone"));
    // Gone is a guest, so winning the game gives no rank-up.
    EXPECT_EQ(w.RankUp, 0);
}

// The vote index is one byte: a round takes at most 256 captions, so every
// caption on the list can be voted for (a 257th row would vote for the first).
TEST(ServerGame, ARoundTakesNoMoreCaptionsThanAVoteCanName)
{
    // All 257 clients connect from one loopback address, so the per-address limit must be above
    // 257.
    ServerFixture fx([](ServerOptions &o) { o.limits.maxConnectionsPerAddress = 300; });
    constexpr int32_t kHall = 9;
    // The Hall takes 1000, so room size does not limit the test; only the caption limit does.
    fx.rooms.append(RoomConfig{kHall, QStringLiteral("Hall"), QStringLiteral("for many"), 1000, 0, 0});
    // The room list was changed after construction, so the server is built again to pick up the
    // Hall.
    fx.makeServer();
    QList<ServerTestClient *> players;
    for (int i = 0; i < 257; ++i) {
        ServerTestClient &c = fx.user(QStringLiteral("p%1").arg(i));
        ASSERT_TRUE(c.join(kHall));
        players.append(&c);
    }
    GameRound &game = fx.game(kHall);
    game.advance();
    const int32_t gameId = waitState(*players.front(), kHall, GamePhase::Picture).GameId;
    // Captions 0 to 255 fill every index a one-byte vote can name.
    for (int i = 0; i < 256; ++i) {
        sendCaption(*players[i], kHall, gameId, QStringLiteral("caption %1").arg(i));
        ASSERT_TRUE(players[i]->waitFor(ServerCode::CaptionAccepted)) << i;
    }
    // The 257th caption is refused with its own error.
    sendCaption(*players.back(), kHall, gameId, QStringLiteral("one too many"));
    EXPECT_EQ(players.back()->waitError(), QStringLiteral("This round has all the captions it can take"));
    // The refused caption did not enter the round.
    EXPECT_EQ(game.captionCount(), 256);
}
