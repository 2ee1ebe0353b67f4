// TFormMain: the dialogs the window opens (settings, user information, about
// box) and the engine's downloads, as the defaults of the window's
// replaceable calls.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "ui/FormAbout.h"
#include "ui/FormMainArt.h"
#include "ui/FormSettings.h"
#include "ui/FormUserInfo.h"

#include <QPointer>

namespace qor {

namespace {

// The open user information dialog, which receives the chat's error lines.
QPointer<TFormUserInfo> openUserInfo;

} // namespace

void TFormMain::InstallDefaultHooks()
{
    TQorClient *client = FClient;
    TUserProfile *profile = FProfile;
    TSounds *sounds = FSounds;
    if (!Dialogs.Settings)
        Dialogs.Settings = [profile, sounds, client](QWidget *parent) {
            return TFormSettings::Run(parent, profile, sounds, client->ProgramFolder).Accepted;
        };
    if (!Dialogs.UserInfo) {
        Dialogs.UserInfo = [client, profile](QWidget *parent, const TUserInfoRecord &record, bool own) {
            static QList<QPixmap> rankIcons = [] {
                QList<QPixmap> icons;
                for (int i = 0; i < 6; ++i)
                    icons << QPixmap::fromImage(DrawRankIcon(i));
                return icons;
            }();
            TFormUserInfo dialog(parent, client, profile);
            openUserInfo = &dialog;
            dialog.Open(record, &rankIcons, own);
            const bool ok = dialog.exec() == QDialog::Accepted;
            openUserInfo = nullptr;
            return ok;
        };
        Dialogs.UserInfoError = [](const QString &text) {
            if (openUserInfo)
                openUserInfo->ShowServerError(text);
        };
    }
    if (!Dialogs.About)
        Dialogs.About = [profile, client](QWidget *parent, bool guest, const QString &name) {
            TFormAbout about(parent, profile, client->ProgramFolder);
            if (guest)
                about.ShowGuest();
            else
                about.ShowMember(name);
            about.exec();
        };
    if (!Downloads.Available()) {
        const auto thread = [](DownloadHandle h) { return static_cast<TQorGetHttpThread *>(h); };
        Downloads.LoadUrl = [client](const QString &url) -> DownloadHandle { return client->LoadUrl(url, true, 1); };
        Downloads.LoadPicture = [client]() -> DownloadHandle { return client->LoadPicture(2); };
        Downloads.Done = [client, thread](DownloadHandle h) { return client->DownloadDone(thread(h)); };
        Downloads.Result = [client, thread](DownloadHandle h) {
            return client->DownloadResult(thread(h)).value_or(QByteArray());
        };
        Downloads.Error = [client, thread](DownloadHandle h) { return client->DownloadError(thread(h)); };
        Downloads.Release = [client, thread](DownloadHandle h) { client->ReleaseDownload(thread(h)); };
    }
}

} // namespace qor
