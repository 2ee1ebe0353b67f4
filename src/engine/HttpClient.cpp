/*
 * Runs each HTTP transfer synchronously. Get and Post check the address, send the request through
 * a lazily built QNetworkAccessManager that carries the proxy settings, and pass the reply to
 * Finish. Finish spins a local event loop until the reply finishes or a guard aborts it: a stall
 * timer restarted on every progress signal, an overall deadline, a cap on the body size and a 50
 * ms poll of the thread's interruption flag. Each guard sets its own flag, and after the loop the
 * flags become exceptions in a fixed order before the HTTP status is examined.
 */
#include "engine/HttpClient.h"

#include "engine/QorError.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace qor {

namespace {

// How often a waiting transfer looks at its thread's stop request.
constexpr int kInterruptPollMs = 50;
// What an error reply's body may add to its status line.
constexpr qint64 kStatusBodyBytes = 1024;

// Exact multiples are shown in the larger unit: 8<<20 gives "8 MB", 65536 gives "64 KB" and 1500
// gives "1500 bytes".
QString sizeText(qint64 bytes)
{
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QUrl parseUrl(const QString &url)
{
    // The caller has encoded the blanks already; keep what it encoded.
    return QUrl(url, QUrl::TolerantMode);
}

} // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

bool HttpClient::IsAllowedUrl(const QString &url)
{
    const QUrl parsed = parseUrl(url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkAccessManager &HttpClient::Manager()
{
    // The manager is built on first use with the proxy values of that moment; later changes take
    // effect only after Disconnect drops it.
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        if (ProxyServer.trimmed().isEmpty()) {
            // NoProxy is set explicitly, so no application-wide proxy is picked up.
            m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        } else {
            QNetworkProxy proxy(QNetworkProxy::HttpProxy, ProxyServer.trimmed(), quint16(ProxyPort));
            if (BasicAuthentication) {
                proxy.setUser(ProxyUsername);
                proxy.setPassword(ProxyPassword);
            }
            m_manager->setProxy(proxy);
        }
    }
    return *m_manager;
}

void HttpClient::Disconnect() { m_manager.reset(); }

QByteArray HttpClient::Get(const QString &url)
{
    if (!IsAllowedUrl(url))
        throw QorError(QStringLiteral("Unsupported address \"%1\": only http and https addresses are fetched").arg(url));
    QNetworkRequest request(parseUrl(url));
    request.setRawHeader("Accept", "text/html, */*");
    return Finish(Manager().get(request), false);
}

QByteArray HttpClient::Post(const QString &url, QHttpMultiPart *form)
{
    if (!IsAllowedUrl(url))
        throw QorError(QStringLiteral("Unsupported address \"%1\": only http and https addresses are fetched").arg(url));
    QNetworkRequest request(parseUrl(url));
    request.setRawHeader("Accept", "text/html, */*");
    return Finish(Manager().post(request, form), true);
}

QByteArray HttpClient::Finish(QNetworkReply *reply, bool reportWrite)
{
    // Finish owns the reply from here, so it is deleted on every path, including thrown
    // exceptions.
    std::unique_ptr<QNetworkReply> owner(reply);
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    QTimer interrupt;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool stalled = false;
    bool interrupted = false;
    bool overDeadline = false;
    bool tooLarge = false;
    // A GET has no upload to report, so its write phase counts as already ended.
    bool writeEnded = !reportWrite;
    bool readBegun = false;

    // Raises OnWorkEnd for writing at most once, at whichever comes first: a full upload, the
    // first download progress or the end of Finish.
    auto endWrite = [&] {
        if (!writeEnded) {
            writeEnded = true;
            if (OnWorkEnd)
                OnWorkEnd(this, wmWrite);
        }
    };

    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        stalled = true;
        reply->abort();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        overDeadline = true;
        reply->abort();
    });
    QObject::connect(&interrupt, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            interrupted = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        stall.start(StallTimeoutMs);
        if (writeEnded)
            return;
        if (OnWork)
            OnWork(this, wmWrite, sent);
        if (total > 0 && sent >= total)
            endWrite();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        // This check runs before the stall timer restarts, so a reply that is too large, whether
        // by its announced total or by its count so far, aborts without counting as progress.
        if (received > MaxBodyBytes || total > MaxBodyBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        stall.start(StallTimeoutMs);
        endWrite();
        if (!readBegun) {
            readBegun = true;
            if (OnWorkBegin)
                OnWorkBegin(this, wmRead, total > 0 ? total : 0);
        }
        if (OnWork)
            OnWork(this, wmRead, received);
    });

    if (reportWrite && OnWorkBegin) {
        const QVariant length = reply->request().header(QNetworkRequest::ContentLengthHeader);
        OnWorkBegin(this, wmWrite, length.isValid() ? length.toLongLong() : 0);
    }
    stall.start(StallTimeoutMs);
    deadline.start(DeadlineMs);
    interrupt.start(kInterruptPollMs);
    // The loop is skipped when the reply has already finished, since the quit it waits for would
    // not come.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The timers stop and both progress phases close before any throw, so each reported begin gets
    // its end.
    stall.stop();
    deadline.stop();
    interrupt.stop();
    endWrite();
    if (readBegun && OnWorkEnd)
        OnWorkEnd(this, wmRead);

    // An abort also sets the reply's own error, so these flags are checked first to report the
    // real cause.
    if (stalled)
        throw QorError(QStringLiteral("Read timed out"));
    // With the default DeadlineMs of 120000, the text reads "longer than 120 s".
    if (overDeadline)
        throw QorError(QStringLiteral("The transfer took longer than %1 s").arg(DeadlineMs / 1000.0));
    if (tooLarge)
        throw QorError(QStringLiteral("The reply is larger than %1").arg(sizeText(MaxBodyBytes)));
    if (interrupted)
        throw QorError(QStringLiteral("Transfer cancelled"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP status the attribute reads 0, so a plain network failure throws Qt's error
    // text.
    if (reply->error() != QNetworkReply::NoError && status < 400)
        throw QorError(reply->errorString());
    // Statuses of 400 and above throw HttpStatusError whether or not Qt flagged an error, and
    // carry at most 1024 bytes of the body.
    if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // The body names the reason in the server's words; its start is enough.
        throw HttpStatusError(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason), reply->read(kStatusBodyBytes));
    }
    return reply->readAll();
}

} // namespace qor
