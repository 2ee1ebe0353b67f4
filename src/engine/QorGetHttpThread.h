// TQorGetHttpThread: one background download (a round picture, a user's
// photo, the hosts list). It owns its HTTP client, fetches Url with up to
// Attempts GETs once and stops; the result stays with the thread (Result,
// ErrorText, Done) until the engine releases it.
//
// Threads: the engine creates the thread on the main thread and sets Http,
// Url, Attempts and AsBitmap before it starts; run() alone writes Result and
// ErrorText, and sets Done last. The main thread reads them only through
// the engine's DownloadResult / DownloadError / DownloadDone, after Done.
#pragma once

#include "engine/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

namespace qor {

class TQorGetHttpThread : public QThread {
public:
    TQorGetHttpThread(std::unique_ptr<HttpClient> http, const QString &url, bool asBitmap, int attempts);
    // Asks a running transfer to stop and waits for the thread to end.
    ~TQorGetHttpThread() override;

    // The stored address's upper-cased extension with its dot (".PNG"), or
    // empty; the extension decides how the picture is decoded.
    static QString UrlExtension(const QString &url);
    // Decodes `data` by the extension and returns it in the bitmap file
    // format (32 bits a pixel); empty when the extension is not a picture
    // type or decoding fails. A picture larger than kMaxPictureSide either
    // way is not decoded; `error` then says so.
    static QByteArray ToBitmap(const QByteArray &data, const QString &extension, QString *error = nullptr);

    const std::unique_ptr<HttpClient> Http;
    const QString Url;
    const int Attempts;
    const bool AsBitmap;

    // Valid once Done is true.
    const std::optional<QByteArray> &Result() const { return m_result; }
    const QString &ErrorText() const { return m_errorText; }
    bool Done() const { return m_done.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    std::optional<QByteArray> m_result;
    QString m_errorText;
    std::atomic<bool> m_done{false};
};

} // namespace qor
