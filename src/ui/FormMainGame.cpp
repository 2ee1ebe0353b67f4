// TFormMain: the game panel's pages and the game events: preparing, entering
// and sending the caption, the winner page and the final-round banner.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainStyle.h"
#include "ui/widgets/ActionButton.h"
#include "ui/widgets/FocusFrame.h"
#include "ui/widgets/ImagePanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor
{

using namespace ui;

namespace
{
// The caption editor's limit in characters: eCaptionChange cuts longer text down to it, and the
// counter under the editor shows the length against it.
constexpr int kMaxCaptionLength = 300;
} // namespace

// One button carries either the send or the retract action. OnCaptionAcceptedEvent and
// OnCaptionRetractedEvent swap the action through here. The action is enabled along with the
// button because eCaptionKeyPress only triggers it while the button is enabled.
void TFormMain::SetButtonAction(QAction *action)
{
    btSendCaption->SetAction(action);
    btSendCaption->setVisible(true);
    action->setEnabled(true);
    btSendCaption->setEnabled(true);
}

// Repaints the game panel for the room shown. It sets the final-round banner first, then picks the
// page and its texts from the game state. After the switch it reloads the picture if needed and
// refreshes the header, timer and title strip. An unknown state returns before those shared steps.
void TFormMain::OnGameStateChanged(int32_t roomId)
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    // An event for another room, or one that arrives after the line dropped, leaves the panel as
    // it is.
    if (!FClient->IsConnected() || !room || room->Id() != roomId)
        return;
    // The final-round banner.
    const QString instruction = room->FinalRoundText();
    // A non-empty final-round text marks the final round. The typing animation and the sound start
    // only when the banner is hidden. Repeated state events within the final round therefore
    // neither restart the typing nor replay the sound.
    if (!instruction.isEmpty()) {
        if (lRoundInfo->isHidden()) {
            Bevel4->hide();
            SetRoundInfoAnimation(QStringLiteral("Typing"));
            lRoundInfo->show();
            Bevel4->show();
            PlayEffect(QStringLiteral("final_round.mp3"));
        }
        lInstruction->setText(instruction);
        lInstruction->show();
    } else {
        lInstruction->hide();
        lRoundInfo->hide();
        SetRoundInfoAnimation(QString());
    }

    // The page before the switch tells a first arrival on a page from a repeat of the same state.
    // Only a first arrival calls for attention and moves the focus.
    const QWidget *pageBefore = pcCaptions->currentWidget();
    switch (room->GameState()) {
    case gsIdle:
        FCaptionsTitleOn = false;
        pcCaptions->setCurrentWidget(tsIdle);
        // Only at exactly full brightness: clears FFadeIn and sets FFadeLeft back to the whole
        // FFadeDuration.
        if (FBrightness == 100) {
            FFadeIn = false;
            FFadeLeft = FFadeDuration;
        }
        ShowWaiting(room);
        break;
    case gsPrepare:
        FCaptionsTitleOn = false;
        lPrepare->clear();
        lPictureInfo->show();
        // A new game comes first, then a numbered round, then the final round. The round shown is
        // one-based: RoundIndex 2 gives "Preparing for a new round 3".
        if (room->IsNewGame())
            lPrepare->setText(QStringLiteral("Preparing for a new game"));
        else if (instruction.isEmpty())
            lPrepare->setText(QStringLiteral("Preparing for a new round %1").arg(room->RoundIndex() + 1));
        else
            lPrepare->setText(QStringLiteral("Preparing for a final round"));
        pcCaptions->setCurrentWidget(tsPrepare);
        // The grid is cut to one empty row and the winner and vote texts are cleared. Without
        // this, the last round's captions and winner would still show when the next round reaches
        // those pages.
        sgCaptions->setRowCount(1);
        sgCaptions->clearContents();
        lWonUser->clear();
        lGameWinInfo->clear();
        lWonCaption->clear();
        lVoteInfo->clear();
        break;
    case gsPicture:
        FCaptionsTitleOn = false;
        pcCaptions->setCurrentWidget(tsEnterCaption);
        // After a send, a repeat of the picture state shows a locked notice with no button, so the
        // same round cannot be sent twice.
        if (room->OwnCaptionSent()) {
            eCaption->setPlainText(QStringLiteral("The caption has been already sent..."));
            eCaption->setEnabled(false);
            btSendCaption->setEnabled(false);
            btSendCaption->hide();
        } else {
            // Back after a dropped line in the same round: the unsent text
            // is still there.
            TGameResume &resume = ResumeState();
            // The saved text returns only for the same game id that RememberResume stored with it.
            // It is cleared either way, so it is restored at most once.
            const bool resumed = !resume.UnsentCaption.isEmpty() && resume.GameId == room->GameId();
            if (resumed)
                eCaption->setPlainText(resume.UnsentCaption);
            else
                eCaption->clear();
            resume.UnsentCaption.clear();
            eCaption->setEnabled(true);
            // These mark the round being written for. aSendCaptionExecute sends the milliseconds
            // elapsed since FCaptionStart, and RememberResume stores FCaptionGameId with an unsent
            // text.
            FCaptionGameId = room->GameId();
            FCaptionStart = QDateTime::currentDateTime();
            if (FProfile->AutoJumpCaret)
                eCaption->setFocus();
            SetButtonAction(aSendCaption);
            // The attention cue fires only on arriving at the entry page, not on each repeated
            // picture-state event.
            if (pageBefore != tsEnterCaption)
                CallForAttention();
        }
        lCaptionResult->clear();
        break;
    case gsVoting:
        FCaptionsTitleOn = true;
        lCaptionsTitle->setText(QStringLiteral("Choose your best caption!"));
        sgCaptions->setEnabled(true);
        pcCaptions->setCurrentWidget(tsCaptions);
        SetRoundInfoAnimation(QString());
        // Cleared on every voting-state event, not only on arrival.
        FVoteConfirmed = false;
        if (pageBefore != tsCaptions) {
            lVoteInfo->setText(QStringLiteral("Vote with the keys 1-9, or the arrows and Enter."));
            CallForAttention();
        }
        // The argument matches the grid's enabled state: true while voting (clickable), false for
        // the votes-received view.
        FillCaptionsGrid(true);
        // Ready for the number keys, unless the user is in the middle of a chat line.
        if (pageBefore != tsCaptions && FProfile->AutoJumpCaret && eMessage->text().isEmpty())
            sgCaptions->setFocus(Qt::OtherFocusReason);
        break;
    case gsCaptions:
        FCaptionsTitleOn = true;
        lCaptionsTitle->setText(QStringLiteral("Votes received"));
        sgCaptions->setEnabled(false);
        pcCaptions->setCurrentWidget(tsCaptions);
        FillCaptionsGrid(false);
        break;
    case gsEnding:
        FCaptionsTitleOn = false;
        sgCaptions->setEnabled(false);
        pcCaptions->setCurrentWidget(tsWinner);
        lvUsers->viewport()->update();
        ProcessPendingMessages();
        break;
    // Any other state leaves the page as it is and skips the picture, header and timer refresh
    // below.
    default:
        return;
    }
    // isVisibleTo(pPicture) also counts the info label when it would show once its ancestors are
    // shown, so the picture is loaded again even while the panel itself is hidden.
    if (lPictureInfo->isVisible() || lPictureInfo->isVisibleTo(pPicture))
        aLoadPicture->trigger();
    ShowGameHeader(room);
    pTimeLeft->show();
    UpdateCaptionsTitle();
    lvUsers->viewport()->update();
}

