// HttpClient: the engine's HTTP client component over Qt Network, in place
// of the blocking HTTP component the engine was designed around. It fetches
// with GET into memory and posts multipart forms, through the proxy the
// engine copies in (ApplyProxy), and reports progress through OnWork,
// OnWorkBegin and OnWorkEnd.
//
// Every call blocks its caller in a local event loop until the transfer ends.
// A transfer ends with an error when the web server sends nothing for
// StallTimeoutMs, when the whole transfer takes longer than DeadlineMs, when
// the reply body grows past MaxBodyBytes (memory stays bounded by that plus
// one read), or when the calling QThread is asked to stop (its interruption
// flag). Only http and https addresses are fetched.
//
// Threads: one thread uses an instance, the one that calls Get or Post; the
// QNetworkAccessManager is created lazily in that thread and released by
// Disconnect (which that same thread calls), so a loader thread owns its
// own manager.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "engine/QorError.h"

#include <functional>
#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

namespace qor {

// Bounds of what the engine downloads, by kind.
constexpr qint64 kMaxHostsListBytes = 64 * 1024;
constexpr qint64 kMaxPictureBytes = 8 << 20; // round pictures and photos
constexpr int kMaxPictureSide = 4096;        // decoded width and height

// A reply with an error status (400 and above): the status line as the
// message, and the beginning of the body the server sent with it.
class HttpStatusError : public QorError {
public:
    HttpStatusError(const QString &statusLine, const QByteArray &body) : QorError(statusLine), m_body(body) {}
    const QByteArray &body() const { return m_body; }

private:
    QByteArray m_body;
};

class HttpClient : public QObject {
public:
    // The work modes (reading, writing) that the progress events carry.
    static constexpr int wmRead = 0;
    static constexpr int wmWrite = 1;

    HttpClient();
    ~HttpClient() override;

    // Proxy set-up (ApplyProxy fills it). An empty server means no proxy.
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUsername;
    QString ProxyPassword;
    bool BasicAuthentication = false;
    // A transfer that makes no progress for this long fails ("Read timed out").
    int StallTimeoutMs = 30000;
    // However it trickles, a transfer ends after this long.
    int DeadlineMs = 120000;
    // A reply body larger than this fails; the caller sets the bound of its kind.
    qint64 MaxBodyBytes = kMaxPictureBytes;

    // Progress of the transfers (raised on the calling thread, when assigned).
    std::function<void(QObject *sender, int workMode, int64_t count)> OnWork;
    std::function<void(QObject *sender, int workMode, int64_t countMax)> OnWorkBegin;
    std::function<void(QObject *sender, int workMode)> OnWorkEnd;

    // The body of a successful reply (status below 400). Throws QorError with
    // the failure's text; an error status as HttpStatusError.
    QByteArray Get(const QString &url);
    // Posts the form (not taken over) and returns the reply body. Throws QorError.
    QByteArray Post(const QString &url, QHttpMultiPart *form);
    // Releases the manager and its connections. Must run on the thread that
    // made the transfers.
    void Disconnect();
    bool Connected() const { return m_manager != nullptr; }

    // True for an address this client may fetch (http or https).
    static bool IsAllowedUrl(const QString &url);

private:
    QNetworkAccessManager &Manager();
    QByteArray Finish(QNetworkReply *reply, bool reportWrite);

    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace qor
