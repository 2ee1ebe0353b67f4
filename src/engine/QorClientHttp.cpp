// The engine's list of download threads: starting a download, reading its
// outcome under the list's lock, and releasing it. Main thread only; the
// loader threads touch only their own fields.
#include "engine/QorClient.h"

#include "engine/QorGetHttpThread.h"

#include <QThread>

namespace qor {

// The list owns the thread; the raw handle that is returned stays valid until ReleaseDownload or
// FreeDownloads. The thread is started only after it is listed, and outside the lock.
TQorGetHttpThread *TQorClient::LoadUrl(const QString &url, bool asBitmap, int attempts, qint64 maxBytes)
{
    auto http = std::make_unique<HttpClient>();
    ApplyProxy(*http);
    http->MaxBodyBytes = maxBytes;
    auto thread = std::make_unique<TQorGetHttpThread>(std::move(http), url, asBitmap, attempts);
    TQorGetHttpThread *handle = thread.get();
    {
        std::lock_guard lock(m_downloadsLock);
        m_downloads.push_back(std::move(thread));
    }
    handle->start();
    return handle;
}

TQorGetHttpThread *TQorClient::LoadPicture(int attempts)
{
    if (!CurrentRoom)
        return nullptr;
    return LoadUrl(CurrentRoom->Game.PictureUrl.Get(), true, attempts);
}

// Returns nothing for an unknown or unfinished thread, so callers check DownloadDone first to tell
// these apart from an empty result.
std::optional<QByteArray> TQorClient::DownloadResult(TQorGetHttpThread *thread) const
{
    std::lock_guard lock(m_downloadsLock);
    for (const auto &d : m_downloads)
        if (d.get() == thread)
            return d->Done() ? d->Result() : std::nullopt;
    return std::nullopt;
}

QString TQorClient::DownloadError(TQorGetHttpThread *thread) const
{
    std::lock_guard lock(m_downloadsLock);
    for (const auto &d : m_downloads)
        if (d.get() == thread)
            return d->Done() ? d->ErrorText() : QString();
    return QString();
}

bool TQorClient::DownloadDone(TQorGetHttpThread *thread) const
{
    std::lock_guard lock(m_downloadsLock);
    for (const auto &d : m_downloads)
        if (d.get() == thread)
            return d->Done();
    return false;
}

int TQorClient::DownloadCount() const
{
    std::lock_guard lock(m_downloadsLock);
    return int(m_downloads.size());
}

// The entry is moved out under the lock; the thread is destroyed when released goes out of scope.
void TQorClient::ReleaseDownload(TQorGetHttpThread *thread)
{
    std::unique_ptr<TQorGetHttpThread> released;
    {
        std::lock_guard lock(m_downloadsLock);
        for (auto it = m_downloads.begin(); it != m_downloads.end(); ++it) {
            if (it->get() == thread) {
                released = std::move(*it);
                m_downloads.erase(it);
                break;
            }
        }
    }
    // Freed outside the lock: a running transfer is stopped and waited for.
}

// Called from a loader thread, that loader's entry is dropped from the list without being
// destroyed.
void TQorClient::FreeDownloads()
{
    std::vector<std::unique_ptr<TQorGetHttpThread>> released;
    {
        std::lock_guard lock(m_downloadsLock);
        for (auto &d : m_downloads) {
            // A loader never frees itself.
            if (d.get() == QThread::currentThread())
                (void)d.release();
            else
                released.push_back(std::move(d));
        }
        m_downloads.clear();
    }
    // Every loader is asked to stop before any is destroyed, so they wind down together rather
    // than one after another.
    for (auto &d : released)
        d->requestInterruption();
    released.clear();
}

} // namespace qor
