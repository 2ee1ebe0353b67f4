// The engine requests qor-cli's verbs and chat lines go through.
#pragma once

#include <QString>
#include <cstdint>

namespace qor {
class TQorClient;
class TQorClientRoom;
class TQorMessage;
} // namespace qor

namespace qor::cli {

void RequestRoomsList(TQorClient &client);
void RequestJoin(TQorClient &client, int32_t roomId);
void RequestLeave(TQorClient &client, int32_t roomId);
void RequestRoomUsers(TQorClient &client, int32_t roomId);
void SendCaption(TQorClient &client, const QString &text, int typingMs);
void RetractCaption(TQorClient &client);
void SendVote(TQorClient &client, int index);
// A typed line: chat text or a slash command.
void SendMessage(TQorClient &client, const QString &line, int32_t roomId);

} // namespace qor::cli
