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
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor {

using namespace ui;

namespace {

constexpr int kMaxCaptionLength = 300;

QLabel *label(QWidget *parent, const char *name, const QFont &font, Qt::Alignment align = Qt::AlignCenter)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setAlignment(align);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QWidget *page(QStackedWidget *pages, const char *name)
{
    auto *w = new QWidget(pages);
    w->setObjectName(QLatin1String(name));
    pages->addWidget(w);
    return w;
}

// An 8-pixel spacer along one side of the picture; it spans that side, so
// the picture's cell keeps its size even while the picture is hidden.
QWidget *spacer(QWidget *parent, const char *name, Qt::Orientation along)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    if (along == Qt::Horizontal) {
        w->setFixedHeight(8);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        w->setFixedWidth(8);
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return w;
}

class CaptionKeyFilter : public QObject {
public:
    CaptionKeyFilter(std::function<bool(int, Qt::KeyboardModifiers)> onKey, QObject *parent)
        : QObject(parent), FOnKey(std::move(onKey))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Enter belongs to the editor, Ctrl+Enter to the retract action.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ControlModifier))
                event->accept();
            return false;
        }
        return FOnKey(key->key(), key->modifiers());
    }

private:
    std::function<bool(int, Qt::KeyboardModifiers)> FOnKey;
};

} // namespace

