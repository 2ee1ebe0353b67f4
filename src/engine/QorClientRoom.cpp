#include "engine/QorClientRoom.h"

#include "engine/QorClient.h"

namespace qor {

TQorClientRoom::TQorClientRoom(TQorClient *client, const TRoomRecord &record, bool isLobby)
    : Record(record), Client(client), IsLobby(isLobby)
{
}

std::unique_ptr<TQorClientRoom> TQorClientRoom::CreateCopy(TQorClient *client, const TQorClientRoom &room)
{
    auto copy = std::make_unique<TQorClientRoom>(client, room.Record, room.IsLobby);
    copy->Assign(room);
    return copy;
}

void TQorClientRoom::Assign(const TQorClientRoom &room)
{
    Record = room.Record;
    Game = room.Game;
    IsLobby = room.IsLobby;
    ClearMessages();
}

TQorMessage *TQorClientRoom::AddMessage(const QString &from, const QString &to, double time, int32_t fromId,
                                        uint8_t kind, const QString &text)
{
    auto message = std::make_unique<TQorMessage>();
    message->Client = Client;
    const int shiftMinutes = Client ? Client->ServerTimeBias - Client->LocalTimeBias : 0;
    message->Time = time + shiftMinutes / 1440.0;
    message->From = from;
    message->To = to;
    message->Text = text;
    message->FromId = fromId;
    message->Kind = kind;
    Messages.push_back(std::move(message));
    return Messages.back().get();
}

void TQorClientRoom::ClearMessages() { Messages.clear(); }

void TQorClientRoom::AddCaption(const TCaptionRecord &record, const QString &text, double time)
{
    Captions.push_back(std::make_unique<TQorCaption>(record, text, time));
}

void TQorClientRoom::ClearCaptions() { Captions.clear(); }

TRoomRecord LobbyRoomRecord()
{
    TRoomRecord r{};
    r.Id = 0;
    r.Name.Set(QStringLiteral("Lobby"));
    r.Description.Set(QStringLiteral("Lobby"));
    r.MaxUsers = 99999;
    return r;
}

} // namespace qor
