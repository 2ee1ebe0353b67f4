// The game panel: the pages by game state, caption entry, voting, results,
// the winner page and the game clock.
#include "formmain_fixture.h"

#include <QLCDNumber>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "ui/widgets/ActionButton.h"

using namespace qor;
using namespace qor::test;

// Each test starts with the window open and the user in room 5 "Garden", so game frames addressed
// to room 5 drive the game panel of the current room.
class FormMainGame : public FormMainFixture
{
  protected:
    void SetUp() override
    {
        openWindow();
        enterGarden();
    }

    // Clicks the centre of the row's last column, so the click lands on the caption text both in
    // the one-column voting grid and in the three-column results grid.
    void clickRow(int row)
    {
        QTableWidget *grid = form->sgCaptions;
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->columnCount() - 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Reads everything the client sent since the last read, fails the test unless exactly one
    // command came, and returns the first one, or null when nothing was sent.
    std::unique_ptr<TQorCommand> onlySent()
    {
        auto sent = sentCommands();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? nullptr : std::move(sent[0]);
    }

    // Author, caption text and vote count; the counts show only on the results page, e.g. bob's 5
    // appears in row 1, column 0.
    const std::vector<CaptionSpec> captions{
        {"ann", "A very short caption", 2}, {"bob", "Another one", 5}, {"cy", "The third", 0}};
};

TEST_F(FormMainGame, TheCaptionsGridFillsForVotingAndAVoteIsSent)
{
    // Both frames go in one serve, so the voting state and its captions list have both been
    // handled before the checks below run.
    serve({gameState(5, gameRecord(gsVoting, 3, 9, 20000)),
           serverFrame(ServerCode::CaptionsForVoting, captionListPayload(captions, 9), 5)});
    EXPECT_EQ(form->pcCaptions->currentWidget(), form->tsCaptions);
    EXPECT_TRUE(form->pCaptionsTitle->isVisible());
    EXPECT_EQ(form->lCaptionsTitle->text(), "Choose your best caption!");
    QTableWidget *grid = form->sgCaptions;
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "A very short caption");
    EXPECT_EQ(grid->item(2, 0)->text(), "The third");
    EXPECT_EQ(form->MarkedRow(), -1);
    // Each row must be at least 18 pixels high, so that short captions stay clickable.
    for (int row = 0; row < 3; ++row)
        EXPECT_GE(grid->rowHeight(row), 18);

    // The mark appears as soon as the row is clicked, before any answer from the server.
    clickRow(1);
    EXPECT_EQ(form->MarkedRow(), 1);
    EXPECT_FALSE(grid->isEnabled()); // locked until the server answers
    EXPECT_FALSE(form->VoteConfirmed());
    auto vote = onlySent();
    ASSERT_TRUE(vote);
    EXPECT_TRUE(vote->IsCode(uint8_t(ClientCode::SendVote)));
    EXPECT_EQ(vote->Arg8(), 1);
    EXPECT_EQ(vote->ParamA(), 5);
    // The grid is disabled while the vote is pending, so this click neither moves the mark nor
    // sends a second vote.
    clickRow(2); // the grid is locked: no second vote
    EXPECT_EQ(form->MarkedRow(), 1);

    // A refused vote brings back the earlier mark.
    serve(serverFrame(ServerCode::VoteRejected, {}, 5, 0, 9, 1));
    // The mark goes back to what it was before the vote, here no row at all.
    EXPECT_EQ(form->MarkedRow(), -1);
    EXPECT_TRUE(grid->isEnabled());

    clickRow(2);
    EXPECT_EQ(onlySent()->Arg8(), 2);
    serve(serverFrame(ServerCode::VoteAccepted, {}, 5, 0, 9, 2));
    EXPECT_EQ(form->MarkedRow(), 2);
    EXPECT_TRUE(form->VoteConfirmed());
    EXPECT_TRUE(grid->isEnabled());

