// The game panel's cues against a scripted server: the header with the round
// and a large time left that turns red at the end, voting from the keyboard
// (1-9, arrows and Enter) with the own caption marked and not votable and a
// line saying what the vote did, the waiting text of a room without a game,
// the lobby refreshed on the way back, the call for attention, and the
// question before leaving a running game.
#include "formmain_fixture.h"
#include "formmain_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "ui/widgets/ImageButton.h"

using namespace qor;
using namespace qor::test;

namespace
{

TGameRecord roundRecord(uint8_t state, int roundIndex, int32_t timeLeft, bool final = false)
{
    TGameRecord g = gameRecord(state, 3, 9, timeLeft);
    g.RoundIndex = uint8_t(roundIndex);
    if (final)
        g.FinalRoundText.Set(QStringLiteral("Final round! Points count double."));
    return g;
}

int countSent(const std::vector<std::unique_ptr<TQorCommand>> &sent, ClientCode code)
{
    int n = 0;
    for (const auto &c : sent)
        n += c->IsCode(uint8_t(code)) ? 1 : 0;
    return n;
}

} // namespace

class FormMainGameCues : public FormMainFixture
{
  protected:
    void SetUp() override
    {
        openWindow();
        enterGarden();
    }

    // Voting on three captions; the second is the user's own ("me").
    void openVoting()
    {
        serve({gameState(5, roundRecord(gsVoting, 0, 20000)),
               serverFrame(ServerCode::CaptionsForVoting, captionListPayload(captions, 9), 5)});
        sentCommands();
    }

    const std::vector<CaptionSpec> captions{
        {"<3fa01b2c>", "A very short caption", 0}, {"me", "My own one", 0}, {"<0c11d2e9>", "The third", 0}};
};

TEST_F(FormMainGameCues, TheHeaderNamesTheRoundAndShowsTheTimeLeftInRedAtTheEnd)
{
    struct Case {
        uint8_t state;
        int round;
        bool final;
        int32_t timeLeft;
        QString header, bigTime;
        int digits;
        bool hurry;
    } cases[] = {
        {gsPrepare, 0, false, 5000, "Round 1", "5", 5, true},
        {gsPicture, 1, false, 125000, "Round 2", "125", 125, false}, // three digits
        {gsVoting, 1, false, 10000, "Round 2", "10", 10, true},
        {gsCaptions, 1, false, 10001, "Round 2", "10", 10, false},
        {gsPicture, 4, true, 60000, "Final round", "60", 60, false},
        {gsEnding, 4, true, 3000, "Final round", "3", 3, true},
    };
    for (const Case &c : cases) {
        serve(gameState(5, roundRecord(c.state, c.round, c.timeLeft, c.final)));
        EXPECT_EQ(form->lRoundHeader->text(), c.header) << int(c.state);
        EXPECT_EQ(form->lTimeLeftBig->text(), c.bigTime) << int(c.state);
        EXPECT_EQ(form->dgTimeLeft->intValue(), c.digits);
        EXPECT_FALSE(form->dgTimeLeft->checkOverflow(c.digits)) << "every digit shows";
        EXPECT_EQ(form->lTimeLeftBig->property("hurry").toBool(), c.hurry) << c.timeLeft;
        const QColor digits = form->dgTimeLeft->palette().color(QPalette::WindowText);
        EXPECT_EQ(digits == QColor(0xD0, 0x10, 0x10), c.hurry) << c.timeLeft;
    }

    // The timer's ticks turn it red at ten seconds.
    form->tmTimeLeft->stop();
    serve(gameState(5, roundRecord(gsPicture, 0, 11000)));
    EXPECT_FALSE(form->lTimeLeftBig->property("hurry").toBool());
    form->tmTimeLeftTimer();
    EXPECT_EQ(form->lTimeLeftBig->text(), "10");
    EXPECT_TRUE(form->lTimeLeftBig->property("hurry").toBool());
    EXPECT_EQ(form->lTimeLeftBig->palette().color(QPalette::WindowText), QColor(0xD0, 0x10, 0x10));
}

