// What the main window needs from other windows and from the engine's HTTP
// downloads, reached through one set of replaceable calls. The window fills
// every call left empty with the real one (TFormSettings, TFormUserInfo,
// TFormAbout, the engine's LoadUrl / LoadPicture / Download*); tests put
// their own in its place.
//
// Main thread only.
#pragma once

#include "protocol/QorRecords.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace qor
{

// An HTTP download running in the engine (its loader thread), as a handle.
using DownloadHandle = void *;

struct FormMainDownloads {
    // The own photo: one attempt, delivered as a bitmap.
    std::function<DownloadHandle(const QString &url)> LoadUrl;
    // The current room's picture (two attempts); null without a room.
    std::function<DownloadHandle()> LoadPicture;
    std::function<bool(DownloadHandle)> Done;
    // The fetched bytes; a null array when there are none.
    std::function<QByteArray(DownloadHandle)> Result;
    std::function<QString(DownloadHandle)> Error;
    std::function<void(DownloadHandle)> Release;

    bool Available() const { return LoadUrl && LoadPicture && Done && Result && Error && Release; }
};

struct FormMainDialogs {
    // The settings dialog, modal: reads the profile, and on OK writes it back
    // and returns true.
    std::function<bool(QWidget *parent)> Settings;
    // The user information dialog, modal, for one record; `own` when it is
    // the user's own record. True when it closed with OK. `showError` is set
    // by the dialog while it is open: error lines of the chat go to it.
    std::function<bool(QWidget *parent, const TUserInfoRecord &record, bool own)> UserInfo;
    std::function<void(const QString &text)> UserInfoError;
    // The about box: the guest line, or the member line with the user's name.
    std::function<void(QWidget *parent, bool guest, const QString &userName)> About;
    // A yes/no question; true for yes.
    std::function<bool(QWidget *parent, const QString &question)> Confirm;
};

} // namespace qor