    // The results show votes, authors and captions; the grid takes no clicks.
    serve({gameState(5, gameRecord(gsCaptions, 3, 9, 10000)),
           serverFrame(ServerCode::CaptionsResults, captionListPayload(captions, 9), 5)});
    EXPECT_EQ(form->lCaptionsTitle->text(), "Votes received");
    // Results have three columns: votes, author, caption.
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->text(), "5");
    EXPECT_EQ(grid->item(1, 1)->text(), "bob");
    EXPECT_EQ(grid->item(1, 2)->text(), "Another one");
    EXPECT_FALSE(grid->isEnabled());
}

TEST_F(FormMainGame, CaptionEntrySendsRetractsAndSendsAgain)
{
    serve(gameState(5, gameRecord(gsPicture, 3, 9, 30000)));
    EXPECT_EQ(form->pcCaptions->currentWidget(), form->tsEnterCaption);
    QTextEdit *editor = form->eCaption;
    ASSERT_TRUE(editor->isEnabled());

    // Pasted line breaks go; the text stops at 300 characters.
    editor->insertPlainText("line one\nline\ttwo");
    // The newline and the tab are both dropped: "line one" (8) plus "linetwo" (7) gives the 15
    // counted below.
    EXPECT_EQ(editor->toPlainText(), "line onelinetwo");
    EXPECT_EQ(form->lCaptionResult->text(), "chars: 15/300");
    // 301 characters are cut to the limit of 300.
    editor->setPlainText(QString(301, 'a'));
    EXPECT_EQ(editor->toPlainText().size(), 300);
    EXPECT_EQ(form->lCaptionResult->text(), "chars: 300/300");

    // The surrounding spaces are trimmed before sending, as the decoded record shows.
    editor->setPlainText("  A fine caption  ");
    editor->setFocus();
    // Return sends the caption instead of adding a line break.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(form->lCaptionResult->text(), "Sending caption to server...");
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(form->btSendCaption->isVisible());
    auto caption = onlySent();
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->IsCode(uint8_t(ClientCode::SendCaption)));
    PayloadReader reader = caption->Reader();
    CaptionData data;
    ASSERT_TRUE(ReadCaptionRecord(reader, data));
    EXPECT_EQ(data.Text, "A fine caption");

    // After the server accepts, the hidden button comes back as a retract button.
    serve(serverFrame(ServerCode::CaptionAccepted, {}, 5, 0, 9));
    EXPECT_EQ(form->lCaptionResult->text(), "Your caption was accepted");
    EXPECT_TRUE(form->btSendCaption->isVisible());
    EXPECT_EQ(form->btSendCaption->text(), "Retract caption");

    form->btSendCaption->click();
    EXPECT_EQ(form->lCaptionResult->text(), "Retracting caption...");
    EXPECT_TRUE(onlySent()->IsCode(uint8_t(ClientCode::RetractCaption)));
    serve(serverFrame(ServerCode::CaptionRetracted, {}, 5, 0, 9));
    EXPECT_EQ(form->lCaptionResult->text(), "Your caption was retracted");
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(form->btSendCaption->text(), "Send caption");

    // A blank caption is not sent; Enter is swallowed all the same.
    editor->setPlainText("   ");
    // A caption of only spaces sends nothing, the text stays as it was, and Return adds no line
    // break.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(sentCommands().empty());
    EXPECT_EQ(editor->toPlainText(), "   ");
}

// A state that carries the user's own status with a caption already sent replaces the editor's
// text with a notice and locks it.
TEST_F(FormMainGame, ACaptionAlreadySentCannotBeSentAgain)
{
    TGameRecord game = gameRecord(gsPicture, 3, 9, 30000);
    game.HasOwnStatus = 1;
    game.CaptionSent = 1;
    serve(gameState(5, game));
    EXPECT_EQ(form->eCaption->toPlainText(), "The caption has been already sent...");
    EXPECT_FALSE(form->eCaption->isEnabled());
    EXPECT_FALSE(form->btSendCaption->isVisible());
}