TEST_F(FormMainGameCues, AWaitingRoomSaysWaitingForPlayersWithTheNumberNeeded)
{
    TGameRecord idle = gameRecord(gsIdle, 1);
    idle.Unused1 = 1;
    serve(gameState(5, idle));
    EXPECT_EQ(form->pcCaptions->currentWidget(), form->tsIdle);
    EXPECT_EQ(form->lIdle->text(), "Waiting for players\n1 more player needed");
    EXPECT_EQ(form->lPictureInfo->text(), "Waiting for players\n1 more player needed");
    EXPECT_EQ(form->lRoundHeader->text(), "Waiting for players");
    idle.Unused1 = 3;
    serve(gameState(5, idle));
    EXPECT_EQ(form->lIdle->text(), "Waiting for players\n3 more players needed");
    idle.Unused1 = 123456; // not a count a server of ours sends
    serve(gameState(5, idle));
    EXPECT_EQ(form->lIdle->text(), "Waiting for players");
}

TEST_F(FormMainGameCues, VotingWithNumberKeysArrowsAndEnterNeverForTheOwnCaption)
{
    openVoting();
    QTableWidget *grid = form->sgCaptions;
    EXPECT_EQ(form->OwnCaptionRow(), 1);
    EXPECT_EQ(form->lVoteInfo->text(), "Vote with the keys 1-9, or the arrows and Enter.");

    // The own caption: neither its key nor a click sends a vote.
    QTest::keyClick(grid, Qt::Key_2);
    EXPECT_EQ(form->MarkedRow(), -1);
    EXPECT_EQ(form->lVoteInfo->text(), "That is your own caption: vote for another one.");
    const QRect own = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, own.center());
    EXPECT_EQ(form->MarkedRow(), -1);
    EXPECT_EQ(countSent(sentCommands(), ClientCode::SendVote), 0);

    // Key 3 votes for the third row; the answer says so.
    QTest::keyClick(grid, Qt::Key_3);
    EXPECT_EQ(form->MarkedRow(), 2);
    auto sent = sentCommands();
    ASSERT_EQ(countSent(sent, ClientCode::SendVote), 1);
    EXPECT_EQ(sent.back()->Arg8(), 2);
    serve(serverFrame(ServerCode::VoteAccepted, {}, 5, 0, 9, 2));
    EXPECT_EQ(form->lVoteInfo->text(), "You voted for: The third");
    EXPECT_TRUE(form->VoteConfirmed());

    // Arrows move the row, Enter votes for it; a refusal says why.
    grid->setCurrentCell(2, 0);
    QTest::keyClick(grid, Qt::Key_Up); // the own caption's row
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(countSent(sentCommands(), ClientCode::SendVote), 0);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->currentRow(), 0);
    QTest::keyClick(grid, Qt::Key_Enter);
    sent = sentCommands();
    ASSERT_EQ(countSent(sent, ClientCode::SendVote), 1);
    EXPECT_EQ(sent.back()->Arg8(), 0);
    serve(serverFrame(ServerCode::VoteRejected, {}, 5, 0, 9, 0));
    EXPECT_EQ(form->lVoteInfo->text(), "Your vote was refused: the server did not take it.");
    EXPECT_EQ(form->MarkedRow(), 2) << "the earlier vote stands";

    // Voting over: a late answer says so.
    QTest::keyClick(grid, Qt::Key_1);
    serve({gameState(5, roundRecord(gsCaptions, 0, 8000)),
           serverFrame(ServerCode::VoteRejected, {}, 5, 0, 9, 0)});
    EXPECT_EQ(form->lVoteInfo->text(), "Your vote was refused: voting is over.");
}

