/*
 * Owns the lobby (id 0) and the configured rooms, each with its own GameRound, and moves sessions
 * between them. enter() and leave() keep a room's member list and the session's roomId in step,
 * broadcast the change and notify the game. refusal() decides whether a session may enter, and
 * reload() rebuilds the list from new configuration while keeping rooms that are still in use.
 */
#include "core/RoomDirectory.h"

#include "core/GameRound.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"

#include <algorithm>

namespace qor::server
{

RoomDirectory::RoomDirectory(ServerContext &context, const QList<RoomConfig> &rooms, PictureLibrary &pictures)
    : m_context(context), m_pictures(pictures)
{
    RoomConfig lobby;
    lobby.id = 0;
    lobby.name = QStringLiteral("Lobby");
    lobby.description = QStringLiteral("Lobby");
    lobby.maxUsers = 99999;
    lobby.access = 0;
    lobby.language = 0;
    m_lobby = std::make_unique<Room>(lobby, true);
    for (const RoomConfig &config : rooms) {
        auto room = std::make_unique<Room>(config, false);
        // The lobby gets no game; every other room gets one, and roomsListPayload relies on that.
        room->setGame(std::make_unique<GameRound>(context, *room, pictures));
        m_rooms.push_back(std::move(room));
    }
}

RoomDirectory::~RoomDirectory() = default;

void RoomDirectory::reload(const QList<RoomConfig> &rooms)
{
    std::vector<std::unique_ptr<Room>> kept;
    for (const RoomConfig &config : rooms) {
        const auto same = std::find_if(m_rooms.begin(), m_rooms.end(),
                                       [&](const std::unique_ptr<Room> &r) { return r && r->id() == config.id; });
        if (same != m_rooms.end()) {
            (*same)->setConfig(config);
            kept.push_back(std::move(*same));
            continue;
        }
        auto room = std::make_unique<Room>(config, false);
        room->setGame(std::make_unique<GameRound>(m_context, *room, m_pictures));
        kept.push_back(std::move(room));
    }
    // Rooms dropped from the configuration stay while users are in them; empty ones are destroyed
    // here with their games.
    for (auto &gone : m_rooms)
        if (gone && !gone->members().isEmpty())
            kept.push_back(std::move(gone));
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a->id() < b->id(); });
    m_rooms = std::move(kept);
}

Room *RoomDirectory::find(qint32 id)
{
    // Id 0 is always the lobby, which is kept outside m_rooms, so findByName never returns it.
    if (id == 0)
        return m_lobby.get();
    for (auto &r : m_rooms)
        if (r->id() == id)
            return r.get();
    return nullptr;
}

Room *RoomDirectory::findByName(const QString &name)
{
    for (auto &r : m_rooms)
        if (r->name().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return r.get();
    return nullptr;
}

QString RoomDirectory::refusal(const Session &session, const Room &room, bool ownSeatHeld) const
{
    if (room.config().access == 1 && session.isGuest())
        return QStringLiteral("The room %1 is for members only").arg(room.name());
    if (room.isKickBanned(session.name()))
        return QStringLiteral("You are banned from the room %1").arg(room.name());
    // Held seats count as taken unless the one asking owns a held seat: with 8 allowed, 6 present
    // and 2 held, a newcomer is refused.
    const int held = room.game() ? room.game()->heldSeatCount() : 0;
    if (!room.isLobby() && !ownSeatHeld && room.members().size() + held >= room.config().maxUsers)
        return QStringLiteral("The room %1 is full").arg(room.name());
    return {};
}

void RoomDirectory::holdSeat(qint32 roomId, qint32 userId, qint64 until)
{
    if (Room *room = find(roomId); room && room->game())
        room->game()->holdSeat(userId, until);
}

void RoomDirectory::broadcast(const Room &room, const QByteArray &frame, const Session *except)
{
    for (Session *s : room.members())
        if (s != except)
            m_context.send(*s, frame);
}

void RoomDirectory::notice(const Room &room, const QString &text)
{
    broadcast(room, chatFrame(kSystemMessage, room.id(), 0, QStringLiteral("server"), {}, text));
}

void RoomDirectory::enter(Session &session, Room &room)
{
    // Any other current room is left first without a trip to the lobby, so the session is never in
    // two member lists.
    if (session.roomId == room.id())
        return;
    if (session.roomId >= 0)
        leave(session, false);
    room.add(&session);
    session.roomId = room.id();
    m_context.noteRoom(session, room.name());
    OutHeader h;
    h.paramA = room.id();
    h.paramB = session.id();
    // The session is already a member, so it receives its own joined message too.
    const QByteArray joined =
        serverFrame(ServerCode::UserJoinedRoom, h, recordBytes(m_context.listEntry(session)));
    broadcast(room, joined);
    if (!room.isLobby())
        notice(room, QStringLiteral("Joins: %1").arg(session.name()));
    if (GameRound *game = room.game())
        game->userEntered(session);
}

void RoomDirectory::leave(Session &session, bool toLobby)
{
    Room *room = find(session.roomId);
    if (room) {
        OutHeader h;
        h.paramA = room->id();
        h.paramB = session.id();
        // Sent before removal, so the leaving user gets it as well; the notice after removal does
        // not reach them.
        broadcast(*room, serverFrame(ServerCode::UserLeftRoom, h));
        room->remove(&session);
        room->dropKickBansBy(session.id());
        if (!room->isLobby())
            notice(*room, QStringLiteral("Leave: %1").arg(session.name()));
        if (GameRound *game = room->game())
            game->userLeft(session);
    }
    session.roomId = -1;
    if (toLobby)
        enter(session, *m_lobby);
}

QByteArray RoomDirectory::roomsListPayload() const
{
    QByteArray out;
    // Payload: a zero, the room count, every room record, then each room's game record in the same
    // order.
    appendInt32(out, 0);
    appendInt32(out, int32_t(m_rooms.size()));
    for (const auto &r : m_rooms)
        out.append(recordBytes(r->record()));
    for (const auto &r : m_rooms)
        out.append(recordBytes(r->game()->record(nullptr)));
    return out;
}

} // namespace qor::server
