/*
 * Reads the rooms ini file into RoomConfig records, and writes a sample file. Groups are sorted
 * into natural order, and each becomes a room with the next id unless its name is empty. Values
 * are clamped or mapped to the wire's numbers. The sample goes through QSaveFile and is committed
 * as one whole file.
 */
#include "core/RoomsConfig.h"

#include "storage/WholeFileSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace qor::server
{

bool loadRoomsConfig(const QString &path, QList<RoomConfig> &rooms, QString &error)
{
    // Cleared first, so on every failure the caller gets an empty list.
    rooms.clear();
    if (!QFileInfo(path).isReadable()) {
        error = QStringLiteral("cannot read the rooms file %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        error = QStringLiteral("the rooms file %1 is not a valid ini file").arg(path);
        return false;
    }
    QStringList groups = ini.childGroups();
    // Keep the order of "room1, room2, ... room10" natural rather than alphabetic.
    std::stable_sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
        // Shorter names come first, then alphabetic order: "room2" (5 characters) comes before
        // "room10" (6), while "room1" and "room2" keep letter order.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    // QSettings reads an unquoted value with commas as a list: join it back.
    auto text = [&ini](const QString &key, const QString &fallback) {
        const QVariant v = ini.value(key, fallback);
        // For example, description=Open to everybody, clean language reads as two list items and
        // comes back as "Open to everybody, clean language".
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                    : v.toString();
    };
    for (const QString &g : groups) {
        ini.beginGroup(g);
        RoomConfig r;
        // The id is the count so far plus one, so a group skipped for an empty name uses no id:
        // room1, a nameless room2 and room3 get ids 1 and 2.
        r.id = qint32(rooms.size() + 1);
        r.name = text(QStringLiteral("name"), g).trimmed().left(64);
        r.description = text(QStringLiteral("description"), QString()).left(240);
        // A value that is not a number reads as 0 and is raised to 1.
        r.maxUsers = qBound(1, ini.value(QStringLiteral("max_users"), 20).toInt(), 1000);
        const QString access =
            ini.value(QStringLiteral("access"), QStringLiteral("open")).toString().trimmed().toLower();
        // Any value other than these two spellings, typos included, leaves the room open.
        r.access = (access == QLatin1String("members") || access == QLatin1String("members only")) ? 1 : 0;
        const QString lang =
            ini.value(QStringLiteral("language"), QStringLiteral("clean")).toString().trimmed().toLower();
        // Only "dirty" marks a room dirty; any other value keeps it clean.
        r.language = lang == QLatin1String("dirty") ? 0 : 1;
        ini.endGroup();
        if (!r.name.isEmpty())
            rooms.append(r);
        // The rooms list (344 + 300 bytes a room) must fit one payload.
        if (rooms.size() == kMaxRooms)
            break;
    }
    if (rooms.isEmpty()) {
        error = QStringLiteral("the rooms file %1 names no room").arg(path);
        return false;
    }
    return true;
}

bool writeSampleRooms(const QString &path, QString &error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = f.errorString();
        return false;
    }
    f.write(
        "; Rooms of qor-server. One group per room; ids follow the order.\n"
        "; access: open or members; language: clean or dirty.\n\n"
        "[room1]\nname=Sunny Side\ndescription=Open to everybody, clean language "
        "please.\nmax_users=20\naccess=open\nlanguage=clean\n\n"
        "[room2]\nname=Night Owls\ndescription=Anything goes.\nmax_users=20\naccess=open\nlanguage=dirty\n\n"
        "[room3]\nname=Members Lounge\ndescription=For registered members "
        "only.\nmax_users=12\naccess=members\nlanguage=clean\n\n"
        "[room4]\nname=Quick Wits\ndescription=Small room for small "
        "groups.\nmax_users=6\naccess=open\nlanguage=clean\n");
    return commitWholeFile(f, error);
}

} // namespace qor::server
