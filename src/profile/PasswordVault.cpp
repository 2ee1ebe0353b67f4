#include "profile/PasswordVault.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace qor {
namespace {

// Starts the job and waits for its answer or the time limit. The job is
// deleted by whoever finishes last: here when it answered, or later by its
// own auto-delete when the time ran out first.
bool runJob(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain-text copy behind our back
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        job->disconnect(&loop);
        job->setAutoDelete(true);
        return false;
    }
    return true;
}

} // namespace

KeychainVault::KeychainVault(QString service, std::chrono::milliseconds timeout)
    : FService(std::move(service)), FTimeout(timeout)
{
}

PasswordVault::ReadResult KeychainVault::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(FService);
    job->setKey(key);
    if (!runJob(job, FTimeout))
        return {};
    ReadResult result;
    if (job->error() == QKeychain::NoError) {
        result = {true, job->textData()};
    } else if (job->error() == QKeychain::EntryNotFound) {
        result = {true, QString()};
    }
    delete job;
    return result;
}

bool KeychainVault::write(const QString &key, const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(FService);
    job->setKey(key);
    job->setTextData(password);
    if (!runJob(job, FTimeout))
        return false;
    const bool ok = job->error() == QKeychain::NoError;
    delete job;
    return ok;
}

bool KeychainVault::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(FService);
    job->setKey(key);
    if (!runJob(job, FTimeout))
        return false;
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    delete job;
    return ok;
}

} // namespace qor
