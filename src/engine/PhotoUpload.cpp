// The photo upload: the user's new photo scaled down, saved as
// "newphoto.jpg" in the profile's folder and posted as a multipart form to
// the web server. Main thread; blocks it for the transfer.
#include "engine/QorClient.h"

#include "engine/HttpClient.h"
#include "engine/QorError.h"
#include "profile/UserProfile.h"
#include "storage/WholeFileSave.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QImageWriter>
#include <cmath>

namespace qor {

namespace {

QHttpPart textPart(const char *name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value.toUtf8());
    return part;
}

// At most 200 pixels on the longer side; a square counts as not wider than high.
QSize photoSize(int width, int height)
{
    const double w = width;
    const double h = height;
    if (w / h > 1.0)
        return QSize(200, int(std::nearbyint(h / w * 200.0)));
    return QSize(int(std::nearbyint(w / h * 200.0)), 200);
}

} // namespace

QString TQorClient::UploadPhoto(const QImage &graphic, const QString &password)
{
    if (graphic.isNull() || graphic.width() == 0 || graphic.height() == 0)
        return QString();
    QString result;
    try {
        const QSize size = photoSize(graphic.width(), graphic.height());
        const QImage bitmap = graphic.convertToFormat(QImage::Format_RGB32)
                                  .scaled(qMax(size.width(), 1), qMax(size.height(), 1), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
        TUserProfile *profile = ActiveProfile();
        if (!profile)
            throw QorError(QStringLiteral("No user profile folder to keep the photo in"));
        const QString path = profile->StoreFolder + QLatin1String(kPhotoFileName);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QImageWriter writer(&buffer, "JPEG");
        if (!buffer.open(QIODevice::WriteOnly) || !writer.write(bitmap))
            throw QorError(QStringLiteral("Cannot write %1: %2").arg(path, writer.errorString()));
        // A full disk must not leave a short photo behind (or send one).
        QString error;
        if (!saveWholeFile(path, jpeg, error))
            throw QorError(QStringLiteral("Cannot write %1: %2").arg(path, error));
        QHttpMultiPart form(QHttpMultiPart::FormDataType);
        form.append(textPart("username", UserInfo.GetName()));
        form.append(textPart("password", password));
        QHttpPart photo;
        photo.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
        photo.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"photo\"; filename=\"%1\"").arg(QLatin1String(kPhotoFileName)));
        photo.setBody(jpeg);
        form.append(photo);

        ApplyProxy(*m_http);
        m_http->Disconnect(); // a manager made with older proxy values is not reused
        const QString url = WebBaseUrl() + QStringLiteral("/qor/uploadphoto.php");
        result = QString::fromUtf8(m_http->Post(url, &form));
    } catch (const HttpStatusError &e) {
        // The status line, then the server's own words on the refusal.
        const QString said = QString::fromUtf8(e.body()).trimmed();
        result = said.isEmpty() ? e.message() : e.message() + QStringLiteral(": ") + said;
    } catch (const std::exception &e) {
        result = QString::fromStdString(e.what());
    }
    m_http->Disconnect();
    return result;
}

} // namespace qor
