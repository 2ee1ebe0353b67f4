// TFormMain: building the game panel: the picture with its banner, the pages
// of the game (preparing, caption entry, captions grid, winner) and the
// floating title strip.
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

namespace qor
{

using namespace ui;

namespace
{

// Every label here shows plain text, so markup in a player's name or caption appears as it is
// written.
QLabel *label(QWidget *parent, const char *name, const QFont &font, Qt::Alignment align = Qt::AlignCenter)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setAlignment(align);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Pages are added in call order, so the order of the page calls sets each stack's page indexes.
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
    // Fixed at 8 pixels across the side and expanding along it.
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

// Passes the caption editor's key presses to a callback; a true result swallows the key. It is
// parented to the editor and is deleted with it.
class CaptionKeyFilter : public QObject
{
  public:
    CaptionKeyFilter(std::function<bool(int, Qt::KeyboardModifiers)> onKey, QObject *parent)
        : QObject(parent), FOnKey(std::move(onKey))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Accepting ShortcutOverride for plain Enter makes Qt deliver it as a key press to the
        // editor, not to a shortcut. Ctrl+Enter is left unaccepted, so a shortcut can still take
        // it. Returning false lets the event go on either way.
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

// Builds the room tab: a 274-pixel picture column beside a game column made of a header and a
// stack of pages. Order matters here. aSendCaption must exist before SetButtonAction enables it,
// sgCaptions must exist before BuildCaptionsGrid, and the idle, prepare, entry, captions and
// winner pages take indexes 0 to 4 of pcCaptions.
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
    // The spacers surround cell (1,1): top, left, right, and below the banner row. Row 1 and
    // column 1 stretch, so the picture cell takes all the remaining space.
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
    // An ignored size policy keeps the picture's own size from pushing on the fixed-width column;
    // the picture fills whatever the cell gives it.
    imPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lPictureInfo = label(pPicture, "lPictureInfo", arialPx(21));
    lPictureInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lPictureInfo->setWordWrap(true); // the line breaks of its texts stand
    lPictureInfo->setCursor(Qt::PointingHandCursor);
    lPictureInfo->installEventFilter(this);
    // The picture and the info label share cell (1,1). ShowWaiting writes the info text only while
    // the picture is hidden.
    picture->addWidget(imPicture, 1, 1);
    picture->addWidget(lPictureInfo, 1, 1);
    lRoundInfo = label(pPicture, "lRoundInfo", arialPx(19, true), Qt::AlignLeft | Qt::AlignVCenter);
    lRoundInfo->setFixedHeight(38);
    lRoundInfo->hide();
    // The final-round banner spans all three columns and stays hidden until OnGameStateChanged
    // shows it.
    picture->addWidget(lRoundInfo, 2, 0, 1, 3);
    picture->addWidget(Bevel4, 3, 1);
    picture->setRowStretch(1, 1);
    picture->setColumnStretch(1, 1);
    room->addWidget(pPicture);
    // The timer drives RoundInfoAnimationStep; SetRoundInfoAnimation sets its interval and starts
    // it.
    FRoundInfoAnimation = new QTimer(this);
    connect(FRoundInfoAnimation, &QTimer::timeout, this, &TFormMain::RoundInfoAnimationStep);

