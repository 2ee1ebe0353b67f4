// TFormMain: the interface heartbeat tmIface (sound and music, closing
// towards the wizard, queued user-information dialogs, the connection time,
// downloads, the picture fade) and the profile options it applies.
#include "ui/FormMain.h"

#include "engine/PictureReader.h"
#include "engine/QorClient.h"
#include "media/ProfileSound.h"
#include "media/Sounds.h"
#include "profile/UserProfile.h"
#include "ui/widgets/ImageButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace qor
{

void TFormMain::tmIfaceTimer()
{
    // FBusy stops a tick from running inside another, for example while the modal user-info dialog
    // runs its own loop. The timer stays stopped during the tick and restarts only after a tick
    // that completed with the window still open. After an exception is reported it is not
    // restarted.
    if (FBusy)
        return;
    FBusy = true;
    tmIface->stop();
    bool completed = false;
    try {
        // 1-2: the sound manager's step, and the music once the greeting is over.
        if (FSounds && !FSoundStarted && isVisible())
            StartSound(); // in case no paint of the window itself came
        if (FSounds && FSoundStarted) {
            try {
                FSounds->Tick();
                if (!FSounds->IsMusicPlaying() && !FSounds->IsPlaying(QStringLiteral("intro_voice.mp3")))
                    FSounds->PlayMusic();
            } catch (const std::exception &e) {
                // A track that cannot play is skipped; the next tick tries the next one.
                FClient->LogError(QString::fromStdString(e.what()));
            }
        }
        if (FCloseToLogon) {
            // Cleared before close() because closing can wait on an open dialog while timers keep
            // firing.
            FBusy = false;
            close(); // waits while a dialog of this window is open
            if (!FClosed)
                tmIface->start();
            return;
        }
        ShowNextUserInfo();
        const QString connected = ConnectionTimeText(QDateTime::currentDateTime());
        // The last text is kept in a property so the label is set only when the time changes. The
        // carriage return becomes a line break to give two lines.
        if (lConnected->property("timeText").toString() != connected) {
            lConnected->setProperty("timeText", connected);
            lConnected->setText(QString(connected).replace(u'\r', u'\n'));
        }
        if (!FOptionsApplied) {
            // Applied once, on the first tick that gets past the closing check.
            FOptionsApplied = true;
            ApplyProfileOptions();
        }
        DrawFocusFrames();
        PollPictureDownload();
        PollPhotoDownload();
        FadeStep();
        completed = true;
    } catch (const std::exception &e) {
        ReportError(QString::fromStdString(e.what()));
    }
    FBusy = false;
    if (completed && !FClosed)
        tmIface->start();
}

// Measures from ConnectedAt to now while connected, or to DisconnectedAt after a disconnect, and
// returns empty if either time is invalid. Hours wrap at 24 and whole days are shown only while
// connected: 90061 seconds gives "Connected", then "1d 1:01:01".
QString TFormMain::ConnectionTimeText(const QDateTime &now) const
{
    const QDateTime start = FClient->ConnectedAt;
    if (!start.isValid())
        return QString();
    const bool connected = FClient->IsConnected();
    const QDateTime end = connected ? now : FClient->DisconnectedAt;
    if (!end.isValid())
        return QString();
    const qint64 elapsed = qMax<qint64>(0, start.secsTo(end));
    const int hours = int(elapsed / 3600 % 24), minutes = int(elapsed / 60 % 60), seconds = int(elapsed % 60);
    if (!connected)
        return QStringLiteral("Disonnecte\r%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
    const qint64 days = elapsed / 86400;
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(hours)
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'));
    return days <= 0 ? QStringLiteral("Connected\r") + time
                     : QStringLiteral("Connected\r%1d ").arg(days) + time;
}

void TFormMain::ShowNextUserInfo()
{
    TUserInfoRecord record{};
    {
        // The lock covers only taking the record from the queue, not the modal dialog that
        // follows.
        std::lock_guard lock(FPendingLock);
        if (FPendingUserInfos.empty())
            return;
        record = FPendingUserInfos.front();
        FPendingUserInfos.pop_front();
    }
    // Without a dialog set, the record is dropped.
    if (!Dialogs.UserInfo)
        return;
    const bool own = record.Id == FClient->UserInfo.GetId();
    NestedLoop loop(*this);
    if (Dialogs.UserInfo(this, record, own))
        AddChatMessage(mkSystem, nullptr, QStringLiteral("Profile was updated successfully"),
                       QStringLiteral("QOR server"), FClient->CurrentRoomId());
}

void TFormMain::PollPhotoDownload()
{
    if (!FPhotoDownload || !Downloads.Available() || !Downloads.Done(FPhotoDownload))
        return;
    const DownloadHandle download = FPhotoDownload;
    FPhotoDownload = nullptr;
    // A failed download yields empty data, which reads as a null image and hides the photo.
    const QByteArray data = Downloads.Error(download).isEmpty() ? Downloads.Result(download) : QByteArray();
    const QImage photo = ReadPicture(data, "BMP"); // the loader made it a bitmap
    if (photo.isNull()) {
        imUserPicture->hide();
    } else {
        imUserPicture->setPixmap(QPixmap::fromImage(
            photo.scaled(imUserPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        imUserPicture->show();
    }
    Downloads.Release(download);
}

void TFormMain::ApplyProfileOptions()
{
    const TUserProfile &p = *FProfile;
    lvUsers->setFont(p.UsersListFont.ToQFont());
    lvUsers->viewport()->update();
    lConnected->setVisible(p.ShowConnectedTime);
    pSend->setVisible(p.ShowSendButton);
    // The button is checked when automatic height is off, so AdjustTopHeight then leaves the
    // splitter alone.
    btAutoheight->setChecked(!p.AutoHeightGameArea);
    RenderChatHistory();
    if (FSoundStarted)
        ApplySoundOptions();
}

void TFormMain::ApplySoundOptions()
{
    if (!FSounds)
        return;
    const TUserProfile &p = *FProfile;
    ApplyVolumes(p, *FSounds);
    // With the music stopped, the next heartbeat's PlayMusic starts the new playlist once the
    // greeting has finished.
    FSounds->StopMusic();
    FSounds->ClearPlaylist();
    for (const QString &track : p.Tracks)
        FSounds->AddTrack(track);
}

} // namespace qor
