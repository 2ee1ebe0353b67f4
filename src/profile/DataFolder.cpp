/*
 * Lists the folders where data may live, picks the first one holding a data marker, and picks a
 * store folder. Every result passes through withSlash, so callers can append file names directly.
 */
#include "profile/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qor {

namespace {

// "/opt/qor" becomes "/opt/qor/"; an empty folder becomes "/".
QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool holdsData(const QString &folder)
{
    return QFileInfo::exists(folder + QStringLiteral("sfx.dat")) || QFileInfo(folder + QStringLiteral("skins")).isDir();
}

} // namespace

QStringList DataFolderCandidates(const QString &programFolder)
{
    QStringList folders;
    const auto add = [&folders](const QString &folder) {
        // cleanPath resolves "..", so "/usr/bin/../share/qor" is stored as "/usr/share/qor/"; a
        // repeat keeps only its first, more preferred place.
        const QString clean = withSlash(QDir::cleanPath(folder));
        if (!folders.contains(clean))
            folders.append(clean);
    };
    // With an empty program folder, only the XDG folders are searched.
    if (!programFolder.isEmpty()) {
        add(programFolder);
        add(programFolder + QStringLiteral("/../share/qor"));
    }
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(data + QStringLiteral("/qor"));
    return folders;
}

QString FindDataFolder(const QString &programFolder)
{
    for (const QString &folder : DataFolderCandidates(programFolder))
        if (holdsData(folder))
            return folder;
    return withSlash(programFolder);
}

QString ProgramDataFolder()
{
    return FindDataFolder(QCoreApplication::applicationDirPath());
}

QString DefaultStoreFolder(const QString &programFolder)
{
    // An installed program ("bin" beside "share/qor") keeps nothing beside
    // itself, even where its user (root) could write there; nor does one in
    // a folder its user cannot write to.
    const QString folder = withSlash(programFolder);
    // It counts as installed when the program's folder lacks the data but "../share/qor" beside it
    // has it.
    const bool installed = !holdsData(folder) && holdsData(folder + QStringLiteral("../share/qor/"));
    const QFileInfo program(folder);
    if (!installed && !(program.isDir() && !program.isWritable()))
        return folder;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Whether mkpath succeeded is not checked here.
    QDir().mkpath(user);
    return withSlash(user);
}

} // namespace qor