// The strip floats over the grid. It shows only in the voting and votes-received states
// (FCaptionsTitleOn) and never over the lobby tab. LayoutTop places it whenever it is shown.
void TFormMain::UpdateCaptionsTitle()
{
    pCaptionsTitle->setVisible(FCaptionsTitleOn && pcDesignTabs->currentWidget() != tsLobby);
    if (pCaptionsTitle->isVisible())
        LayoutTop();
}

// --- Caption entry ---------------------------------------------------------------------

void TFormMain::eCaptionChange()
{
    // Drops every character below code 32, including line breaks, so Enter or pasted lines never
    // reach the caption. The cursor stays at min(old position, new length): "ab\ncd" with the
    // cursor at 5 becomes "abcd" with the cursor at 4. The QSignalBlocker keeps setPlainText from
    // calling this handler again.
    const QString text = eCaption->toPlainText();
    QString clean;
    clean.reserve(text.size());
    for (QChar ch : text)
        if (ch.unicode() >= 32)
            clean.append(ch);
    QTextCursor cursor = eCaption->textCursor();
    if (clean != text) {
        const int position = qMin(cursor.position(), int(clean.size()));
        const QSignalBlocker block(eCaption);
        eCaption->setPlainText(clean);
        cursor = eCaption->textCursor();
        cursor.setPosition(position);
        eCaption->setTextCursor(cursor);
    }
    // A disabled editor holds a notice such as "already sent", so it is neither cut nor counted.
    if (!eCaption->isEnabled())
        return;
    lCaptionResult->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Over the limit, the text is cut to 300 characters and the selection's anchor and position
    // are clamped to 300. Pasting up to 320 characters leaves 300, with the cursor at 300.
    if (clean.size() > kMaxCaptionLength) {
        const int anchor = qMin(cursor.anchor(), kMaxCaptionLength);
        const int position = qMin(cursor.position(), kMaxCaptionLength);
        const QSignalBlocker block(eCaption);
        eCaption->setPlainText(clean.left(kMaxCaptionLength));
        QTextCursor cut = eCaption->textCursor();
        cut.setPosition(anchor);
        cut.setPosition(position, QTextCursor::KeepAnchor);
        eCaption->setTextCursor(cut);
        clean = eCaption->toPlainText();
    }
    // For example "chars: 12/300", using the length after cleaning and cutting.
    lCaptionResult->setText(QStringLiteral("chars: %1/%2").arg(clean.size()).arg(kMaxCaptionLength));
}

