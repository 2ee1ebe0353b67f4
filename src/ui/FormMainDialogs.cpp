// TFormMain: the dialogs the window opens (settings, user information, about
// box), the engine's downloads as the defaults of the window's replaceable
// calls, and the window's stored placement.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormAbout.h"
#include "ui/FormMainArt.h"
#include "ui/FormSettings.h"
#include "ui/FormUserInfo.h"

#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>

#include <QPointer>

namespace qor
{

namespace
{

// The open user information dialog, which receives the chat's error lines.
QPointer<TFormUserInfo> openUserInfo;

} // namespace

// Only the hooks that are still empty get a default, so hooks set before this call are kept. The
// lambdas hold the client, profile and sounds pointers, so those objects must outlive the hooks.
void TFormMain::InstallDefaultHooks()
{
    // Copied into locals so the lambdas below capture these pointers rather than the window.
    TQorClient *client = FClient;
    TUserProfile *profile = FProfile;
    TSounds *sounds = FSounds;
    if (!Dialogs.Settings)
        Dialogs.Settings = [profile, sounds, client](QWidget *parent) {
            return TFormSettings::Run(parent, profile, sounds, client->ProgramFolder).Accepted;
        };
    // UserInfo and UserInfoError are installed as a pair, and only when UserInfo is empty. A
    // window given its own UserInfo keeps whatever UserInfoError it has, and appendChatLine checks
    // that hook before calling it.
    if (!Dialogs.UserInfo) {
        Dialogs.UserInfo = [client, profile](QWidget *parent, const TUserInfoRecord &record, bool own) {
            // Built on the first call and kept for every later dialog: six pixmaps for rank
            // indices 0 to 5, the range DrawRankIcon draws.
            static QList<QPixmap> rankIcons = [] {
                QList<QPixmap> icons;
                for (int i = 0; i < 6; ++i)
                    icons << QPixmap::fromImage(DrawRankIcon(i));
                return icons;
            }();
            // The dialog lives on the stack for the length of exec().
            TFormUserInfo dialog(parent, client, profile);
            // While the dialog runs, the chat's error lines reach it through openUserInfo. The
            // pointer is cleared after exec(), and QPointer also goes null once the dialog is
            // destroyed.
            openUserInfo = &dialog;
            dialog.Open(record, &rankIcons, own);
            const bool ok = dialog.exec() == QDialog::Accepted;
            openUserInfo = nullptr;
            return ok;
        };
        // Error lines that arrive while no user information dialog is open are dropped.
        Dialogs.UserInfoError = [](const QString &text) {
            if (openUserInfo)
                openUserInfo->ShowServerError(text);
        };
    }
    if (!Dialogs.Confirm)
        Dialogs.Confirm = [](QWidget *parent, const QString &question) {
            // When DefaultConfirm is set, it answers in place of the message box and the parent is
            // not used.
            if (DefaultConfirm)
                return DefaultConfirm(question);
            QMessageBox box(QMessageBox::Question, QStringLiteral("QOR"), question,
                            QMessageBox::Yes | QMessageBox::No, parent);
            // Plain text, so markup in the question is shown as it is.
            box.setTextFormat(Qt::PlainText);
            // No is the default button, so pressing Enter declines.
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes;
        };
    if (!Dialogs.About)
        Dialogs.About = [profile, client](QWidget *parent, bool guest, const QString &name) {
            TFormAbout about(parent, profile, client->ProgramFolder, client->WebHost);
            // A guest gets the guest view; anyone else gets the member view with the user's name.
            if (guest)
                about.ShowGuest();
            else
                about.ShowMember(name);
            about.exec();
        };
    // The engine's downloads are installed only when no download calls are available yet.
    if (!Downloads.Available()) {
        // Handles are opaque to the window and are cast back to the engine's thread objects. Any
        // handle passed to Done, Result, Error or Release must therefore come from LoadUrl or
        // LoadPicture here.
        const auto thread = [](DownloadHandle h) { return static_cast<TQorGetHttpThread *>(h); };
        Downloads.LoadUrl = [client](const QString &url) -> DownloadHandle {
            return client->LoadUrl(url, true, 1);
        };
        Downloads.LoadPicture = [client]() -> DownloadHandle { return client->LoadPicture(2); };
        Downloads.Done = [client, thread](DownloadHandle h) { return client->DownloadDone(thread(h)); };
        Downloads.Result = [client, thread](DownloadHandle h) {
            // An empty optional result becomes an empty byte array.
            return client->DownloadResult(thread(h)).value_or(QByteArray());
        };
        Downloads.Error = [client, thread](DownloadHandle h) { return client->DownloadError(thread(h)); };
        Downloads.Release = [client, thread](DownloadHandle h) { client->ReleaseDownload(thread(h)); };
    }
}

// With save set, this writes the list columns, splitter sizes and window size into the FormMain
// group of the user's Qor settings. Otherwise it reads them back and applies them.
void TFormMain::StoreListColumns(bool save)
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Qor"));
    settings.beginGroup(QStringLiteral("FormMain"));
    // Each list's column widths are stored as one comma-joined string, for example "120,80,60".
    const auto columns = [&](QTreeWidget *list, const QString &key) {
        if (save) {
            QStringList widths;
            for (int i = 0; i < list->columnCount(); ++i)
                widths << QString::number(list->columnWidth(i));
            settings.setValue(key, widths.join(','));
            return;
        }
        // When reading, extra stored widths beyond the list's columns are ignored. A width that is
        // not positive, or that does not parse (toInt gives 0), leaves that column as it is.
        const QStringList widths = settings.value(key).toString().split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < widths.size() && i < list->columnCount(); ++i)
            if (const int w = widths[i].toInt(); w > 0)
                list->setColumnWidth(i, w);
    };
    columns(lvRooms, QStringLiteral("lvRooms.Columns"));
    columns(lvUsers, QStringLiteral("lvUsers.Columns"));
    if (save) {
        settings.setValue(QStringLiteral("pcDesignTabs.Height"), pcDesignTabs->height());
        settings.setValue(QStringLiteral("pUsers.Width"), pUsers->width());
        settings.setValue(QStringLiteral("bFormSize.Width"), bFormSize->width());
        settings.setValue(QStringLiteral("bFormSize.Height"), bFormSize->height());
        // The window placement is stored as Qt's saved geometry blob.
        settings.setValue(QStringLiteral("Placement"), saveGeometry());
        return;
    }
    // The placement is restored first. The splitter sizes below are then worked out from the
    // splitters' sizes as they stand after it.
    restoreGeometry(settings.value(QStringLiteral("Placement")).toByteArray());
    // A stored height under 180 is skipped, and a missing key reads as 0, which is also under 180.
    // Example: h = 300 in a 470-high splitter gives {300, 170}; in a 330-high splitter the chat
    // keeps its 64-pixel floor, giving {300, 64}.
    if (const int h = settings.value(QStringLiteral("pcDesignTabs.Height")).toInt(); h >= 180)
        splMain->setSizes({h, qMax(64, splMain->height() - h)});
    // Example: a stored width of 200 in an 800-wide splitter gives {600, 200}, with the user list
    // on the right.
    if (const int w = settings.value(QStringLiteral("pUsers.Width")).toInt(); w >= 64)
        splUsers->setSizes({qMax(64, splUsers->width() - w), w});
    // A stored size above 32 pixels becomes the window's size.
    const int storedWidth = settings.value(QStringLiteral("bFormSize.Width")).toInt();
    const int storedHeight = settings.value(QStringLiteral("bFormSize.Height")).toInt();
    // Width and height are applied separately, so a missing value keeps the current one. Qt still
    // holds the result to the window's minimum size.
    if (storedWidth > 32)
        resize(storedWidth, height());
    if (storedHeight > 32)
        resize(width(), storedHeight);
    // From now on resizeEvent keeps bFormSize equal to the window. Resizes that happen during the
    // restore do not overwrite the stored size first.
    FSizeRestored = true;
    // bFormSize is a hidden widget whose size carries the window size into the settings on the
    // next save.
    bFormSize->resize(width(), height());
}