// RoundIndex counts from zero, so 2 reads "round 3"; a non-empty final-round text turns the
// heading into "a final round" whatever the index is, and it also shows the round info.
TEST_F(FormMainGame, PreparingTexts)
{
    struct Case {
        bool newGame;
        QString finalText;
        uint8_t round;
        QString expected;
    };
    for (const Case &c :
         {Case{true, "", 0, "Preparing for a new game"}, Case{false, "", 2, "Preparing for a new round 3"},
          Case{false, "Make it rhyme", 4, "Preparing for a final round"}}) {
        TGameRecord game = gameRecord(gsPrepare, 3, 9, 5000);
        game.IsNewGame = c.newGame;
        game.RoundIndex = c.round;
        game.FinalRoundText.Set(c.finalText);
        serve(gameState(5, game));
        EXPECT_EQ(form->pcCaptions->currentWidget(), form->tsPrepare);
        EXPECT_EQ(form->lPrepare->text(), c.expected);
        EXPECT_EQ(form->lInstruction->text().isEmpty() || form->lInstruction->isHidden(),
                  c.finalText.isEmpty());
        EXPECT_EQ(form->lRoundInfo->isVisible(), !c.finalText.isEmpty());
    }
}

// 3500 ms shows 3, since the display counts whole seconds rounded down; each tick takes 1000 ms
// off: 2500, 1500, then 500, which shows 0 while the panel stays visible.
TEST_F(FormMainGame, TheGameClockCountsDown)
{
    serve(gameState(5, gameRecord(gsPicture, 3, 9, 3500)));
    EXPECT_TRUE(form->pTimeLeft->isVisible());
    EXPECT_EQ(form->dgTimeLeft->intValue(), 3);
    // The 1-second timer, one tick at a time (no real waiting).
    form->tmTimeLeft->stop();
    form->tmTimeLeftTimer();
    EXPECT_EQ(form->dgTimeLeft->intValue(), 2);
    EXPECT_EQ(client.CurrentRoom->TimeLeft(), 2500);
    form->tmTimeLeftTimer();
    form->tmTimeLeftTimer();
    EXPECT_EQ(form->dgTimeLeft->intValue(), 0);
    EXPECT_TRUE(form->pTimeLeft->isVisible()); // 500 ms are left
    form->tmTimeLeftTimer();
    EXPECT_EQ(client.CurrentRoom->TimeLeft(), 0);
    EXPECT_FALSE(form->pTimeLeft->isVisible());
    form->tmTimeLeftTimer(); // never below zero
    EXPECT_EQ(client.CurrentRoom->TimeLeft(), 0);
}

// A round that is not the last names the round winner; a game over names the game winner, whose
// prize is a Token unless RankUp is set; WinnerVoted false adds a line about the round winner. The
// checks read the labels' fullText property, not their shown text.
TEST_F(FormMainGame, TheWinnerPage)
{
    struct Case {
        bool gameOver, rankUp, winnerVoted;
        QString wonUser, info;
    };
    const QString noVote = "kim gets the votes but not the points. They never voted!";
    for (const Case &c :
         {Case{false, false, true, "kim wins the round!", ""},
          Case{true, false, true, "zed is the game winner, who receives a Token!", ""},
          Case{true, true, false, "zed is the game winner, who moves up the ranks!", noVote}}) {
        TWinnerRecord w{};
        w.WinnerName.Set("kim");
        w.GameOver = c.gameOver;
        w.RankUp = c.rankUp;
        w.WinnerVoted = c.winnerVoted;
        w.GameWinnerName.Set("zed");
        serve({gameState(5, gameRecord(gsEnding, 3, 9, 8000)),
               serverFrame(ServerCode::Winner, MakeWinnerRecord(w, "Sunny with a chance of shed"), 5)});
        EXPECT_EQ(form->pcCaptions->currentWidget(), form->tsWinner);
        EXPECT_EQ(form->lWonCaption->text(), "Sunny with a chance of shed");
        EXPECT_EQ(form->lWonUser->property("fullText").toString(), c.wonUser);
        EXPECT_EQ(form->lGameWinInfo->property("fullText").toString(), c.info);
    }
}

// The caption editor has to be enabled before it can take the focus that the chat keys are pressed
// in.
TEST_F(FormMainGame, CtrlHomeAndCtrlEndScrollTheChatFromTheCaptionEditor)
{
    serve(gameState(5, gameRecord(gsPicture, 3, 9, 30000)));
    ASSERT_TRUE(form->eCaption->isEnabled());
    expectCtrlHomeAndEndScrollTheChat(form->eCaption);
}
