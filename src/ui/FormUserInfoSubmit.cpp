// The user info dialog's traffic with the engine: the profile submission,
// the photo upload that follows it, and the polling of the photo download.
#include "ui/FormUserInfo.h"

#include "engine/HttpClient.h"
#include "engine/QorClient.h"
#include "protocol/DateTime.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace qor
{

namespace
{
constexpr qsizetype kShownAnswerChars = 200;
} // namespace

void TFormUserInfo::aSubmitExecute()
{
    // A second click let through while this one shows its progress must not
    // ask and send again.
    if (!FEditable || FRecord.AccountType == atGuest || FSubmitting)
        return;
    FSubmitting = true;
    const auto done = qScopeGuard([this] { FSubmitting = false; });
    if (cbNewPassword->isChecked()) {
        if (eNewPassword->text().trimmed().isEmpty()) {
            if (ShowWarning)
                ShowWarning(QStringLiteral("Empty password cannot be used!"));
            return;
        }
        if (eNewPassword->text() != eNewPassword2->text()) {
            if (ShowWarning)
                ShowWarning(QStringLiteral("New passwords not identical!"));
            return;
        }
    }
    lSubmitInfo->setText(QStringLiteral("submit profile..."));
    pbSubmit->setRange(0, 100);
    pbSubmit->setValue(0);
    pProgress->show();
    QApplication::processEvents();

    const std::optional<QString> password = AskPassword ? AskPassword() : std::nullopt;
    if (!password) {
        lSubmitInfo->clear();
        pProgress->hide();
        return;
    }
    FPassword = *password;

    TProfileRecord profile{};
    profile.Id = FRecord.Id;
    profile.Name.Set(eUserName->text());
    profile.FullName.Set(eFullName->text());
    profile.ContactInfo.Set(eContactInfo->text());
    profile.About.Set(eAbout->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n")));
    profile.Password.Set(FPassword);
    profile.NewPassword.Set(cbNewPassword->isChecked() ? eNewPassword->text().trimmed() : QString());
    profile.TimeZoneBias = localTimeZoneBias();
    FNewPassword = profile.NewPassword.Get();

    if (FClient) {
        if (!FSaved) {
            FSaved = std::make_unique<SavedHandlers>();
            FSaved->OwnUserInfo = FClient->OnOwnUserInfo;
            FSaved->Work = FClient->OnWork;
            FSaved->WorkBegin = FClient->OnWorkBegin;
            FSaved->WorkEnd = FClient->OnWorkEnd;
        }
        FClient->OnOwnUserInfo = [this](TQorClient *) { Submitted(); };
        FClient->SubmitUserInfo(profile);
    }
    // The record held the password only on its way to the queue.
    profile.Password.Set(QString());
    profile.NewPassword.Set(QString());
    btOK->setEnabled(false);
}

void TFormUserInfo::Submitted()
{
    if (FClient)
        FClient->OnOwnUserInfo = FSaved ? FSaved->OwnUserInfo : nullptr;
    if (!FPhotoChanged) {
        lSubmitInfo->setText(QStringLiteral("profile is submitted"));
        pbSubmit->setRange(0, 100);
        pbSubmit->setValue(100);
        SetModified(false);
        QApplication::processEvents();
        QTimer::singleShot(CloseDelayMs, this, [this] { done(QDialog::Accepted); });
        return;
    }
    lSubmitInfo->setText(QStringLiteral("profile is submitted, uploading new photo..."));
    pbSubmit->setRange(0, 100);
    pbSubmit->setValue(0);
    if (!FClient)
        return;
    // The bar follows the sending; the reply's reading that follows raises
    // the same events and must not move it again. Only the server's answer
    // decides whether the photo was taken.
    FUploadEnded = false;
    FUploadExpected = 0;
    FUploadWritten = 0;
    FClient->OnWork = [this](QObject *, int mode, int64_t count) {
        if (FUploadEnded || mode != HttpClient::wmWrite)
            return;
        FUploadWritten = qMax(FUploadWritten, count);
        pbSubmit->setValue(int(qMin<int64_t>(count, pbSubmit->maximum())));
        QApplication::processEvents();
    };
    FClient->OnWorkBegin = [this](QObject *, int mode, int64_t countMax) {
        if (FUploadEnded || mode != HttpClient::wmWrite)
            return;
        FUploadExpected = countMax;
        pbSubmit->setRange(0, int(qBound<int64_t>(0, countMax, int64_t(INT_MAX))));
        pbSubmit->setValue(0);
        QApplication::processEvents();
    };
    FClient->OnWorkEnd = [this](QObject *, int mode) {
        if (mode == HttpClient::wmWrite && FUploadWritten > 0 && FUploadWritten >= FUploadExpected)
            pbSubmit->setValue(pbSubmit->maximum());
    };
    const QString answer = FClient->UploadPhoto(FPhoto, FNewPassword.isEmpty() ? FPassword : FNewPassword);
    // Every byte written is not yet a photo taken: a wrong password, a full
    // store or an error page all arrive after the whole form was read.
    if (answer.trimmed() == u"OK")
        UploadFinished();
    else
        UploadRefused(answer);
    QApplication::processEvents();
}

void TFormUserInfo::UploadRefused(const QString &answer)
{
    FUploadEnded = true;
    // One line of the answer is enough, and keeps the dialog its size.
    const QString said = answer.simplified().left(kShownAnswerChars);
    lSubmitInfo->setText(QStringLiteral("profile is submitted, photo is not uploaded: %1").arg(said));
    // The photo is still the changed one: Submit tries again.
    SetModified(true);
}

void TFormUserInfo::UploadFinished()
{
    if (FUploadEnded)
        return;
    FUploadEnded = true;
    lSubmitInfo->setText(QStringLiteral("profile is submitted, photo is uploaded"));
    pbSubmit->setValue(pbSubmit->maximum());
    QApplication::processEvents();
    SetPhotoChanged(false);
    SetModified(false);
    QApplication::processEvents();
    QTimer::singleShot(CloseDelayMs, this, [this] { done(QDialog::Accepted); });
}

void TFormUserInfo::RestoreEngineHandlers()
{
    if (!FClient)
        return;
    if (FSaved) {
        FClient->OnOwnUserInfo = FSaved->OwnUserInfo;
        FClient->OnWork = FSaved->Work;
        FClient->OnWorkBegin = FSaved->WorkBegin;
        FClient->OnWorkEnd = FSaved->WorkEnd;
        FSaved.reset();
    }
}

void TFormUserInfo::StartPhotoDownload()
{
    if (!FClient || PhotoDownload)
        return;
    const QString address = FRecord.Photo.Get().trimmed();
    if (address.isEmpty())
        return;
    PhotoDownload = FClient->LoadUrl(address, true, 1);
}

void TFormUserInfo::tmIfaceTimer()
{
    if (!FClient || !PhotoDownload || !FClient->DownloadDone(PhotoDownload))
        return;
    TQorGetHttpThread *download = PhotoDownload;
    PhotoDownload = nullptr;
    const QString error = FClient->DownloadError(download);
    const std::optional<QByteArray> data = FClient->DownloadResult(download);
    QImage image;
    if (error.isEmpty() && data && image.loadFromData(*data) && !image.isNull()) {
        // A photo chosen meanwhile wins over the downloaded one.
        if (!FPhotoChanged)
            ShowPhoto(image);
    } else if (!FPhotoChanged) {
        HidePhoto();
    }
    FClient->ReleaseDownload(download);
}

} // namespace qor
