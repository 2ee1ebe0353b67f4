// Fair play in the server's game: voters learn no authors before the results
// (opaque tokens of the round, the own caption named), the vote mark holds for
// names of any length, ties go to the caption sent first with a line saying
// so, the end of a game lists its scores, and a dropped player's seat,
// caption, vote and score wait for them.
#include "server_game_helpers.h"

using namespace qor;
using namespace qor::testkit;

namespace
{

// Plays a round up to the voting phase: each client sends "<name>'s caption"
// in the order given. Returns the game id.
int32_t captionsIn(ServerFixture &fx, const QList<ServerTestClient *> &players)
{
    for (ServerTestClient *c : players)
        c->drain(); // only this round's commands from here
    fx.game(kOpenRoom).advance();
    const int32_t gameId = waitState(*players.front(), kOpenRoom, GamePhase::Picture).GameId;
    for (ServerTestClient *c : players) {
        sendCaption(*c, kOpenRoom, gameId, c->name() + QStringLiteral("'s caption"));
        EXPECT_TRUE(c->waitFor(ServerCode::CaptionAccepted));
    }
    fx.game(kOpenRoom).advance();
    return gameId;
}

QList<Caption> votingList(ServerTestClient &c)
{
    auto list = c.waitFor(ServerCode::CaptionsForVoting);
    EXPECT_TRUE(list.has_value()) << qPrintable(c.name());
    return list ? captionList(*list) : QList<Caption>{};
}

QString captionOf(const ServerTestClient &c)
{
    return c.name() + QStringLiteral("'s caption");
}

} // namespace

TEST(ServerFairPlay, VotersSeeTokensOnlyTheirOwnNameAndTheResultsNameTheAuthors)
{
    ServerFixture fx;
    const QString longName = QStringLiteral("twentycharacternamex"); // 20: longer than the voted-author field
    ServerTestClient &ann = fx.member(QStringLiteral("ann"));
    ServerTestClient &longest = fx.member(longName);
    ServerTestClient &cid = fx.user(QStringLiteral("cid"));
    for (ServerTestClient *c : {&ann, &longest, &cid})
        ASSERT_TRUE(c->join(kOpenRoom));
    const int32_t gameId = captionsIn(fx, {&ann, &longest, &cid});

    QHash<QString, QString> tokenOfText; // the same token for every voter
    for (ServerTestClient *c : {&ann, &longest, &cid}) {
        const QList<Caption> list = votingList(*c);
        ASSERT_EQ(list.size(), 3);
        for (const Caption &caption : list) {
            if (caption.text == captionOf(*c)) {
                EXPECT_EQ(caption.author, c->name()) << "the own caption names its author";
                EXPECT_EQ(caption.authorId, c->userId());
                continue;
            }
            EXPECT_TRUE(caption.author.startsWith(u'<') && caption.author.size() <= 16)
                << qPrintable(c->name()) << " sees " << qPrintable(caption.author);
            EXPECT_EQ(caption.authorId, 0) << "no user id gives the author away";
            for (ServerTestClient *other : {&ann, &longest, &cid})
                EXPECT_FALSE(caption.author.contains(other->name(), Qt::CaseInsensitive));
            if (tokenOfText.contains(caption.text)) {
                EXPECT_EQ(tokenOfText.value(caption.text), caption.author);
            }
            tokenOfText.insert(caption.text, caption.author);
        }
    }
    ASSERT_EQ(tokenOfText.size(), 3);

    // Ann votes for the long name's caption; back in the room during voting
    // her own status names that caption by the token her list carries.
    ann.drain();
    ASSERT_TRUE(ann.join(0));
    ASSERT_TRUE(ann.join(kOpenRoom));
    waitState(ann, kOpenRoom, GamePhase::Voting);
    const QList<Caption> again = votingList(ann);
    const int target = indexOfText(again, captionOf(longest));
    ASSERT_GE(target, 0);
    ASSERT_TRUE(vote(ann, kOpenRoom, gameId, target));
    ann.drain();
    ASSERT_TRUE(ann.join(0));
    ASSERT_TRUE(ann.join(kOpenRoom));
    const TGameRecord back = waitState(ann, kOpenRoom, GamePhase::Voting);
    const QList<Caption> third = votingList(ann);
    EXPECT_EQ(back.VotedAuthor.Get(), third[target].author) << "the mark's name is the caption's token";
    EXPECT_EQ(third[target].text, captionOf(longest));

    fx.game(kOpenRoom).advance();
    auto results = cid.waitFor(ServerCode::CaptionsResults);
    ASSERT_TRUE(results);
    for (const Caption &caption : captionList(*results)) {
        const QString owner = caption.text.left(caption.text.indexOf(QStringLiteral("'s caption")));
        EXPECT_EQ(caption.author, owner) << "the results name the real authors";
        EXPECT_NE(caption.authorId, 0);
    }
}

