// Handlers of the logon, rooms-and-game and chat features, ignored until
// those features land. Each feature replaces its handlers with real ones in
// its own file and deletes them here.
#include "engine/QorClient.h"

namespace qor {

// Logon.
void TQorClient::HandleLogonReply(const TQorCommand &) {}

// Rooms and game.
void TQorClient::HandleRoomsList(const TQorCommand &) {}
void TQorClient::HandleUserJoinedRoom(const TQorCommand &) {}
void TQorClient::HandleUserLeftRoom(const TQorCommand &) {}
void TQorClient::HandleUserAway(const TQorCommand &) {}
void TQorClient::HandleRoomUsers(const TQorCommand &) {}
void TQorClient::HandleGameState(const TQorCommand &) {}
void TQorClient::HandleCaptionsForVoting(const TQorCommand &) {}
void TQorClient::HandleCaptionsResults(const TQorCommand &) {}
void TQorClient::HandleWinner(const TQorCommand &) {}

// Chat and social.
void TQorClient::HandleWhoisReply(const TQorCommand &) {}
void TQorClient::HandleIpReply(const TQorCommand &) {}
void TQorClient::HandleWhereisReply(const TQorCommand &) {}
void TQorClient::HandleChatMessage(const TQorCommand &) {}

} // namespace qor
