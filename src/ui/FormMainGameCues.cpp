// TFormMain: the cues that let a player follow the game at a glance: the
// panel's header (round, time left turning red at the end), the waiting
// text of a room without a game, the voting keys (1-9, arrows and Enter),
// the call for attention when a round needs the player, the question before
// leaving a running game, and keyboard travel through every control.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainStyle.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImagePanel.h"

#include <QApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace qor
{

using namespace ui;

namespace
{
constexpr int kHurryMs = 10000; // the last seconds of a phase show in red
const QColor kHurryColor(0xD0, 0x10, 0x10);
constexpr int kMaxNeededShown = 99; // a larger count is no count of ours
} // namespace

void TFormMain::ShowGameHeader(const TQorClientRoom *room)
{
    if (!room || room->IsLobby) {
        lRoundHeader->clear();
        ShowTimeLeft(0);
        return;
    }
    if (room->GameState() == gsIdle)
        lRoundHeader->setText(QStringLiteral("Waiting for players"));
    else if (!room->FinalRoundText().isEmpty())
        lRoundHeader->setText(QStringLiteral("Final round"));
    else
        lRoundHeader->setText(QStringLiteral("Round %1").arg(room->RoundIndex() + 1));
    ShowTimeLeft(room->TimeLeft());
}

void TFormMain::ShowTimeLeft(int ms)
{
    const int seconds = qMax(0, ms) / 1000;
    const bool hurry = ms > 0 && ms <= kHurryMs;
    dgTimeLeft->display(seconds);
    QPalette digits = dgTimeLeft->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Light, QPalette::Dark})
        digits.setColor(role, hurry ? kHurryColor : QColor(Qt::black));
    dgTimeLeft->setPalette(digits);
    lTimeLeftBig->setText(ms > 0 ? QString::number(seconds) : QString());
    setTextColor(lTimeLeftBig, hurry ? kHurryColor : lRoundHeader->palette().color(QPalette::WindowText));
    lTimeLeftBig->setProperty("hurry", hurry);
}

void TFormMain::ShowWaiting(const TQorClientRoom *room)
{
    QString text = QStringLiteral("Waiting for players");
    // Our server says how many players the room still needs.
    const int32_t needed = room ? room->Game.Unused1 : 0;
    if (needed > 0 && needed <= kMaxNeededShown)
        text += needed == 1 ? QStringLiteral("\n1 more player needed")
                            : QStringLiteral("\n%1 more players needed").arg(needed);
    lIdle->setText(text);
    if (!imPicture->isVisible())
        lPictureInfo->setText(text);
}

void TFormMain::CallForAttention()
{
    if (!FProfile->AttentionCue || isActiveWindow())
        return;
    ++FAttentionRequests;
    QApplication::alert(this);
    PlayEffect(QStringLiteral("bling1.mp3"));
}

// --- Voting from the keyboard ----------------------------------------------------------

int TFormMain::OwnCaptionRow() const
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room)
        return -1;
    const QString own = FClient->UserInfo.GetName();
    for (int i = 0; i < room->CaptionCount(); ++i)
        if (room->GetCaption(i)->Author == own)
            return i;
    return -1;
}

bool TFormMain::sgCaptionsKeyPress(int key)
{
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        VoteForRow(key - Qt::Key_1);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        VoteForRow(sgCaptions->currentRow());
        return true;
    }
    return false; // arrows move the current row as usual
}

void TFormMain::VoteForRow(int row)
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room || room->GameState() != gsVoting || row < 0 || row >= room->CaptionCount())
        return;
    sgCaptions->setCurrentCell(row, FCaptionCol);
    FKeyboardVote = true;
    sgCaptionsCellClicked(row);
}

// --- Leaving a running game ------------------------------------------------------------

bool TFormMain::ConfirmLeaveGame()
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (FLeaveConfirmed || !room || room->IsLobby || room->GameState() == gsIdle || !FClient->IsConnected())
        return true;
    {
        NestedLoop loop(*this);
        if (!Dialogs.Confirm(this, QStringLiteral("Leave the game in progress?")))
            return false;
    }
    FLeaveConfirmed = true; // asked once: the close that follows does not ask again
    return true;
}

// --- Keyboard travel -------------------------------------------------------------------

void TFormMain::FocusStep(bool forward)
{
    // The input line first, then the page's own control (rooms list, caption
    // editor or voting list), the title area's buttons and the users list.
    QWidget *page = nullptr;
    if (pcDesignTabs->currentWidget() == tsLobby)
        page = lvRooms;
    else if (pcCaptions->currentWidget() == tsEnterCaption)
        page = eCaption;
    else if (pcCaptions->currentWidget() == tsCaptions)
        page = sgCaptions;
    QList<QWidget *> order = {eMessage, page,   btBack,     btRefresh,  btNext,  btSettings, btMyInfo,
                              btAbout,  btQuit, btMinimize, btMaximize, btClose, lvUsers,    btSend};
    order.removeAll(nullptr);
    const auto canTake = [](QWidget *w) {
        return w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
    };
    int at = -1;
    for (int i = 0; i < order.size(); ++i)
        if (order[i]->hasFocus())
            at = i;
    for (int step = 1; step <= order.size(); ++step) {
        const int i = ((at < 0 ? (forward ? -1 : 0) : at) + (forward ? step : -step) + order.size() * 2) %
                      int(order.size());
        if (!canTake(order[i]))
            continue;
        if (order[i] == eMessage)
            FocusInputLine(true);
        else
            order[i]->setFocus(Qt::TabFocusReason);
        return;
    }
}

void TFormMain::aBackTabExecute()
{
    FocusStep(false);
    DrawFocusFrames();
}

// --- The way back after a dropped line ------------------------------------------------

void TFormMain::RememberResume(int32_t roomId)
{
    TGameResume &resume = ResumeState();
    if (roomId <= 0)
        return;
    resume.RoomId = roomId;
    resume.UnsentCaption.clear();
    // A caption being written (not sent) waits for the same round.
    if (pcCaptions->currentWidget() == tsEnterCaption && eCaption->isEnabled() &&
        !eCaption->toPlainText().trimmed().isEmpty()) {
        resume.UnsentCaption = eCaption->toPlainText();
        resume.GameId = FCaptionGameId;
    }
}

} // namespace qor
