/*
 * Carries out a logged-on user's room commands. Rooms are looked up in the RoomDirectory and
 * checked against the session's current room and the directory's refusal rules. The directory then
 * moves the session, or the caption, retract and vote commands go to the game of the session's
 * room. Replies and error lines go out through ServerContext. A rooms list request is also where a
 * pending rejoin is tried, once the client has the list.
 */
#include "core/RoomService.h"

#include "core/GameRound.h"
#include "core/RoomDirectory.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"
#include "protocol/QorCommand.h"

namespace qor::server
{

RoomService::RoomService(ServerContext &context, RoomDirectory &rooms) : m_context(context), m_rooms(rooms) {}

void RoomService::roomsList(Session &session)
{
    m_context.send(session, serverFrame(ServerCode::RoomsList, {}, m_rooms.roomsListPayload()));
    // A member back within the rejoin window returns to their room now that
    // the client knows the rooms.
    if (session.rejoinRoomId > 0) {
        Room *room = m_rooms.find(session.rejoinRoomId);
        // Cleared before the attempt, so a rejoin is tried once, whether or not the room still
        // exists or admits the user.
        session.rejoinRoomId = -1;
        // A seat held for this user in the room's game is passed as ownSeatHeld, so that seat is
        // not counted against them.
        const bool held = room && room->game() && room->game()->holdsSeat(session.id());
        if (room && m_rooms.refusal(session, *room, held).isEmpty())
            m_rooms.enter(session, *room);
    }
}

void RoomService::join(Session &session, const TQorCommand &command)
{
    Room *room = m_rooms.find(command.ParamA());
    if (!room) {
        m_context.sendError(session, QStringLiteral("There is no such room"));
        return;
    }
    if (room->id() == session.roomId)
        return;
    const QString refusal = m_rooms.refusal(session, *room);
    if (!refusal.isEmpty()) {
        m_context.sendError(session, refusal);
        return;
    }
    // A join the user asks for cancels any pending return to an earlier room.
    session.rejoinRoomId = -1;
    m_rooms.enter(session, *room);
}

void RoomService::leave(Session &session, const TQorCommand &command)
{
    if (command.ParamA() != session.roomId || session.roomId <= 0)
        return; // nothing to leave: the lobby is left only by joining a room
    m_rooms.leave(session, true);
}

void RoomService::roomUsers(Session &session, const TQorCommand &command)
{
    // A client that is in no room yet asks with -1: nothing to list, and
    // nothing worth an error line in its chat.
    if (command.ParamA() < 0)
        return;
    Room *room = m_rooms.find(command.ParamA());
    if (!room) {
        m_context.sendError(session, QStringLiteral("There is no such room"));
        return;
    }
    OutHeader h;
    h.paramA = room->id();
    m_context.send(session, serverFrame(ServerCode::RoomUsers, h, m_context.roomUsersPayload(*room)));
}

void RoomService::gameCommand(Session &session, const TQorCommand &command)
{
    Room *room = m_rooms.find(session.roomId);
    // A game command counts only when ParamA names the session's own room and that room has a
    // game.
    if (!room || !room->game() || command.ParamA() != session.roomId) {
        // A refused vote is answered with VoteRejected, which echoes the vote's ParamA, ParamC and
        // Arg8, rather than with an error line.
        if (command.Code() == uint8_t(ClientCode::SendVote)) {
            OutHeader h;
            h.paramA = command.ParamA();
            h.paramC = command.ParamC();
            h.arg8 = command.Arg8();
            m_context.send(session, serverFrame(ServerCode::VoteRejected, h));
        } else {
            m_context.sendError(session, QStringLiteral("You are not in that room"));
        }
        return;
    }
    switch (ClientCode(command.Code())) {
    case ClientCode::SendCaption:
        room->game()->sendCaption(session, command);
        break;
    case ClientCode::RetractCaption:
        room->game()->retractCaption(session, command);
        break;
    case ClientCode::SendVote:
        room->game()->vote(session, command);
        break;
    // Any other code routed here is ignored.
    default:
        break;
    }
}

} // namespace qor::server
