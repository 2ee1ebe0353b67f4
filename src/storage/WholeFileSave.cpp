#include "storage/WholeFileSave.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qor {

namespace {

// The device's reason, or the system's when Qt kept none (a short write).
QString reasonOf(const QSaveFile &file, int systemError)
{
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    return systemError ? QString::fromLocal8Bit(std::strerror(systemError)) : file.errorString();
}

bool fail(QSaveFile &file, QString &error, const QString &reason)
{
    error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    file.cancelWriting();
    return false;
}

} // namespace

bool commitWholeFile(QSaveFile &file, QString &error)
{
    if (!file.isOpen())
        return fail(file, error, file.errorString());
    // A write that failed inside Qt's buffer shows only in error() or at flush.
    errno = 0;
    if (file.error() != QFileDevice::NoError || !file.flush() || file.error() != QFileDevice::NoError)
        return fail(file, error, reasonOf(file, errno));
    // Space a file system only reserves lazily can run out here; commit()
    // ignores the result of its own sync.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(file, error, QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool saveWholeFile(const QString &path, const QByteArray &bytes, QString &error,
                   std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (permissions && !file.setPermissions(*permissions))
        return fail(file, error, file.errorString());
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return fail(file, error, reasonOf(file, errno));
    return commitWholeFile(file, error);
}

} // namespace qor