// CaptionKeyFilter calls this for each key press in the editor; returning true swallows the key.
// Only Return and Enter are handled. Ctrl+Enter always goes to retract, which checks its own
// conditions. Plain Enter passes through to the editor while the button is disabled, and
// eCaptionChange then strips the line break. On a blank caption, Enter is swallowed without
// sending.
bool TFormMain::eCaptionKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (modifiers & Qt::ControlModifier) {
        aRetractCaption->trigger();
        return true;
    }
    if (!btSendCaption->isEnabled())
        return false;
    if (!eCaption->toPlainText().trimmed().isEmpty())
        aSendCaption->trigger();
    return true;
}

// Locks the editor and hides the button until the server answers with OnCaptionAcceptedEvent. The
// time sent is the milliseconds since FCaptionStart, which is reset on each picture state and each
// retract.
void TFormMain::aSendCaptionExecute()
{
    const QString caption = eCaption->toPlainText().trimmed();
    if (caption.isEmpty())
        return;
    btSendCaption->setEnabled(false);
    btSendCaption->hide();
    eCaption->setEnabled(false);
    FocusInputLine(true);
    lCaptionResult->setAlignment(Qt::AlignCenter);
    lCaptionResult->setText(QStringLiteral("Sending caption to server..."));
    FClient->SendCaption(caption, int(FCaptionStart.msecsTo(QDateTime::currentDateTime())));
}

// The editor stays disabled while the button turns into retract. That disabled editor is exactly
// what aRetractCaptionExecute requires.
void TFormMain::OnCaptionAcceptedEvent()
{
    lCaptionResult->setAlignment(Qt::AlignCenter);
    lCaptionResult->setText(QStringLiteral("Your caption was accepted"));
    SetButtonAction(aRetractCaption);
}

// Acts only on the entry page, with retract on the button and the editor locked, that is, after an
// acceptance. Ctrl+Enter while still typing does nothing.
void TFormMain::aRetractCaptionExecute()
{
    if (pcCaptions->currentWidget() != tsEnterCaption || btSendCaption->Action() != aRetractCaption ||
        eCaption->isEnabled())
        return;
    btSendCaption->setEnabled(false);
    btSendCaption->hide();
    eCaption->setEnabled(false);
    lCaptionResult->setAlignment(Qt::AlignCenter);
    lCaptionResult->setText(QStringLiteral("Retracting caption..."));
    FClient->RetractCaption();
}

// Retracting reopens the round for writing. The timer restarts, so the next send's time counts
// from the retract.
void TFormMain::OnCaptionRetractedEvent()
{
    lCaptionResult->setAlignment(Qt::AlignCenter);
    lCaptionResult->setText(QStringLiteral("Your caption was retracted"));
    SetButtonAction(aSendCaption);
    eCaption->setEnabled(true);
    FCaptionStart = QDateTime::currentDateTime();
    if (eCaption->isVisible())
        eCaption->setFocus();
}

// --- The winner page ---------------------------------------------------------------------