TEST(ServerFairPlay, TiesGoToTheCaptionSentFirstAndTheGameEndListsItsScores)
{
    ServerFixture fx; // two rounds a game
    ServerTestClient &xia = fx.user(QStringLiteral("xia"));
    ServerTestClient &yan = fx.user(QStringLiteral("yan"));
    ServerTestClient &zed = fx.user(QStringLiteral("zed"));
    for (ServerTestClient *c : {&xia, &yan, &zed})
        ASSERT_TRUE(c->join(kOpenRoom));
    const auto voteFor = [&](ServerTestClient &voter, int32_t gameId, const QList<Caption> &list,
                             ServerTestClient &author) {
        EXPECT_TRUE(vote(voter, kOpenRoom, gameId, indexOfText(list, captionOf(author))));
    };

    // Round 1: xia 2 votes, yan 1: no tie; xia scores 2.
    int32_t gameId = captionsIn(fx, {&xia, &yan, &zed});
    QList<Caption> list = votingList(xia);
    voteFor(xia, gameId, list, yan);
    voteFor(yan, gameId, list, xia);
    voteFor(zed, gameId, list, xia);
    fx.game(kOpenRoom).advance();
    fx.game(kOpenRoom).advance();
    EXPECT_EQ(winner(zed).WinnerName.Get(), QStringLiteral("xia"));
    fx.game(kOpenRoom).advance();
    waitState(xia, kOpenRoom, GamePhase::Prepare);

    // Final round: one vote each. Yan sent first, so yan wins (2 points, doubled),
    // and the game is a tie on 2 points that xia reached first.
    gameId = captionsIn(fx, {&yan, &zed, &xia});
    list = votingList(xia);
    voteFor(xia, gameId, list, yan);
    voteFor(yan, gameId, list, zed);
    voteFor(zed, gameId, list, xia);
    fx.game(kOpenRoom).advance();
    fx.game(kOpenRoom).advance();
    const TWinnerRecord w = winner(zed);
    EXPECT_EQ(w.WinnerName.Get(), QStringLiteral("yan")) << "the caption sent first wins the tie";
    EXPECT_EQ(w.GameOver, 1);
    EXPECT_EQ(w.GameWinnerName.Get(), QStringLiteral("xia")) << "the score reached first wins the game";
    QStringList lines;
    spinUntil([&] {
        while (auto line =
                   zed.waitChat([](const ChatLine &l) { return l.from == QStringLiteral("server"); }, 0))
            lines << line->text;
        return lines.contains(QStringLiteral("Game scores: xia 2, yan 2, zed 0"));
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("Tie on 1 vote: the caption sent first wins.")))
        << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Tie on 2 points: the player who reached them first wins the game.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Game scores: xia 2, yan 2, zed 0")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Tie on 2 votes: the caption sent first wins.")))
        << "round 1 had no tie";
}

