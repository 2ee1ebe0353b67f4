#include "profile/PasswordVault.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QFileInfo>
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

bool KeychainVault::SessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The bus's standard place, and X11's autolaunch of a bus on demand.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

KeychainVault::KeychainVault(QString service, std::chrono::milliseconds timeout)
    : FService(std::move(service)), FTimeout(timeout)
{
}

PasswordVault::ReadResult KeychainVault::read(const QString &key)
{
    if (!SessionBusReachable())
        return {};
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
    if (!SessionBusReachable())
        return false;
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
    if (!SessionBusReachable())
        return false;
    auto *job = new QKeychain::DeletePasswordJob(FService);
    job->setKey(key);
    if (!runJob(job, FTimeout))
        return false;
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    delete job;
    return ok;
}

} // namespace qor