TEST_F(FormMainGameCues, VotingOpensWithTheListReadyForKeysAndTabReachesIt)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openVoting();
    EXPECT_TRUE(form->sgCaptions->hasFocus()) << "the number keys work at once";
    form->eMessage->setFocus();
    QTest::keyClick(form->eMessage, Qt::Key_Tab);
    EXPECT_TRUE(form->sgCaptions->hasFocus());
    QTest::keyClick(form->sgCaptions, Qt::Key_1);
    EXPECT_EQ(form->MarkedRow(), 0);
    serve(serverFrame(ServerCode::VoteAccepted, {}, 5, 0, 9, 0));
    EXPECT_TRUE(form->sgCaptions->hasFocus()) << "a vote from the keys keeps the focus in the list";

    // Someone typing a chat line keeps the focus when the next vote opens.
    serve(gameState(5, roundRecord(gsPicture, 1, 60000)));
    form->eMessage->setFocus();
    QTest::keyClicks(form->eMessage, "half a sentence");
    openVoting();
    EXPECT_TRUE(form->eMessage->hasFocus());
}

TEST_F(FormMainGameCues, BackInTheVotingRoomTheOwnStatusMarksTheVoteAndSaysSo)
{
    TGameRecord voting = roundRecord(gsVoting, 0, 20000);
    voting.HasOwnStatus = 1;
    voting.CaptionSent = 1;
    voting.VotedAuthor.Set(QStringLiteral("<0c11d2e9>"));
    serve({gameState(5, voting),
           serverFrame(ServerCode::CaptionsForVoting, captionListPayload(captions, 9), 5)});
    EXPECT_EQ(form->MarkedRow(), 2);
    EXPECT_EQ(form->lVoteInfo->text(), "You voted for: The third");
}

TEST_F(FormMainGameCues, ReturningToTheLobbyAsksForAFreshRoomsList)
{
    serve({serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId),
           serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)});
    EXPECT_EQ(countSent(sentCommands(), ClientCode::RequestRoomsList), 1);
    // Entering a room from the lobby asks for nothing of the kind.
    serve(serverFrame(ServerCode::UserJoinedRoom, {}, 5, kOwnId));
    EXPECT_EQ(countSent(sentCommands(), ClientCode::RequestRoomsList), 0);
}

TEST_F(FormMainGameCues, CaptionEntryAndVotingCallForAttentionOnlyInTheBackground)
{
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(form->isActiveWindow());
    serve(gameState(5, roundRecord(gsPicture, 0, 60000)));
    EXPECT_EQ(form->AttentionRequests(), 1);
    serve(gameState(5, roundRecord(gsPicture, 0, 50000))); // the same page again: no second call
    EXPECT_EQ(form->AttentionRequests(), 1);
    openVoting();
    EXPECT_EQ(form->AttentionRequests(), 2);
    serve(gameState(5, roundRecord(gsCaptions, 0, 8000)));
    EXPECT_EQ(form->AttentionRequests(), 2) << "results need nobody";

    // The setting turns it off.
    profile->AttentionCue = false;
    serve(gameState(5, roundRecord(gsPicture, 1, 60000)));
    EXPECT_EQ(form->AttentionRequests(), 2);
    profile->AttentionCue = true;

    // In front, the window does not call.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(form->isActiveWindow());
    serve(gameState(5, roundRecord(gsVoting, 1, 20000)));
    EXPECT_EQ(form->AttentionRequests(), 2);
}

TEST_F(FormMainGameCues, BackAndQuitDuringAGameAskOnceOutsideAGameNot)
{
    serve(gameState(5, roundRecord(gsPicture, 0, 60000)));
    confirmAnswer = false;
    form->aBack->trigger();
    EXPECT_EQ(questions, QStringList{"Leave the game in progress?"});
    EXPECT_EQ(countSent(sentCommands(), ClientCode::LeaveRoom), 0) << "staying: nothing sent";
    form->aExit->trigger();
    EXPECT_TRUE(form->isVisible()) << "staying: the window stays";
    EXPECT_EQ(questions.size(), 2);

    // Yes to Quit: one question, then the window closes.
    confirmAnswer = true;
    questions.clear();
    form->aExit->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(form->isVisible());
}