// --- Dialogs -------------------------------------------------------------------------

void TFormMain::aSettingsExecute()
{
    // With no settings hook installed, the action does nothing.
    if (!Dialogs.Settings)
        return;
    // The skin name is remembered before the dialog, so a change of skin can be detected
    // afterwards.
    const QString skin = FProfile->Skin;
    {
        NestedLoop loop(*this);
        // A cancelled dialog returns at once: no options are applied and nothing is saved.
        if (!Dialogs.Settings(this))
            return;
        ApplyProfileOptions();
        if (FProfile->Skin != skin) {
            // The new skin starts from the built-in look with its own colours,
            // so nothing of the previous skin stays.
            FProfile->ReadSkinColors();
            ApplyBuiltInSkin();
            ApplySkin();
        }
        // The profile is saved after every accepted dialog, whether or not the skin changed.
        SaveProfile();
    }
}

void TFormMain::aMyInfoExecute()
{
    // This asks the server about the signed-in user by name, then puts the cursor at the end of
    // the input line.
    FClient->Whois(FClient->GetUserName());
    FocusInputLine(false);
}

void TFormMain::aAboutExecute()
{
    if (!Dialogs.About)
        return;
    NestedLoop loop(*this);
    // A guest account is told apart by its account type, and the user name is passed along for the
    // member view.
    Dialogs.About(this, FClient->GetAccountType() == atGuest, FClient->GetUserName());
}

} // namespace qor