void TFormMain::BuildGamePanel()
{
    tsRoom = page(pcDesignTabs, "tsRoom");
    auto *room = new QHBoxLayout(tsRoom);
    room->setContentsMargins(0, 0, 0, 0);
    room->setSpacing(0);

    // --- The picture ---------------------------------------------------------------
    pPicture = new QWidget(tsRoom);
    pPicture->setObjectName(QStringLiteral("pPicture"));
    pPicture->setFixedWidth(274);
    auto *picture = new QGridLayout(pPicture);
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setSpacing(0);
    Bevel1 = spacer(pPicture, "Bevel1", Qt::Horizontal);
    Bevel2 = spacer(pPicture, "Bevel2", Qt::Vertical);
    Bevel3 = spacer(pPicture, "Bevel3", Qt::Vertical);
    Bevel4 = spacer(pPicture, "Bevel4", Qt::Horizontal);
    picture->addWidget(Bevel1, 0, 1);
    picture->addWidget(Bevel2, 1, 0);
    picture->addWidget(Bevel3, 1, 2);
    imPicture = new TImagePanel(pPicture);
    imPicture->setObjectName(QStringLiteral("imPicture"));
    imPicture->SetFit(true);
    imPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lPictureInfo = label(pPicture, "lPictureInfo", arialPx(21));
    lPictureInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lPictureInfo->setCursor(Qt::PointingHandCursor);
    lPictureInfo->installEventFilter(this);
    picture->addWidget(imPicture, 1, 1);
    picture->addWidget(lPictureInfo, 1, 1);
    lRoundInfo = label(pPicture, "lRoundInfo", arialPx(19, true), Qt::AlignLeft | Qt::AlignVCenter);
    lRoundInfo->setFixedHeight(38);
    lRoundInfo->hide();
    picture->addWidget(lRoundInfo, 2, 0, 1, 3);
    picture->addWidget(Bevel4, 3, 1);
    picture->setRowStretch(1, 1);
    picture->setColumnStretch(1, 1);
    room->addWidget(pPicture);
    FRoundInfoAnimation = new QTimer(this);
    connect(FRoundInfoAnimation, &QTimer::timeout, this, &TFormMain::RoundInfoAnimationStep);

    // --- The pages of the game -------------------------------------------------------
    pcCaptions = new QStackedWidget(tsRoom);
    pcCaptions->setObjectName(QStringLiteral("pcCaptions"));
    room->addWidget(pcCaptions, 1);
    tsIdle = page(pcCaptions, "tsIdle");

    tsPrepare = page(pcCaptions, "tsPrepare");
    lPrepare = label(tsPrepare, "lPrepare", arialPx(13, true));
    (new QVBoxLayout(tsPrepare))->addWidget(lPrepare);

    tsEnterCaption = page(pcCaptions, "tsEnterCaption");
    auto *enter = new QVBoxLayout(tsEnterCaption);
    enter->setContentsMargins(10, 6, 10, 0);
    enter->setSpacing(6);
    lInstruction = label(tsEnterCaption, "lInstruction", arialPx(19));
    lInstruction->setFixedHeight(73);
    lInstruction->setWordWrap(true);
    lInstruction->hide();
    lCaptionPrompt = label(tsEnterCaption, "lCaptionPrompt", arialPx(13, true));
    lCaptionPrompt->setText(QStringLiteral("Enter your caption for this picture:"));
    pCaption = new QWidget(tsEnterCaption);
    pCaption->setObjectName(QStringLiteral("pCaption"));
    auto *captionLayout = new QVBoxLayout(pCaption);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    auto *captionFrame = new TFocusFrame(pCaption);
    eCaption = new QTextEdit(captionFrame);
    eCaption->setObjectName(QStringLiteral("eCaption"));
    eCaption->setAcceptRichText(false);
    eCaption->setFrameShape(QFrame::NoFrame);
    eCaption->setFont(arialPx(21));
    eCaption->setTabChangesFocus(true);
    eCaption->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    eCaption->installEventFilter(this);
    eCaption->installEventFilter(new CaptionKeyFilter(
        [this](int key, Qt::KeyboardModifiers modifiers) { return eCaptionKeyPress(key, modifiers); }, eCaption));
    connect(eCaption, &QTextEdit::textChanged, this, &TFormMain::eCaptionChange);
    captionFrame->SetControl(eCaption);
    captionLayout->addWidget(captionFrame);
    pCaptionButtons = new QWidget(tsEnterCaption);
    pCaptionButtons->setObjectName(QStringLiteral("pCaptionButtons"));
    pCaptionButtons->setFixedHeight(36);
    auto *buttons = new QHBoxLayout(pCaptionButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    lCaptionResult = label(pCaptionButtons, "lCaptionResult", arialPx(13));
    pSendCaption = new QWidget(pCaptionButtons);
    pSendCaption->setObjectName(QStringLiteral("pSendCaption"));
    pSendCaption->setFixedWidth(112);
    btSendCaption = new TActionButton(pSendCaption);
    btSendCaption->setObjectName(QStringLiteral("btSendCaption"));
    btSendCaption->setGeometry(8, 5, 95, 25);
    buttons->addWidget(lCaptionResult, 1);
    buttons->addWidget(pSendCaption);
    enter->addWidget(lInstruction);
    enter->addWidget(lCaptionPrompt);
    enter->addWidget(pCaption, 1);
    enter->addWidget(pCaptionButtons);
    SetButtonAction(aSendCaption);

    tsCaptions = page(pcCaptions, "tsCaptions");
    auto *captions = new QVBoxLayout(tsCaptions);
    captions->setContentsMargins(0, 8, 0, 0);
    sgCaptions = new QTableWidget(tsCaptions);
    sgCaptions->setObjectName(QStringLiteral("sgCaptions"));
    captions->addWidget(sgCaptions);

    tsWinner = page(pcCaptions, "tsWinner");
    auto *winner = new QVBoxLayout(tsWinner);
    winner->setContentsMargins(0, 0, 0, 0);
    winner->setSpacing(0);
    lWonUser = label(tsWinner, "lWonUser", arialPx(21));
    lWonUser->setFixedHeight(33);
    lWonCaption = label(tsWinner, "lWonCaption", arialPx(21));
    lWonCaption->setWordWrap(true);
    lWonCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lGameWinInfo = label(tsWinner, "lGameWinInfo", arialPx(21));
    lGameWinInfo->setFixedHeight(33);
    auto *wonBox = new QVBoxLayout;
    wonBox->setContentsMargins(16, 16, 16, 16);
    wonBox->addWidget(lWonCaption);
    winner->addWidget(lWonUser);
    winner->addLayout(wonBox, 1);
    winner->addWidget(lGameWinInfo);
    tsWinner->installEventFilter(this);

    BuildCaptionsGrid();

    // --- The floating title strip over the grid ----------------------------------------
    pCaptionsTitle = new QFrame(this);
    pCaptionsTitle->setObjectName(QStringLiteral("pCaptionsTitle"));
    pCaptionsTitle->resize(361, 26);
    pCaptionsTitle->setEnabled(false);
    auto *title = new QHBoxLayout(pCaptionsTitle);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(0);
    imPanelCaptionsTitle_Left = new TImagePanel(pCaptionsTitle, true);
    imPanelCaptionsTitle_Left->setObjectName(QStringLiteral("imPanelCaptionsTitle_Left"));
    imPanelCaptionsTitle_Left->setFixedWidth(16);
    imPanelCaptionsTitle_Middle = new TImagePanel(pCaptionsTitle, true);
    imPanelCaptionsTitle_Middle->setObjectName(QStringLiteral("imPanelCaptionsTitle_Middle"));
    imPanelCaptionsTitle_Right = new TImagePanel(pCaptionsTitle, true);
    imPanelCaptionsTitle_Right->setObjectName(QStringLiteral("imPanelCaptionsTitle_Right"));
    imPanelCaptionsTitle_Right->setFixedWidth(16);
    title->addWidget(imPanelCaptionsTitle_Left);
    title->addWidget(imPanelCaptionsTitle_Middle, 1);
    title->addWidget(imPanelCaptionsTitle_Right);
    lCaptionsTitle = label(imPanelCaptionsTitle_Middle, "lCaptionsTitle", arialPx(13, true));
    auto *titleText = new QHBoxLayout(imPanelCaptionsTitle_Middle);
    titleText->setContentsMargins(0, 0, 0, 2);
    titleText->addWidget(lCaptionsTitle);
    pCaptionsTitle->hide();
}

void TFormMain::SetButtonAction(QAction *action)
{
    btSendCaption->SetAction(action);
    btSendCaption->setVisible(true);
    action->setEnabled(true);
    btSendCaption->setEnabled(true);
}

void TFormMain::OnGameStateChanged(int32_t roomId)
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!FClient->IsConnected() || !room || room->Id() != roomId)
        return;
    // The final-round banner.
    const QString instruction = room->FinalRoundText();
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

    switch (room->GameState()) {
    case gsIdle:
        FCaptionsTitleOn = false;
        pcCaptions->setCurrentWidget(tsIdle);
        if (FBrightness == 100) {
            FFadeIn = false;
            FFadeLeft = FFadeDuration;
        }
        break;
    case gsPrepare:
        FCaptionsTitleOn = false;
        lPrepare->clear();
        lPictureInfo->show();
        if (room->IsNewGame())
            lPrepare->setText(QStringLiteral("Preparing for a new game"));
        else if (instruction.isEmpty())
            lPrepare->setText(QStringLiteral("Preparing for a new round %1").arg(room->RoundIndex() + 1));
        else
            lPrepare->setText(QStringLiteral("Preparing for a final round"));
        pcCaptions->setCurrentWidget(tsPrepare);
        sgCaptions->setRowCount(1);
        sgCaptions->clearContents();
        lWonUser->clear();
        lGameWinInfo->clear();
        lWonCaption->clear();
        break;
    case gsPicture:
        FCaptionsTitleOn = false;
        pcCaptions->setCurrentWidget(tsEnterCaption);
        if (room->OwnCaptionSent()) {
            eCaption->setPlainText(QStringLiteral("The caption has been already sent..."));
            eCaption->setEnabled(false);
            btSendCaption->setEnabled(false);
            btSendCaption->hide();
        } else {
            eCaption->clear();
            eCaption->setEnabled(true);
            FCaptionStart = QDateTime::currentDateTime();
            if (FProfile->AutoJumpCaret)
                eCaption->setFocus();
            SetButtonAction(aSendCaption);
        }
        lCaptionResult->clear();
        break;
    case gsVoting:
        FCaptionsTitleOn = true;
        lCaptionsTitle->setText(QStringLiteral("Choose your best caption!"));
        sgCaptions->setEnabled(true);
        pcCaptions->setCurrentWidget(tsCaptions);
        SetRoundInfoAnimation(QString());
        FVoteConfirmed = false;
        FillCaptionsGrid(true);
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
        QCoreApplication::processEvents();
        break;
    default: return;
    }
    if (lPictureInfo->isVisible() || lPictureInfo->isVisibleTo(pPicture))
        aLoadPicture->trigger();
    dgTimeLeft->display(int(room->TimeLeft() / 1000));
    pTimeLeft->show();
    UpdateCaptionsTitle();
    lvUsers->viewport()->update();
}

