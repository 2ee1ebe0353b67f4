// Builds the requests the way the engine's request operations do (the
// sender pattern: stamped header, payload, the request pause, Enqueue),
// with their conditions.
#include "CliRequests.h"

#include "engine/QorClient.h"
#include "protocol/QorRecords.h"


namespace qor::cli {

namespace {

void send(TQorClient &client, TQorCommandHeader header, const QByteArray &payload = {})
{
    // The header's payload length is set here from the payload actually sent, so the callers in
    // this file never fill it. An empty payload is built with a null data pointer.
    header.PayloadLength = uint16_t(payload.size());
    std::unique_ptr<TQorCommand> command = BuildCommand(header, payload.isEmpty() ? nullptr : payload.constData());
    client.EnqueueRequest(std::move(command));
}

} // namespace

void RequestRoomsList(TQorClient &client)
{
    if (client.LoggedOn)
        send(client, MakeHeader(ClientCode::RequestRoomsList));
}

void RequestLeave(TQorClient &client, int32_t roomId)
{
    if (!client.LoggedOn || !client.CurrentRoom)
        return;
    // -1 stands for the current room. The check below then refuses room 0, any room that is not
    // the current one, and a leave already pending.
    if (roomId == -1)
        roomId = client.CurrentRoom->Id();
    if (roomId != client.CurrentRoom->Id() || roomId == 0 || client.IsPending(uint8_t(ClientCode::LeaveRoom)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::LeaveRoom);
    h.ParamA = roomId;
    send(client, h);
}

void RequestJoin(TQorClient &client, int32_t roomId)
{
    if (!client.LoggedOn || !client.FindRoom(roomId) || client.CurrentRoomId() == roomId ||
        client.IsPending(uint8_t(ClientCode::JoinRoom)))
        return;
    // Joining from a room first queues a leave of that room, so the leave is enqueued before the
    // join.
    if (client.CurrentRoom)
        RequestLeave(client, client.CurrentRoom->Id());
    TQorCommandHeader h = MakeHeader(ClientCode::JoinRoom);
    h.ParamA = roomId;
    send(client, h);
}

void RequestRoomUsers(TQorClient &client, int32_t roomId)
{
    if (!client.LoggedOn || client.IsPending(uint8_t(ClientCode::RequestRoomUsers)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::RequestRoomUsers);
    h.ParamA = roomId;
    send(client, h);
}

void SendCaption(TQorClient &client, const QString &text, int typingMs)
{
    // Only one caption request may be pending; a second call while one awaits confirmation is
    // dropped without notice.
    if (!client.LoggedOn || !client.CurrentRoom || client.IsPending(uint8_t(ClientCode::SendCaption)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SendCaption);
    h.ParamA = client.CurrentRoom->Id();
    h.ParamB = client.UserInfo.GetId();
    h.ParamC = client.CurrentRoom->Game.GameId;
    // Speed is milliseconds per character: 3000 ms for a 12-character caption gives 250. An empty
    // text gives 0 instead of dividing by zero.
    const float speed = text.isEmpty() ? 0.0f : float(typingMs) / float(text.size());
    send(client, h,
         MakeCaptionRecord(client.CurrentRoom->Game.GameId, client.UserInfo.GetId(), client.UserInfo.GetName(), 0,
                           speed, text));
}

void RetractCaption(TQorClient &client)
{
    if (!client.LoggedOn || !client.CurrentRoom || client.IsPending(uint8_t(ClientCode::RetractCaption)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::RetractCaption);
    h.ParamA = client.CurrentRoom->Id();
    h.ParamB = client.UserInfo.GetId();
    h.ParamC = client.CurrentRoom->Game.GameId;
    send(client, h);
}

void SendVote(TQorClient &client, int index)
{
    // Unlike the caption requests, votes are not checked against pending ones, so each call
    // enqueues a vote.
    if (!client.LoggedOn || !client.CurrentRoom)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SendVote);
    h.Arg8 = uint8_t(index);
    h.ParamA = client.CurrentRoom->Id();
    h.ParamB = client.UserInfo.GetId();
    h.ParamC = client.CurrentRoom->Game.GameId;
    send(client, h);
}

void SendMessage(TQorClient &client, const QString &line, int32_t roomId)
{
    if (!client.LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SendChat);
    // Arg8 is set to 1, and the room id is passed through unchecked; no current room is needed to
    // send a line.
    h.Arg8 = 1;
    h.ParamA = roomId;
    send(client, h, MakeChatRecord(client.UserInfo.GetName(), QString(), line));
}

} // namespace qor::cli
