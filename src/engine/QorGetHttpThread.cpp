/*
 * Runs one download on its own thread. run() retries Http->Get on the trimmed address until a GET
 * returns, the attempts run out or interruption is requested, then disconnects. When AsBitmap is
 * set, it converts the bytes with ToBitmap, which picks the decoder from the address's extension
 * through UrlExtension. The outcome is left in m_result and m_errorText, and m_done is set last
 * with release order, so a reader that sees Done() through an acquire load also sees both. The
 * destructor requests interruption and then waits, so the object outlives run().
 */
#include "engine/QorGetHttpThread.h"

#include "engine/PictureReader.h"
#include "engine/QorError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace qor {

TQorGetHttpThread::TQorGetHttpThread(std::unique_ptr<HttpClient> http, const QString &url, bool asBitmap,
                                     int attempts)
    : Http(std::move(http)), Url(url), Attempts(attempts), AsBitmap(asBitmap)
{
    setObjectName(QStringLiteral("qor http loading thread"));
}

TQorGetHttpThread::~TQorGetHttpThread()
{
    // Interruption is only checked between attempts, so wait() can last through a GET that is
    // already in progress.
    requestInterruption();
    wait();
}

QString TQorGetHttpThread::UrlExtension(const QString &url)
{
    // The file name is what follows the last separator of the address.
    const qsizetype slash = url.lastIndexOf(u'/');
    const QString name = url.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QByteArray TQorGetHttpThread::ToBitmap(const QByteArray &data, const QString &extension, QString *error)
{
    const char *format = nullptr;
    if (extension == QLatin1String(".BMP"))
        format = "BMP";
    else if (extension == QLatin1String(".PNG"))
        format = "PNG";
    else if (extension == QLatin1String(".GIF"))
        format = "GIF";
    else if (extension == QLatin1String(".JPG") || extension == QLatin1String(".JPEG"))
        format = "JPEG";
    // An extension outside the list returns an empty array and leaves error untouched.
    if (!format)
        return {};
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, format);
    UseOnlyTheGivenFormat(reader);
    // The size comes from the header: a small file must not decode into a huge bitmap.
    const QSize size = reader.size();
    // An unreadable header gives QImageReader's invalid size of -1 x -1, which passes this check;
    // read() then fails and the result is empty with no error text.
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        if (error)
            *error = QStringLiteral("The picture is too large: %1 x %2 pixels (at most %3 x %3)")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(kMaxPictureSide);
        return {};
    }
    QImage picture;
    if (!reader.read(&picture))
        return {};
    // Converting to ARGB32 first keeps the saved bitmap at 32 bits a pixel whatever the source
    // depth.
    const QImage bitmap = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "BMP"))
        return {};
    return out;
}

void TQorGetHttpThread::run()
{
    QByteArray work;
    bool loaded = false;
    QString lastError;
    QString address = Url.trimmed();
    // Only spaces are escaped; every other character reaches Get unchanged.
    address.replace(u' ', QLatin1String("%20"));
    // The count drops before the loop test, so Attempts of 0 or less still makes exactly one GET.
    int left = Attempts;

    if (!address.isEmpty()) {
        do {
            --left;
            work.clear();
            try {
                work = Http->Get(address);
                loaded = true;
            } catch (const QorError &e) {
                lastError = e.message();
            } catch (const std::exception &e) {
                lastError = QString::fromLocal8Bit(e.what());
            }
        } while (!loaded && left > 0 && !isInterruptionRequested());
        // Disconnect runs once after the last attempt, whether or not one succeeded, and only when
        // there was an address.
        Http->Disconnect();
    }

    // The catch-all keeps a throwing conversion inside run(), and m_done is still set afterwards,
    // so a caller polling Done() is not left waiting.
    try {
        if (loaded) {
            m_errorText.clear();
            m_result = AsBitmap ? ToBitmap(work, UrlExtension(Url.trimmed()), &m_errorText) : work;
            // A refused picture leaves Result() unset with the reason in ErrorText(). An unknown
            // extension or a failed decode instead leaves an empty array with no error text.
            if (!m_errorText.isEmpty())
                m_result.reset(); // refused, not merely undecodable
        } else {
            // An empty address skips every attempt: Result() stays unset and ErrorText() stays
            // empty.
            m_errorText = lastError;
        }
    } catch (...) {
    }
    m_done.store(true, std::memory_order_release);
}

} // namespace qor
