// The lobby and the configured rooms, and every move between them with the
// notices the others see ("*** Joins:" / "*** Leave:"). Main thread only.
#pragma once

#include "core/Room.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace qor::server
{

class PictureLibrary;
class ServerContext;

class RoomDirectory
{
  public:
    RoomDirectory(ServerContext &context, const QList<RoomConfig> &rooms, PictureLibrary &pictures);
    ~RoomDirectory();

    Room *find(qint32 id); // 0 is the lobby
    Room *findByName(const QString &name);
    Room &lobby() { return *m_lobby; }
    const std::vector<std::unique_ptr<Room>> &rooms() const { return m_rooms; }

    // Why the user may not enter; empty when they may. Seats held for dropped
    // players count as taken, except for the player whose seat it is.
    QString refusal(const Session &session, const Room &room, bool ownSeatHeld = false) const;
    // Keeps a dropped player's seat in the game of the room until `until`.
    void holdSeat(qint32 roomId, qint32 userId, qint64 until);
    // Leaves the current room (if any) and enters this one.
    void enter(Session &session, Room &room);
    // Leaves the current room; back to the lobby unless the user is going away.
    void leave(Session &session, bool toLobby);

    QByteArray roomsListPayload() const;

    // Takes a reloaded rooms file: rooms keep their users and games and take
    // the new settings, new rooms open, and rooms gone from the file close
    // once nobody is in them (an occupied one stays until the next reload).
    void reload(const QList<RoomConfig> &rooms);

    void broadcast(const Room &room, const QByteArray &frame, const Session *except = nullptr);
    // A system line from "server" to everybody in the room.
    void notice(const Room &room, const QString &text);

  private:
    ServerContext &m_context;
    PictureLibrary &m_pictures;
    std::unique_ptr<Room> m_lobby;
    std::vector<std::unique_ptr<Room>> m_rooms;
};

} // namespace qor::server