    // --- The pages of the game -------------------------------------------------------
    // The header says where the game is: the round and the time left, large
    // enough to read from across the room.
    auto *game = new QWidget(tsRoom);
    game->setObjectName(QStringLiteral("pGame"));
    auto *gameLayout = new QVBoxLayout(game);
    gameLayout->setContentsMargins(0, 0, 0, 0);
    gameLayout->setSpacing(0);
    pGameHeader = new QWidget(game);
    pGameHeader->setObjectName(QStringLiteral("pGameHeader"));
    pGameHeader->setFixedHeight(34);
    auto *header = new QHBoxLayout(pGameHeader);
    header->setContentsMargins(10, 0, 10, 0);
    lRoundHeader = label(pGameHeader, "lRoundHeader", arialPx(19, true), Qt::AlignLeft | Qt::AlignVCenter);
    lTimeLeftBig = label(pGameHeader, "lTimeLeftBig", arialPx(28, true), Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(lRoundHeader, 1);
    header->addWidget(lTimeLeftBig);
    pcCaptions = new QStackedWidget(game);
    pcCaptions->setObjectName(QStringLiteral("pcCaptions"));
    gameLayout->addWidget(pGameHeader);
    gameLayout->addWidget(pcCaptions, 1);
    room->addWidget(game, 1);
    // Pages are added to the stack in the order idle, prepare, caption entry, captions grid,
    // winner.
    tsIdle = page(pcCaptions, "tsIdle");
    lIdle = label(tsIdle, "lIdle", arialPx(19, true));
    lIdle->setWordWrap(true);
    (new QVBoxLayout(tsIdle))->addWidget(lIdle);

    tsPrepare = page(pcCaptions, "tsPrepare");
    lPrepare = label(tsPrepare, "lPrepare", arialPx(13, true));
    (new QVBoxLayout(tsPrepare))->addWidget(lPrepare);

    tsEnterCaption = page(pcCaptions, "tsEnterCaption");
    auto *enter = new QVBoxLayout(tsEnterCaption);
    enter->setContentsMargins(10, 6, 10, 0);
    enter->setSpacing(6);
    lInstruction = label(tsEnterCaption, "lInstruction", arialPx(19));
    // The instruction holds the final-round text at a fixed 73 pixels and shows only while that
    // text is set.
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
    // Tab moves the focus instead of inserting a tab, so FocusStep's keyboard travel can leave the
    // editor.
    eCaption->setTabChangesFocus(true);
    eCaption->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    // Qt runs the last-installed filter first, so CaptionKeyFilter sees each key before the form's
    // own filter.
    eCaption->installEventFilter(this);
    eCaption->installEventFilter(new CaptionKeyFilter(
        [this](int key, Qt::KeyboardModifiers modifiers) { return eCaptionKeyPress(key, modifiers); },
        eCaption));
    // Runs on every change, including the setPlainText calls in OnGameStateChanged, which are not
    // blocked.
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
    // The button is placed by hand inside the fixed 112-pixel panel, outside any layout.
    btSendCaption->setGeometry(8, 5, 95, 25);
    buttons->addWidget(lCaptionResult, 1);
    buttons->addWidget(pSendCaption);
    enter->addWidget(lInstruction);
    enter->addWidget(lCaptionPrompt);
    enter->addWidget(pCaption, 1);
    enter->addWidget(pCaptionButtons);
    // Entry begins with the send action; the accept and retract events swap it later.
    SetButtonAction(aSendCaption);

    tsCaptions = page(pcCaptions, "tsCaptions");
    auto *captions = new QVBoxLayout(tsCaptions);
    captions->setContentsMargins(0, 8, 0, 0);
    sgCaptions = new QTableWidget(tsCaptions);
    sgCaptions->setObjectName(QStringLiteral("sgCaptions"));
    captions->addWidget(sgCaptions, 1);
    lVoteInfo = label(tsCaptions, "lVoteInfo", arialPx(13), Qt::AlignLeft | Qt::AlignVCenter);
    lVoteInfo->setWordWrap(true);
    lVoteInfo->setContentsMargins(8, 2, 8, 4);
    captions->addWidget(lVoteInfo);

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

    // Called only now, because the grid it configures has just been created above.
    BuildCaptionsGrid();

    // --- The floating title strip over the grid ----------------------------------------
    pCaptionsTitle = new QFrame(this);
    // A child of the form but in no layout, so it floats over the grid. UpdateCaptionsTitle shows
    // it and LayoutTop moves it into place.
    pCaptionsTitle->setObjectName(QStringLiteral("pCaptionsTitle"));
    // Starts at 361 by 26. The two 16-pixel end pieces stay fixed and the middle piece stretches.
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
    // The title text sits inside the middle image, 2 pixels above its bottom edge.
    lCaptionsTitle = label(imPanelCaptionsTitle_Middle, "lCaptionsTitle", arialPx(13, true));
    auto *titleText = new QHBoxLayout(imPanelCaptionsTitle_Middle);
    titleText->setContentsMargins(0, 0, 0, 2);
    titleText->addWidget(lCaptionsTitle);
    // Stays hidden until a voting or votes-received state lets UpdateCaptionsTitle show it.
    pCaptionsTitle->hide();
}

} // namespace qor