// While "Leave the game in progress?" is open the room it is about can go:
// the answer must neither touch the room that was nor leave the one we are in.
TEST_F(FormMainGameCues, BackAnsweredAfterTheServerMovedUsToTheLobbyLeavesNothing)
{
    serve(roomsList({{roomRecord(0, "Lobby"), gameRecord(gsIdle, 1)},
                     {roomRecord(5, "Garden"), gameRecord(gsPicture, 3)}}));
    serve(gameState(5, roundRecord(gsPicture, 0, 60000)));
    TFormMain::DefaultConfirm = [this](const QString &question) {
        questions << question;
        serve({serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId),
               serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)});
        return true;
    };
    form->aBack->trigger();
    EXPECT_EQ(questions, QStringList{"Leave the game in progress?"});
    ASSERT_TRUE(client.CurrentRoom);
    EXPECT_EQ(client.CurrentRoomId(), 0);
    EXPECT_EQ(countSent(sentCommands(), ClientCode::LeaveRoom), 0) << "no leave for a room already left";
    EXPECT_FALSE(form->CloseToLogon()) << "Back in the lobby logs off; this Yes was about the game";
}

TEST_F(FormMainGameCues, BackAnsweredAfterTheConnectionDroppedClosesTowardsTheLogon)
{
    serve(gameState(5, roundRecord(gsPicture, 0, 60000)));
    TFormMain::DefaultConfirm = [this](const QString &question) {
        questions << question;
        peer.close();
        EXPECT_TRUE(waitUntil([&] { return !client.CurrentRoom; }));
        return true;
    };
    form->aBack->trigger();
    EXPECT_EQ(questions, QStringList{"Leave the game in progress?"});
    EXPECT_TRUE(form->CloseToLogon());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FormMainGameCues, OutsideAGameBackAsksNothing)
{
    serve(gameState(5, gameRecord(gsIdle, 1)));
    form->aBack->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(countSent(sentCommands(), ClientCode::LeaveRoom), 1);
}

// Pictures of the caption, voting and results pages with these cues, written
// to the build folder ("screenshots/" next to the test program) for a person
// to look at. The checks only make sure the pictures were taken.
TEST_F(FormMainGameCues, ScreenshotsOfTheCaptionVotingAndResultsPages)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto shot = [&](const QString &name) {
        QCoreApplication::processEvents();
        const QString path = folder + QStringLiteral("/game-%1.png").arg(name);
        EXPECT_TRUE(form->grab().save(path)) << qPrintable(path);
        EXPECT_GT(QFileInfo(path).size(), 0);
    };
    form->resize(890, 634);
    form->Downloads = instantDownloads(roundPicture());

    serve(gameState(5, roundRecord(gsPicture, 1, 8000)));
    for (int i = 0; i < 20; ++i)
        form->tmIfaceTimer(); // the picture arrives and fades in
    form->eCaption->setPlainText(QStringLiteral("When the cat finds the laser pointer"));
    shot(QStringLiteral("caption"));

    openVoting();
    QTest::keyClick(form->sgCaptions, Qt::Key_3);
    serve(serverFrame(ServerCode::VoteAccepted, {}, 5, 0, 9, 2));
    form->sgCaptions->setFocus();
    shot(QStringLiteral("voting"));

    const std::vector<CaptionSpec> results{
        {"ann", "A very short caption", 1}, {"me", "My own one", 2}, {"cy", "The third", 1}};
    serve({gameState(5, roundRecord(gsCaptions, 0, 8000)),
           serverFrame(ServerCode::CaptionsResults, captionListPayload(results, 9), 5),
           serverFrame(ServerCode::ChatMessage,
                       MakeChatRecord("server", "", "Tie on 1 vote: the caption sent first wins."), 5)});
    shot(QStringLiteral("results"));
}
