// The rooms file: an ini file with one group per room. Read once at start;
// written with sample rooms when it does not exist yet.
//
//   [room1]
//   name=Sunny Side
//   description=Open to everybody, clean language
//   max_users=20
//   access=open          ; open or members
//   language=clean       ; clean or dirty
#pragma once

#include <QList>
#include <QString>

namespace qor::server
{

struct RoomConfig {
    qint32 id = 0;
    QString name;
    QString description;
    qint32 maxUsers = 20;
    quint8 access = 0;   // 0 open house, 1 members only
    quint8 language = 1; // 0 dirty, 1 clean
};

constexpr int kMaxRooms = 100;

// Room ids are 1, 2, ... in file order (0 is the lobby); at most kMaxRooms. False with a message
// when the file cannot be read or holds no valid room.
bool loadRoomsConfig(const QString &path, QList<RoomConfig> &rooms, QString &error);
bool writeSampleRooms(const QString &path, QString &error);

} // namespace qor::server
