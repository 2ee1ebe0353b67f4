// TFormMain: the title area, the frame around the work area, moving and
// sizing the borderless window, focus frames, Tab, the title texts and the
// dialogs the title area opens.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainArt.h"
#include "ui/FormMainStyle.h"
#include "ui/widgets/FocusFrame.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImagePanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace qor
{

using namespace ui;

namespace
{

// Sets the object name and returns the same pointer with its own type, so creating, naming and
// assigning a widget fit in one expression.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Places the button at a fixed rectangle in its parent's coordinates and gives it a tooltip.
TImageButton *imageButton(QWidget *parent, const char *name, const QRect &geometry, const QString &hint)
{
    auto *button = named(new TImageButton(parent), name);
    button->setGeometry(geometry);
    button->setToolTip(hint);
    return button;
}

// Within this many pixels of the window's edge a press sizes the window.
constexpr int kSizingBorder = 5;

// The smallest window: both ends of the title area side by side.
constexpr int kMinimumWidth = 186 + 466;
// Together with kMinimumWidth this is the floor that setMinimumSize applies in BuildFrame;
// UpdateUserInfo can raise the width further.
constexpr int kMinimumHeight = 420;
// The info labels start here; the rank label must end before the navigation
// buttons, which begin this far from the right edge, and the location and
// user labels leave the title area's right part free.
constexpr int kRankLeft = 183;
// The right part of the title area is 466 wide and its Back button starts at x = 111. The
// navigation buttons therefore begin 355 pixels from the right edge, and 4 more pixels keep a gap,
// giving 359.
constexpr int kNavigationFromRight = 466 - 111 + 4;
constexpr int kInfoFromRight = 305;

// The width the label needs to show its whole text.
int textWidth(const QLabel *label)
{
    // The text's advance plus 6 pixels of slack. Example: a text 120 pixels wide needs 126.
    return label->fontMetrics().horizontalAdvance(label->text()) + 6;
}

} // namespace

// The title area is placed by hand: its children get absolute geometry, and LayoutTop positions
// them again on each resize. The frame below is built from layouts: bevel rows around a work area
// that holds the main splitter.
void TFormMain::BuildFrame()
{
    // 652 × 420: both fixed ends of the title area fit side by side, with no middle part.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // --- Title area ------------------------------------------------------------------
    pTop = named(new QWidget(this), "pTop");
    // 100 pixels of title pictures plus the 15-pixel button strip that LayoutTop places at y =
    // 100.
    pTop->setFixedHeight(115);
    root->addWidget(pTop);
    pTopLeft = named(new QWidget(pTop), "pTopLeft");
    pTopMiddle = named(new QWidget(pTop), "pTopMiddle");
    pTopRight = named(new QWidget(pTop), "pTopRight");
    imTopLeft = named(new TImagePanel(pTopLeft), "imTopLeft");
    // The left end (186 wide) and the right end (466 wide) keep fixed sizes; only the middle panel
    // stretches.
    imTopLeft->setGeometry(0, 0, 186, 100);
    imTopMiddle = named(new TImagePanel(pTopMiddle, true), "imTopMiddle");
    imTopRight = named(new TImagePanel(pTopRight), "imTopRight");
    imTopRight->setGeometry(0, 0, 466, 100);

    imUserPicture = named(new QLabel(pTopLeft), "imUserPicture");
    imUserPicture->setGeometry(118, 28, 51, 50);
    imUserPicture->setAlignment(Qt::AlignCenter);
    // The user's picture starts hidden, and UpdateUserInfo hides it again when the user changes.
    imUserPicture->hide();
    lConnected = named(new QLabel(pTopLeft), "lConnected");
    lConnected->setGeometry(19, 40, 73, 28);
    lConnected->setAlignment(Qt::AlignCenter);
    lConnected->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lConnected->setFont(arialPx(11));
    setTextColor(lConnected, QColor(0x6E, 0x6E, 0x6E));
    // A hidden widget that only carries the window's size for StoreListColumns.
    bFormSize = named(new QWidget(pTopLeft), "bFormSize");
    bFormSize->setGeometry(0, 0, 32, 32);
    bFormSize->hide();

    // These rectangles are in pTopRight coordinates. Back's x = 111 is the figure
    // kNavigationFromRight is built from.
    btBack = imageButton(pTopRight, "btBack", {111, 77, 134, 24}, QStringLiteral("Return back"));
    btRefresh =
        imageButton(pTopRight, "btRefresh", {246, 77, 96, 24}, QStringLiteral("Refresh current scope"));
    btNext = imageButton(pTopRight, "btNext", {345, 77, 128, 24}, QStringLiteral("Forward"));
    btMinimize = imageButton(pTopRight, "btMinimize", {398, 3, 18, 15}, QStringLiteral("Minimize"));
    btMaximize = imageButton(pTopRight, "btMaximize", {420, 3, 18, 15}, QStringLiteral("Maximize"));
    btClose = imageButton(pTopRight, "btClose", {442, 3, 18, 15}, QStringLiteral("Close"));
    btBack->SetAction(aBack);
    btRefresh->SetAction(aRefresh);
    btNext->SetAction(aNext);
    connect(btMinimize, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(btMaximize, &QAbstractButton::clicked, this, &TFormMain::btMaximizeClick);
    connect(btClose, &QAbstractButton::clicked, this, &QWidget::close);

    pTimeLeft = named(new QWidget(pTopRight), "pTimeLeft");
    pTimeLeft->setGeometry(416, 48, 50, 36);
    imTimer = named(new TImagePanel(pTimeLeft), "imTimer");
    imTimer->setGeometry(0, 0, 50, 36);
    // Three digits: phases of 100 seconds and more show their whole count.
    dgTimeLeft = named(new QLCDNumber(3, pTimeLeft), "dgTimeLeft");
    dgTimeLeft->setGeometry(14, 5, 34, 26);
    dgTimeLeft->setSegmentStyle(QLCDNumber::Flat);
    dgTimeLeft->setFrameStyle(QFrame::NoFrame);
    setColors(dgTimeLeft, QColor(0xB9, 0xB8, 0xB6), Qt::black);
    QPalette digits = dgTimeLeft->palette();
    digits.setColor(QPalette::Light, Qt::black);
    digits.setColor(QPalette::Dark, Qt::black);
    dgTimeLeft->setPalette(digits);
    // The timer starts hidden.
    pTimeLeft->hide();

    // Location and user labels stacked vertically; LayoutTop sets the panel's geometry.
    pInfo = named(new QWidget(pTop), "pInfo");
    auto *info = new QVBoxLayout(pInfo);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(2);
    lLocationInfo = named(new QLabel(pInfo), "lLocationInfo");
    lLocationInfo->setFont(arialPx(15, true));
    lUserInfo = named(new QLabel(pInfo), "lUserInfo");
    lUserInfo->setFont(arialPx(13, true));
    info->addWidget(lLocationInfo);
    info->addWidget(lUserInfo);
    info->addStretch();
    pRankInfo = named(new QWidget(pTop), "pRankInfo");
    lRankInfo = named(new QLabel(pRankInfo), "lRankInfo");
    lRankInfo->setFont(arialPx(13, true));
    // Only an initial size; LayoutTop resizes the label to fill pRankInfo.
    lRankInfo->setGeometry(0, 0, 306, 25);

    imButtons = named(new TImagePanel(pTop, true), "imButtons");
    // Mouse events are set to reach this strip, so its buttons can be clicked.
    imButtons->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Four 115-wide buttons spaced 114 pixels apart, starting at x = 16.
    btSettings =
        imageButton(imButtons, "btSettings", {16, 0, 115, 16}, QStringLiteral("Customization settings"));
    btMyInfo =
        imageButton(imButtons, "btMyInfo", {130, 0, 115, 16}, QStringLiteral("View/Change user profile"));
    btAbout = imageButton(imButtons, "btAbout", {244, 0, 115, 16}, QStringLiteral("Show QOR about info"));
    btQuit = imageButton(imButtons, "btQuit", {358, 0, 115, 16}, QStringLiteral("Leave QOR"));
    btSettings->SetAction(aSettings);
    btMyInfo->SetAction(aMyInfo);
    btAbout->SetAction(aAbout);
    btQuit->SetAction(aExit);

    // --- The frame around the work area ------------------------------------------------
    pBottom = named(new QWidget(this), "pBottom");
    root->addWidget(pBottom, 1);
    auto *bottom = new QVBoxLayout(pBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // Builds one edge row: a 23-wide corner panel, a middle panel that stretches, and another
    // 23-wide corner. The panels are written back through the reference parameters.
    const auto edgeRow = [this](QWidget *&row, const char *name, int height, TImagePanel *&left,
                                const char *leftName, TImagePanel *&middle, const char *middleName,
                                TImagePanel *&right, const char *rightName) {
        row = named(new QWidget(pBottom), name);
        row->setFixedHeight(height);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        left = named(new TImagePanel(row, true), leftName);
        left->setFixedWidth(23);
        middle = named(new TImagePanel(row, true), middleName);
        right = named(new TImagePanel(row, true), rightName);
        right->setFixedWidth(23);
        layout->addWidget(left);
        layout->addWidget(middle, 1);
        layout->addWidget(right);
    };
    // The top bevel row is 22 high and the bottom row, built below, is 23 high.
    edgeRow(pBevelTop, "pBevelTop", 22, imBevelLT, "imBevelLT", imBevelTop, "imBevelTop", imBevelRT,
            "imBevelRT");
    bottom->addWidget(pBevelTop);
    auto *middleRow = new QHBoxLayout;
    middleRow->setSpacing(0);
    // The side panels are 23 wide, like the corners, so the frame's columns line up.
    imBevelLeft = named(new TImagePanel(pBottom, true), "imBevelLeft");
    imBevelLeft->setFixedWidth(23);
    imBevelRight = named(new TImagePanel(pBottom, true), "imBevelRight");
    imBevelRight->setFixedWidth(23);
    pBottomWorkArea = named(new QWidget(pBottom), "pBottomWorkArea");
    middleRow->addWidget(imBevelLeft);
    middleRow->addWidget(pBottomWorkArea, 1);
    middleRow->addWidget(imBevelRight);
    bottom->addLayout(middleRow, 1);
    edgeRow(pBevelBottom, "pBevelBottom", 23, imBevelLB, "imBevelLB", imBevelBottom, "imBevelBottom",
            imBevelRB, "imBevelRB");
    bottom->addWidget(pBevelBottom);

    auto *work = new QVBoxLayout(pBottomWorkArea);
    work->setContentsMargins(0, 0, 0, 0);
    splMain = named(new QSplitter(Qt::Vertical, pBottomWorkArea), "splMain");
    splMain->setHandleWidth(10);
    splMain->setChildrenCollapsible(false);
    work->addWidget(splMain);
    pcDesignTabs = named(new QStackedWidget(splMain), "pcDesignTabs");
    // This minimum of 180 matches the threshold below which StoreListColumns ignores a stored
    // height.
    pcDesignTabs->setMinimumHeight(180);
    pChat = named(new QWidget(splMain), "pChat");
    pChat->setMinimumSize(64, 64);
    splMain->addWidget(pcDesignTabs);
    splMain->addWidget(pChat);
    // When the window grows, the extra height goes to the chat, not to the design tabs.
    splMain->setStretchFactor(0, 0);
    splMain->setStretchFactor(1, 1);
    splMain->setSizes({320, 150});
    // A child of the work area rather than of the splitter, so PositionAutoheightButton can place
    // it freely over the handle.
    btAutoheight = named(new QToolButton(pBottomWorkArea), "btAutoheight");
    btAutoheight->setCheckable(true);
    btAutoheight->setFixedSize(15, 12);
    btAutoheight->setAutoRaise(true);
    btAutoheight->setIcon(QIcon(QPixmap::fromImage(DrawPaperclip())));
    btAutoheight->setIconSize(QSize(13, 10));
    btAutoheight->setToolTip(
        QStringLiteral("Pressed paperclip allows to avoid auto-height of the top area by the picture size"));
    // The paperclip is placed again each time the splitter handle moves.
    connect(splMain, &QSplitter::splitterMoved, this, &TFormMain::PositionAutoheightButton);

    // The window filters these widgets' events for moving, sizing, sizing cursors and the
    // paperclip's position.
    for (QWidget *w : {static_cast<QWidget *>(pTop), pBottom, pBevelTop, pBevelBottom, pBottomWorkArea,
                       static_cast<QWidget *>(pcDesignTabs)})
        w->installEventFilter(this);
    // Mouse tracking makes MouseMove arrive with no button pressed, which is what lets the sizing
    // cursor change near the edges.
    for (QWidget *w :
         {pTop, pTopLeft, pTopMiddle, pTopRight, pBottom, pBevelTop, pBevelBottom, pBottomWorkArea})
        w->setMouseTracking(true);
}

// Recomputes the title area from pTop's width. It runs on each resize and after UpdateUserInfo
// changes the label texts.
void TFormMain::LayoutTop()
{
    const int w = pTop->width();
    pTopLeft->setGeometry(0, 0, 186, 100);
    pTopRight->setGeometry(w - 466, 0, 466, 100);
    // Example: w = 1000 gives a middle part 348 wide. At the minimum width of 652 it is 0, and
    // qMax keeps it from going negative.
    pTopMiddle->setGeometry(186, 0, qMax(0, w - 186 - 466), 100);
    imTopMiddle->setGeometry(0, 0, pTopMiddle->width(), 100);
    // Both info panels stretch with the window, keeping their right margins.
    const int infoText = std::max(textWidth(lLocationInfo), textWidth(lUserInfo));
    // The width is the largest of 100, the longer label's needs and w − 488. Example: w = 1000
    // with 150-pixel labels gives 512.
    pInfo->setGeometry(kRankLeft, 18, std::max({100, infoText, w - kRankLeft - kInfoFromRight}), 49);
    // Example: w = 1000 with a short rank text gives 1000 − 183 − 401 = 416.
    pRankInfo->setGeometry(kRankLeft, 64, std::max({100, textWidth(lRankInfo), w - kRankLeft - 401}), 25);
    lRankInfo->resize(pRankInfo->size());
    imButtons->setGeometry(0, 100, w, 15);
    // The labels are raised above their sibling panels in pTop so the title pictures do not cover
    // them.
    pInfo->raise();
    pRankInfo->raise();
    pInfo->update();
    pRankInfo->update();
    // The captions title exists only once pcCaptions has a title panel. It is centred over
    // pcCaptions and sits 18 pixels above the lower edge of the top bevel row.
    if (pCaptionsTitle) {
        const QPoint origin = pcCaptions->mapTo(this, QPoint(0, 0));
        pCaptionsTitle->move(origin.x() + (pcCaptions->width() - pCaptionsTitle->width()) / 2,
                             pBottom->y() + pBevelTop->height() - 18);
        pCaptionsTitle->raise();
    }
    PositionAutoheightButton();
}

void TFormMain::PositionAutoheightButton()
{
    // The paperclip sits on the splitter, 2 pixels above its top.
    const int handleTop = pcDesignTabs->geometry().bottom() + 1;
    // Right-aligned with a 4-pixel gap: x = work width − 15 − 4.
    btAutoheight->move(pBottomWorkArea->width() - btAutoheight->width() - 4, qMax(0, handleTop - 2));
    btAutoheight->raise();
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutTop();
    // The last size and position are recorded only in the normal state, so a maximized or
    // full-screen window does not overwrite them.
    if (!isMaximized() && !isFullScreen()) {
        FLastWidth = width();
        FLastHeight = height();
        FLastTop = y();
        FLastLeft = x();
        if (FSizeRestored)
            bFormSize->resize(width(), height());
    }
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // Until the window is built, events pass through untouched.
    if (!FBuilt)
        return QWidget::eventFilter(watched, event);
    // The panels' own handling comes first; an event it consumes goes no further.
    if (PanelEventFilter(watched, event))
        return true;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Takes a point in window coordinates. Edges within 5 pixels count, and none count while the
    // window is maximized or full screen. Example: in an 800-wide window, x = 797 is at least 795,
    // so it is the right edge; with y = 2 as well, that is the top-right corner and gets the
    // diagonal cursor.
    const auto edgesAt = [this](const QPoint &p) {
        Qt::Edges edges;
        if (isMaximized() || isFullScreen())
            return edges;
        if (p.x() < kSizingBorder)
            edges |= Qt::LeftEdge;
        if (p.x() >= width() - kSizingBorder)
            edges |= Qt::RightEdge;
        if (p.y() < kSizingBorder)
            edges |= Qt::TopEdge;
        if (p.y() >= height() - kSizingBorder)
            edges |= Qt::BottomEdge;
        return edges;
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        if (!widget)
            break;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press on the title area becomes a move only once it drags, so
        // that a double click can still arrive.
        if (watched == pTop && FTitlePressed &&
            (mouse->globalPosition().toPoint() - FTitlePressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            FTitlePressed = false;
            // The system move starts only once the pointer has dragged at least the platform's
            // drag distance, measured as a Manhattan length from the press.
            TitleMouseDown();
            return true;
        }
        const Qt::Edges edges = edgesAt(widget->mapTo(this, mouse->position().toPoint()));
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges)
            shape = Qt::SizeVerCursor;
        widget->setCursor(shape);
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!widget || mouse->button() != Qt::LeftButton)
            break;
        const Qt::Edges edges = edgesAt(widget->mapTo(this, mouse->position().toPoint()));
        // The window system takes over the resize, and the press is consumed so the widget under
        // it does not act on it.
        if (edges && windowHandle()) {
            windowHandle()->startSystemResize(edges);
            return true;
        }
        // A title press only records where it happened; the move waits for the drag in MouseMove.
        if (watched == pTop) {
            FTitlePressed = true;
            FTitlePressAt = mouse->globalPosition().toPoint();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == pTop)
            FTitlePressed = false;
        break;
    case QEvent::MouseButtonDblClick:
        // A double click on the title area toggles maximize and cancels any pending move.
        if (watched == pTop) {
            FTitlePressed = false;
            btMaximizeClick();
            return true;
        }
        break;
    case QEvent::ShortcutOverride: {
        // Ctrl+Home and Ctrl+End scroll the chat wherever the focus is; the
        // input line and the caption editor would take them first.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((watched == eMessage || watched == eCaption) && key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            // Ignoring the override tells Qt the editor does not claim the key, and returning true
            // keeps the editor from seeing it, so the window's shortcut receives it.
            event->ignore();
            return true;
        }
        break;
    }
    case QEvent::Resize:
        // The paperclip follows any resize of the work area or the design tabs.
        if (watched == pBottomWorkArea || watched == pcDesignTabs)
            PositionAutoheightButton();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        DrawFocusFrames();
        break;
    default:
        break;
    }
    // Everything not consumed above goes on to the watched widget.
    return QWidget::eventFilter(watched, event);
}

void TFormMain::TitleMouseDown()
{
    // A StartSystemMove hook, when set, replaces the window system's move.
    if (StartSystemMove)
        StartSystemMove();
    else if (windowHandle())
        windowHandle()->startSystemMove();
}

void TFormMain::btMaximizeClick()
{
    // A second click returns a maximized or full-screen window to normal size.
    if (isMaximized() || isFullScreen()) {
        showNormal();
        return;
    }
    // With HideTaskbar the window covers the whole screen; otherwise it
    // keeps to the work area and the task bar stays visible.
    if (FProfile->HideTaskbar)
        showFullScreen();
    else
        showMaximized();
}

void TFormMain::UpdateTitle()
{
    const QString title = QStringLiteral("%1 - %2").arg(QStringLiteral("QOR"), FClient->GetUserName());
    setWindowTitle(title);
    // The same text becomes the application's display name.
    QGuiApplication::setApplicationDisplayName(title);
}

void TFormMain::UpdateUserInfo()
{
    lUserInfo->setText(QStringLiteral("User: %1").arg(FClient->GetUserName()));
    lRankInfo->setText(QStringLiteral("Rank: %1").arg(FClient->GetRankName()));
    // However long the user's or the rank's name, the window stays wide
    // enough to show them beside the buttons.
    setMinimumWidth(std::max({kMinimumWidth, kRankLeft + textWidth(lRankInfo) + kNavigationFromRight,
                              kRankLeft + textWidth(lUserInfo) + kInfoFromRight}));
    LayoutTop();
    imUserPicture->hide();
    // A photo download starts only when none is pending and download calls are installed.
    if (!FPhotoDownload && Downloads.Available())
        FPhotoDownload = Downloads.LoadUrl(FClient->GetPhotoAddress());
}

void TFormMain::ApplyAlwaysOnTop()
{
    const bool onTop = FProfile->AlwaysOnTop;
    // When the flag already matches the profile, nothing changes and the window is not disturbed.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing window flags hides a visible window, so one that was shown is shown again.
    if (shown)
        show();
}

void TFormMain::DrawFocusFrames()
{
    // Only the frames of these three controls are repainted; a control whose parent is not a
    // TFocusFrame is skipped.
    for (QWidget *control : {static_cast<QWidget *>(eMessage), static_cast<QWidget *>(lvRooms),
                             static_cast<QWidget *>(eCaption)})
        if (auto *frame = qobject_cast<TFocusFrame *>(control->parentWidget()))
            frame->update();
}

void TFormMain::aTabExecute()
{
    try {
        // From the input line to the page's control (rooms list, caption
        // editor, voting list), then on through every other control.
        FocusStep(true);
        // The frames are repainted only when FocusStep returns normally.
        DrawFocusFrames();
    } catch (const std::exception &) {
        // Tab never disturbs the window.
    }
}

} // namespace qor