void TFormMain::UpdateCaptionsTitle()
{
    pCaptionsTitle->setVisible(FCaptionsTitleOn && pcDesignTabs->currentWidget() != tsLobby);
    if (pCaptionsTitle->isVisible())
        LayoutTop();
}

// --- Caption entry ---------------------------------------------------------------------

void TFormMain::eCaptionChange()
{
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
    if (!eCaption->isEnabled())
        return;
    lCaptionResult->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    lCaptionResult->setText(QStringLiteral("chars: %1/%2").arg(clean.size()).arg(kMaxCaptionLength));
}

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

void TFormMain::OnCaptionAcceptedEvent()
{
    lCaptionResult->setAlignment(Qt::AlignCenter);
    lCaptionResult->setText(QStringLiteral("Your caption was accepted"));
    SetButtonAction(aRetractCaption);
}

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
            lWonUser->setText(QStringLiteral("%1 is the game winner, who moves up the ranks!").arg(gameWinner));
            QueueEffect(QStringLiteral("LookWhoMovesUpTheRanks.mp3"));
            closing = QStringLiteral("gasp.mp3");
        } else {
            QueueEffect(QStringLiteral("WeHaveATokenWinner.mp3"));
            closing = QStringLiteral("clap3.mp3");
        }
    }
    if (!w.WinnerVoted) {
        lGameWinInfo->setText(QStringLiteral("%1 gets the votes but not the points. They never voted!").arg(winner));
        closing = QStringLiteral("boo2.mp3");
    }
    if (!closing.isEmpty())
        QueueEffect(closing);
    FitLabelText(lWonUser);
    FitLabelText(lGameWinInfo);
}

void TFormMain::FitLabelText(QLabel *label)
{
    // The label remembers its whole text, so a later fit (the page grew)
    // starts again from it rather than from the shortened one.
    QString text = label->text();
    if (text == label->property("shownText").toString())
        text = label->property("fullText").toString();
    label->setProperty("fullText", text);
    const QRect area = label->contentsRect().isEmpty() ? QRect(0, 0, 400, 33) : label->contentsRect();
    const auto lines = [&](const QFont &font) {
        const QFontMetrics metrics(font);
        const QRect measure(area.left(), area.top(), area.width(), 10000);
        return qRound(double(metrics.boundingRect(measure, Qt::TextWordWrap, text).height()) / metrics.height());
    };
    QFont font = label->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setStretch(QFont::Unstretched);
    if (lines(font) > 1) {
        font.setFamily(QStringLiteral("Arial Narrow"));
        font.setStretch(QFont::Condensed);
    }
    label->setFont(font);
    const QString shown =
        lines(font) > 1 ? QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(10, area.width())) : text;
    label->setText(shown);
    label->setProperty("shownText", shown);
}

// --- The final-round banner's animation ----------------------------------------------

void TFormMain::SetRoundInfoAnimation(const QString &behavior)
{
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