void TFormMain::OnWinnerEvent()
{
    // The texts overwrite one another: round winner, then token winner, then the rank-up text. The
    // closing sound follows the same order: clap or gasp when the game is over, replaced by boo
    // when the winner never voted. Game over with a rank-up and no vote queues
    // LookWhoMovesUpTheRanks, then boo2.
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room)
        return;
    const TWinnerRecord &w = room->Winner;
    const QString winner = w.WinnerName.Get(), gameWinner = w.GameWinnerName.Get();
    lWonUser->setText(QStringLiteral("%1 wins the round!").arg(winner));
    lWonCaption->setText(room->WinningCaption);
    lGameWinInfo->clear();
    QString closing;
    if (w.GameOver) {
        lWonUser->setText(QStringLiteral("%1 is the game winner, who receives a Token!").arg(gameWinner));
        if (w.RankUp) {
            lWonUser->setText(
                QStringLiteral("%1 is the game winner, who moves up the ranks!").arg(gameWinner));
            QueueEffect(QStringLiteral("LookWhoMovesUpTheRanks.mp3"));
            closing = QStringLiteral("gasp.mp3");
        } else {
            QueueEffect(QStringLiteral("WeHaveATokenWinner.mp3"));
            closing = QStringLiteral("clap3.mp3");
        }
    }
    if (!w.WinnerVoted) {
        lGameWinInfo->setText(
            QStringLiteral("%1 gets the votes but not the points. They never voted!").arg(winner));
        closing = QStringLiteral("boo2.mp3");
    }
    if (!closing.isEmpty())
        QueueEffect(closing);
    FitLabelText(lWonUser);
    FitLabelText(lGameWinInfo);
}

// Tries Arial at the label's width first. If that wraps to more than one line, it uses Arial
// Narrow condensed. If that still wraps, it cuts the text with an ellipsis on the right.
void TFormMain::FitLabelText(QLabel *label)
{
    // The label remembers its whole text, so a later fit (the page grew)
    // starts again from it rather than from the shortened one.
    QString text = label->text();
    // While the label still shows the last fitted text, the stored full text is fitted again. Any
    // other text is treated as new and becomes the full text.
    if (text == label->property("shownText").toString())
        text = label->property("fullText").toString();
    label->setProperty("fullText", text);
    // Before the first layout the contents rect is empty, so a 400 by 33 area is assumed.
    const QRect area = label->contentsRect().isEmpty() ? QRect(0, 0, 400, 33) : label->contentsRect();
    // Counts lines as the wrapped height in a 10000-pixel-tall box divided by one line's height,
    // rounded: 40 px over 19 px gives 2.
    const auto lines = [&](const QFont &font) {
        const QFontMetrics metrics(font);
        const QRect measure(area.left(), area.top(), area.width(), 10000);
        return qRound(double(metrics.boundingRect(measure, Qt::TextWordWrap, text).height()) /
                      metrics.height());
    };
    QFont font = label->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setStretch(QFont::Unstretched);
    if (lines(font) > 1) {
        font.setFamily(QStringLiteral("Arial Narrow"));
        font.setStretch(QFont::Condensed);
    }
    label->setFont(font);
    // The elide width never goes below 10 pixels.
    const QString shown =
        lines(font) > 1 ? QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(10, area.width())) : text;
    label->setText(shown);
    label->setProperty("shownText", shown);
}

// --- The final-round banner's animation ----------------------------------------------

void TFormMain::SetRoundInfoAnimation(const QString &behavior)
{
    // Every call stops the timer, resets the step and puts the whole banner text back. An empty
    // behavior leaves that text static. Typing starts blank and ticks every 90 ms; any other
    // behavior ticks every 450 ms.
    FRoundInfoBehavior = behavior;
    FRoundInfoStep = 0;
    FRoundInfoAnimation->stop();
    lRoundInfo->setText(QStringLiteral("   Final round:"));
    if (behavior.isEmpty())
        return;
    if (behavior == u"Typing")
        lRoundInfo->setText(QString());
    FRoundInfoAnimation->start(behavior == u"Typing" ? 90 : 450);
}

// Typing reveals one more character per tick. The text is 15 characters long, three spaces and
// "Final round:", so after the 15th tick it switches to blinking. Blinking starts again from step
// 0: odd steps blank, even steps full, 450 ms each.
void TFormMain::RoundInfoAnimationStep()
{
    const QString full = QStringLiteral("   Final round:");
    ++FRoundInfoStep;
    if (FRoundInfoBehavior == u"Typing") {
        lRoundInfo->setText(full.left(FRoundInfoStep));
        if (FRoundInfoStep >= full.size())
            SetRoundInfoAnimation(QStringLiteral("Blinking")); // the typing has stopped
        return;
    }
    lRoundInfo->setText(FRoundInfoStep % 2 ? QString() : full);
}

} // namespace qor
