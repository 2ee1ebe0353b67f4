// TFormMain: the round's picture (loading, fading, the height of the top
// area), the game clock, and the mouse and size events of the game panel.
#include "ui/FormMain.h"

#include "engine/PictureReader.h"
#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/widgets/ImagePanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace qor
{

// Starts a fresh download of the room's picture. It does nothing in an idle room or when any
// download call is unset. A download still in flight is released first, so FPictureDownload only
// ever holds one handle. The picture is dimmed to 0 and hidden behind the "Loading..." label
// before the request goes out, and PollPictureDownload later picks up the result.
void TFormMain::aLoadPictureExecute()
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (room && room->GameState() == gsIdle)
        return;
    if (!Downloads.Available())
        return;
    if (FPictureDownload) {
        Downloads.Release(FPictureDownload);
        FPictureDownload = nullptr;
    }
    SetBrightness(0);
    imPicture->hide();
    lPictureInfo->setText(QStringLiteral("Loading..."));
    lPictureInfo->show();
    // Lets the "Loading..." label paint before the download is requested, while user input waits
    // in the queue.
    ProcessPendingMessages(QEventLoop::ExcludeUserInputEvents);
    FPictureDownload = Downloads.LoadPicture();
}

// Runs on each interface heartbeat and returns until the pending download reports done. Every
// finished download ends in one of three outcomes: the error label, the internal-error label when
// the bytes don't read as an image, or the picture shown with a fade-in. In all three cases the
// handle is released at the end.
void TFormMain::PollPictureDownload()
{
    if (!FPictureDownload || !Downloads.Available() || !Downloads.Done(FPictureDownload))
        return;
    const DownloadHandle download = FPictureDownload;
    // Cleared before the outcome is shown, because a click on the failure label starts a retry
    // only while no download is pending.
    FPictureDownload = nullptr;
    const QString error = Downloads.Error(download);
    if (!error.isEmpty()) {
        imPicture->hide();
        lPictureInfo->setText(QStringLiteral("Didn't download image,\nclick here to retry image"));
        lPictureInfo->show();
    } else {
        const QImage picture = ReadPicture(Downloads.Result(download), "BMP"); // made a bitmap by the loader
        if (picture.isNull()) {
            imPicture->hide();
            lPictureInfo->setText(
                QStringLiteral("Didn't download image,\n(internal error)\nclick here to retry image"));
            lPictureInfo->show();
        } else {
            imPicture->SetPicture(picture);
            AdjustTopHeight(picture);
            lPictureInfo->hide();
            // Fade-in starts from black: FadeStep raises the brightness over FFadeDuration
            // milliseconds.
            SetBrightness(0);
            imPicture->show();
            FFadeIn = true;
            FFadeLeft = FFadeDuration;
            // Clearing the sound handle lets FadeStep play the flip effect once for this fade.
            FFlipSound = nullptr;
        }
    }
    Downloads.Release(download);
}

void TFormMain::SetBrightness(int brightness)
{
    // Out-of-range values are clamped: 130 becomes 100 and -5 becomes 0.
    FBrightness = qBound(0, brightness, 100);
    imPicture->SetBrightness(FBrightness);
}

// Advances the fade by one heartbeat. The progress p is the share of FFadeDuration already used. A
// fade-in shows p*100 and a fade-out shows (1-p)*100. With a duration of 1000 and a 100 ms
// heartbeat, the first step leaves 900, so p is 0.1 and a fade-in shows 10. The flip sound starts
// once, when under 300 ms remain. At or past zero the brightness snaps to its end value.
void TFormMain::FadeStep()
{
    if (FFadeLeft == 0)
        return;
    FFadeLeft -= FClient->Timings.HeartbeatMs;
    if (FFadeLeft < 300 && !FFlipSound)
        FFlipSound = PlayEffect(QStringLiteral("chfx1.mp3"));
    if (FFadeLeft <= 0) {
        FFadeLeft = 0;
        SetBrightness(FFadeIn ? 100 : 0);
        return;
    }
    const double p = 1.0 - double(FFadeLeft) / FFadeDuration;
    const int brightness = int(std::lround((FFadeIn ? p : 1.0 - p) * 100));
    if (brightness != FBrightness)
        SetBrightness(brightness);
}

