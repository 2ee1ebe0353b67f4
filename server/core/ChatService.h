// Chat and lookups: room and "/me" lines, private messages and notices,
// administrator broadcasts, whois, whereis and the away flag.
// Main thread only.
#pragma once

#include <QString>

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class RoomDirectory;
class ServerContext;
struct Session;

// The user name of the name-payload commands (whois, kick, ...): one
// text[128]; empty when the payload is too short.
QString readNamePayload(const TQorCommand &command, bool &ok);

class ChatService
{
  public:
    ChatService(ServerContext &context, RoomDirectory &rooms);

    void chat(Session &session, const TQorCommand &command);
    void whois(Session &session, const TQorCommand &command);
    void whereis(Session &session, const TQorCommand &command);
    void setAway(Session &session, const TQorCommand &command);

  private:
    ServerContext &m_context;
    RoomDirectory &m_rooms;
};

} // namespace qor::server
