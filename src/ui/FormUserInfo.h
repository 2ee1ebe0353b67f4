// TFormUserInfo: one user's full record (the whois answer): account type,
// online state, names, contact and about texts, photo, rank, game
// statistics, dates and the user's local time. Opened on the user's own
// record it is the profile editor: the changed texts (and a new password
// typed twice) go to the server with the current password asked by
// TFormEnterPassword; after the server's OwnUserInfo a new photo is uploaded.
//
// Owns its controls and the copy of the record. Installs its own handlers on
// the engine while a submission or an upload runs and puts the engine's
// previous handlers back when it goes. GUI thread only.
//
// The main window, for each queued whois record:
//     TFormUserInfo dialog(this);
//     dialog.Open(record, &rankIcons, record.Id == QorClient->UserInfo.GetId());
//     if (dialog.exec() == QDialog::Accepted) ... "Profile was updated successfully"
// and, while it is open, hands it the error lines: dialog.ShowServerError(text).
#pragma once

#include "engine/QorClient.h"
#include "protocol/QorRecords.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QTime>
#include <QTimer>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qor
{

class TQorGetHttpThread;
class TUserProfile;

class TFormUserInfo : public QDialog
{
    Q_OBJECT
  public:
    // client, profile: null means the globals QorClient and UserProfile.
    explicit TFormUserInfo(QWidget *parent = nullptr, TQorClient *client = nullptr,
                           TUserProfile *profile = nullptr);
    ~TFormUserInfo() override;

    // Shows a copy of the record. rankImages (not owned) are the main
    // window's rank icons; editable: the record is the user's own.
    void Open(const TUserInfoRecord &record, const QList<QPixmap> *rankImages, bool editable);
    // An error line from the server while the dialog is open: back to
    // editing, the text in an error box.
    void ShowServerError(const QString &text);

    void SetModified(bool flag);
    void SetPhotoChanged(bool flag);
    bool Modified() const { return FModified; }
    bool PhotoChanged() const { return FPhotoChanged; }
    bool Editable() const { return FEditable; }
    const TUserInfoRecord &Record() const { return FRecord; }
    // The picture shown (the downloaded or the newly chosen photo); null when none.
    QImage Photo() const { return FPhoto; }
    // The new password sent with the last submission (empty when none).
    QString NewPasswordSent() const { return FNewPassword; }

    // The prompts the dialog shows; the defaults are the real boxes and
    // TFormEnterPassword. Tests may answer in their place.
    std::function<std::optional<QString>()> AskPassword;
    std::function<void(const QString &text)> ShowWarning;
    std::function<void(const QString &text)> ShowError;
    // QMessageBox::Yes, No or Cancel.
    std::function<int(const QString &question)> AskYesNoCancel;
    // A picture file to use as the new photo; empty when cancelled.
    std::function<QString()> ChoosePhotoFile;
    // How long "profile is submitted" stays before the dialog closes.
    int CloseDelayMs = 500;

    // A time of day as lLocalTime shows it (the system's long format, no zone).
    static QString TimeOfDayText(const QTime &time);

    // Loads a picture file as the new photo (what aChangePhoto does with the
    // chosen file); false when it is not a picture.
    bool LoadPhotoFile(const QString &fileName);

  protected:
    void reject() override; // Esc and the window's close button run aCancel

  private:
    void BuildControls();
    void ApplySkinColors(const TUserProfile &profile);
    void ShowRecord();
    void ShowPhoto(const QImage &image);
    void HidePhoto();
    void aCancelExecute();
    void aSubmitExecute();
    void aChangePhotoExecute();
    void Submitted();
    void UploadFinished();
    // The server did not take the photo: its answer is shown, the dialog stays.
    void UploadRefused(const QString &answer);
    void tmIfaceTimer();
    void StartPhotoDownload();
    void RestoreEngineHandlers();

    TQorClient *FClient;
    TUserProfile *FProfile;
    TUserInfoRecord FRecord{};
    const QList<QPixmap> *FRankImages = nullptr;
    bool FEditable = false;
    bool FModified = false;
    bool FPhotoChanged = false;
    QString FPassword;
    QString FNewPassword;
    QImage FPhoto;
    TQorGetHttpThread *PhotoDownload = nullptr;
    bool FUploadEnded = false;
    bool FSubmitting = false; // aSubmit is running (it lets pending messages run)
    int64_t FUploadExpected = 0; // bytes the upload will send
    int64_t FUploadWritten = 0;
    // The engine's handlers from before the dialog installed its own.
    struct SavedHandlers {
        TQorClient::Notify OwnUserInfo;
        decltype(TQorClient::OnWork) Work;
        decltype(TQorClient::OnWorkBegin) WorkBegin;
        decltype(TQorClient::OnWorkEnd) WorkEnd;
    };
    std::unique_ptr<SavedHandlers> FSaved;
    QTimer tmIface;

  public:
    // The controls by their window names (also QObject names for findChild).
    QFrame *pSpace, *pUserPhoto, *pButtons, *pProgress, *Panel1, *Panel2;
    QLabel *imPicture, *lUserPhoto;
    QPushButton *btChangePhoto;
    QLabel *llUserType, *lUserType;
    QGroupBox *gbStatus;
    QLabel *lStatus;
    QLabel *lUserName, *lFullName, *lContactInfo, *lAbout;
    QLineEdit *eUserName, *eFullName, *eContactInfo;
    QPlainTextEdit *eAbout;
    QLabel *llDateRegistered, *lDateRegistered, *llDateLastLogged, *lDateLastLogged;
    QCheckBox *cbNewPassword;
    QLineEdit *eNewPassword, *eNewPassword2;
    QLabel *lNewPassword2;
    QGroupBox *gbGameInfo;
    QLabel *llTokens, *lTokens, *llPoints, *lPoints, *llCaptionsSent, *lCaptionsSent, *llCaptionsWon,
        *lCaptionsWon;
    QLabel *llRank, *imRank, *lRank;
    QLabel *llLocalTime, *lLocalTime;
    QLabel *lGuestInfo, *lSubmitInfo;
    QProgressBar *pbSubmit;
    QPushButton *btOK, *btCancel;
    QAction *aCancel, *aSubmit, *aChangePhoto, *aClose;
};

} // namespace qor
