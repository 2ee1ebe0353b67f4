// Handlers of the logon, rooms-and-game and chat features, ignored until
// those features land. Each feature replaces its handlers with real ones in
// its own file and deletes them here.
#include "engine/QorClient.h"

namespace qor {

// Logon.
void TQorClient::HandleLogonReply(const TQorCommand &) {}

} // namespace qor
