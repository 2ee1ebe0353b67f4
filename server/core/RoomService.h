// The room and game commands of a logged-on user: rooms list (and the rejoin
// that follows it), join, leave, users of a room, and the caption, retract
// and vote commands, which go to the game of the user's room.
// Main thread only.
#pragma once

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class RoomDirectory;
class ServerContext;
struct Session;

class RoomService
{
  public:
    RoomService(ServerContext &context, RoomDirectory &rooms);

    void roomsList(Session &session);
    void join(Session &session, const TQorCommand &command);
    void leave(Session &session, const TQorCommand &command);
    void roomUsers(Session &session, const TQorCommand &command);
    void gameCommand(Session &session, const TQorCommand &command);

  private:
    ServerContext &m_context;
    RoomDirectory &m_rooms;
};

} // namespace qor::server