// Sizes the top pane so the picture fills the inner width of pPicture, which is its width without
// the two side bevels. For example, a 400x300 picture in a 600-pixel inner width needs 450 pixels.
// The top and bottom bevels, 4 pixels and the round-info label (when visible) are added to that.
void TFormMain::AdjustTopHeight(const QImage &picture)
{
    // A zero-width picture would divide by zero below.
    if (picture.width() <= 0)
        return;
    int h = int(std::lround(double(picture.height()) *
                            (pPicture->width() - Bevel2->width() - Bevel3->width()) / picture.width())) +
            Bevel1->height() + Bevel4->height() + 4 + (lRoundInfo->isVisible() ? lRoundInfo->height() : 0);
    const int work = splMain->height(), handle = splMain->handleWidth();
    // The chat keeps at least its minimum height, so the top pane gives way.
    if (work - h - handle < pChat->minimumHeight())
        h = work - pChat->minimumHeight() - handle;
    // The profile sets this button to the opposite of AutoHeightGameArea, so checked means the
    // height is left as the user set it.
    if (btAutoheight->isChecked())
        return;
    // The design tabs' minimum wins over the chat cap, and in that case the chat's size is clamped
    // back to its minimum.
    h = qMax(h, pcDesignTabs->minimumHeight());
    splMain->setSizes({h, qMax(pChat->minimumHeight(), work - h - handle)});
    PositionAutoheightButton();
}

void TFormMain::tmTimeLeftTimer()
{
    pTimeLeft->setEnabled(false);
    TQorClientRoom *room = FClient->GetCurrentRoom();
    const QString clock = QStringLiteral("clock3.mp3");
    if (!room) {
        pTimeLeft->hide();
        StopEffect(clock);
    } else {
        // The room's countdown drops by one timer interval per tick.
        room->Countdown(tmTimeLeft->interval());
        const int left = room->TimeLeft();
        ShowTimeLeft(left);
        if (left == 0)
            pTimeLeft->hide();
        // The clock ticks through the last five seconds of caption entry only.
        if (left > 0 && left <= 5000 && pcCaptions->currentWidget() == tsEnterCaption &&
            eCaption->isEnabled()) {
            // Checked first so the clock sound is not restarted on every tick.
            if (!EffectPlaying(clock))
                PlayEffect(clock);
        } else {
            StopEffect(clock);
        }
    }
    pTimeLeft->setEnabled(true);
}

// Sorts the events of the watched widgets. The picture label's click is always consumed. A key
// press on the grid returns whatever sgCaptionsKeyPress decides. Every other event passes on.
bool TFormMain::PanelEventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == sgCaptions && type == QEvent::KeyPress)
        return sgCaptionsKeyPress(static_cast<QKeyEvent *>(event)->key());
    if (watched == lPictureInfo && type == QEvent::MouseButtonPress) {
        // Retries only when no picture download is running.
        if (!FPictureDownload)
            aLoadPicture->trigger();
        return true;
    }
    if (watched == tsWinner && type == QEvent::Resize && pcCaptions->currentWidget() == tsWinner) {
        FitLabelText(lWonUser);
        FitLabelText(lGameWinInfo);
        return false;
    }
    if (watched == tsCaptions && type == QEvent::Resize && pcCaptions->currentWidget() == tsCaptions) {
        ResizeCaptionColumns();
        return false;
    }
    if (watched == sgCaptions->viewport()) {
        if (type == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            // The hover cell feeds the delegate's highlight; -1 means outside any row or column.
            FHoverRow = sgCaptions->rowAt(pos.y());
            FHoverCol = sgCaptions->columnAt(pos.x());
            sgCaptions->viewport()->update();
            // The hand cursor shows over every row except the marked one, which a click cannot
            // change.
            const bool hand = FHoverRow >= 0 && FHoverRow != MarkedRow();
            sgCaptions->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (type == QEvent::Leave) {
            FHoverRow = FHoverCol = -1;
            sgCaptions->viewport()->update();
            sgCaptions->viewport()->setCursor(Qt::ArrowCursor);
        }
        return false;
    }
    if (watched == mMessages->viewport() && type == QEvent::MouseButtonRelease) {
        // Queued so focus moves only after the message view has finished handling the release.
        QMetaObject::invokeMethod(
            this, [this] { FocusInputLine(true); }, Qt::QueuedConnection);
        return false;
    }
    return false;
}

} // namespace qor