TEST(ServerFairPlay, ADroppedGuestKeepsSeatScoreCaptionAndVote)
{
    ServerFixture fx; // two rounds a game; the tiny room holds two
    ServerTestClient *gus = &fx.user(QStringLiteral("gus"));
    ServerTestClient &hal = fx.user(QStringLiteral("hal"));
    const int32_t gusId = gus->userId();
    ASSERT_TRUE(gus->join(kTinyRoom));
    EXPECT_EQ(waitState(*gus, kTinyRoom, GamePhase::Idle).Unused1, 1)
        << "a waiting room says how many it needs";
    ASSERT_TRUE(hal.join(kTinyRoom));
    GameRound &game = fx.game(kTinyRoom);
    const auto backAgain = [&] {
        gus = &fx.user(QStringLiteral("gus"));
        EXPECT_EQ(gus->userId(), gusId) << "a guest back in time is the same player";
        gus->send(ClientCode::RequestRoomsList);
        EXPECT_TRUE(gus->waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) {
            return c.header.ParamA == kTinyRoom && c.header.ParamB == gusId;
        }));
    };
    const auto drop = [&] {
        gus->close();
        EXPECT_TRUE(hal.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: gus"); }));
    };

    // Round 1: gus wins and scores 1.
    game.advance();
    int32_t gameId = waitState(hal, kTinyRoom, GamePhase::Picture).GameId;
    sendCaption(*gus, kTinyRoom, gameId, QStringLiteral("gus one"));
    sendCaption(hal, kTinyRoom, gameId, QStringLiteral("hal one"));
    ASSERT_TRUE(gus->waitFor(ServerCode::CaptionAccepted));
    ASSERT_TRUE(hal.waitFor(ServerCode::CaptionAccepted));
    game.advance();
    QList<Caption> list = votingList(hal);
    ASSERT_TRUE(vote(hal, kTinyRoom, gameId, indexOfText(list, QStringLiteral("gus one"))));
    ASSERT_TRUE(vote(*gus, kTinyRoom, gameId, indexOfText(list, QStringLiteral("hal one"))));
    game.advance();
    game.advance();
    waitState(hal, kTinyRoom, GamePhase::Ending);
    ASSERT_EQ(game.gameScore(gusId), 1);

    // The line drops at the end of the round: the held seat keeps the game going.
    drop();
    hal.drain();
    game.advance();
    EXPECT_EQ(waitState(hal, kTinyRoom, GamePhase::Prepare).RoundIndex, 1);
    ServerTestClient &ivy = fx.user(QStringLiteral("ivy"));
    OutFields join;
    join.paramA = kTinyRoom;
    ivy.send(ClientCode::JoinRoom, join);
    EXPECT_EQ(ivy.waitError(), QStringLiteral("The room Tiny Room is full")) << "the seat is held";
    game.advance();
    gameId = waitState(hal, kTinyRoom, GamePhase::Picture).GameId;
    backAgain();
    EXPECT_EQ(waitState(*gus, kTinyRoom, GamePhase::Picture).CaptionSent, 0);
    EXPECT_EQ(game.gameScore(gusId), 1) << "the score waited";

    // Caption and vote of the final round survive a second drop.
    sendCaption(*gus, kTinyRoom, gameId, QStringLiteral("gus two"));
    sendCaption(hal, kTinyRoom, gameId, QStringLiteral("hal two"));
    ASSERT_TRUE(gus->waitFor(ServerCode::CaptionAccepted));
    ASSERT_TRUE(hal.waitFor(ServerCode::CaptionAccepted));
    game.advance();
    list = votingList(*gus);
    const int his = indexOfText(list, QStringLiteral("hal two"));
    ASSERT_TRUE(vote(*gus, kTinyRoom, gameId, his));
    drop();
    backAgain();
    const TGameRecord back = waitState(*gus, kTinyRoom, GamePhase::Voting);
    EXPECT_EQ(back.CaptionSent, 1);
    EXPECT_EQ(back.VotedAuthor.Get(), list[his].author);
    EXPECT_EQ(game.gameScore(gusId), 1);
}

// A guest who logs off (or logs on again over the same line) and comes back
// under the same name within the rejoin window is the same player to the
// round: no vote for the own caption, no second vote, no second caption.
TEST(ServerFairPlay, AGuestLoggingOffAndOnAgainIsTheSamePlayerToTheRound)
{
    const struct {
        const char *way;
        bool logoutFirst;
    } ways[] = {{"logout, then logon", true}, {"a second logon on the line", false}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        ServerFixture fx;
        ServerTestClient &gus = fx.user(QStringLiteral("gus"));
        ServerTestClient &hal = fx.user(QStringLiteral("hal"));
        const int32_t gusId = gus.userId();
        ASSERT_TRUE(gus.join(kOpenRoom));
        ASSERT_TRUE(hal.join(kOpenRoom));
        const int32_t gameId = captionsIn(fx, {&gus, &hal});
        QList<Caption> list = votingList(gus);
        const int own = indexOfText(list, captionOf(gus));
        const int his = indexOfText(list, captionOf(hal));
        ASSERT_TRUE(vote(gus, kOpenRoom, gameId, his));

        if (way.logoutFirst) {
            gus.send(ClientCode::Logout);
            ASSERT_TRUE(hal.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("Leave: gus"); }));
        }
        ASSERT_TRUE(gus.logon(QStringLiteral("gus"))) << qPrintable(gus.lastError);
        EXPECT_EQ(gus.userId(), gusId);
        gus.drain();
        ASSERT_TRUE(gus.join(kOpenRoom));
        list = votingList(gus);
        EXPECT_FALSE(vote(gus, kOpenRoom, gameId, own)) << "a vote for the own caption";
        EXPECT_TRUE(vote(gus, kOpenRoom, gameId, his)); // the same vote again
        fx.game(kOpenRoom).advance();
        auto results = hal.waitFor(ServerCode::CaptionsResults);
        ASSERT_TRUE(results.has_value());
        const QList<Caption> counted = captionList(*results);
        ASSERT_EQ(counted.size(), 2);
        EXPECT_EQ(counted[indexOf(counted, QStringLiteral("hal"))].votes, 1) << "one vote for one player";
        EXPECT_EQ(counted[indexOf(counted, QStringLiteral("gus"))].votes, 0);
    }
}
