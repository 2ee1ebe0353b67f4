// One room as the engine keeps it: the server's room record, its game
// status, and (for the current room) its chat lines and captions. Rooms are
// owned by the engine (its Rooms list, Lobby and CurrentRoom) and used on the
// main thread only.
#pragma once

#include "engine/QorMessage.h"
#include "protocol/Caption.h"
#include "protocol/QorRecords.h"

#include <QString>
#include <memory>
#include <vector>

namespace qor {

class TQorClient;

class TQorClientRoom {
public:
    TQorClientRoom(TQorClient *client, const TRoomRecord &record, bool isLobby);
    static std::unique_ptr<TQorClientRoom> CreateCopy(TQorClient *client, const TQorClientRoom &room);
    TQorClientRoom(const TQorClientRoom &) = delete;
    TQorClientRoom &operator=(const TQorClientRoom &) = delete;

    // Copies Record, Game and IsLobby; drops the messages.
    void Assign(const TQorClientRoom &room);

    int32_t Id() const { return Record.Id; }
    QString Name() const { return Record.Name.Get(); }
    QString Description() const { return Record.Description.Get(); }

    // The time is shifted by (server bias - local bias) minutes.
    TQorMessage *AddMessage(const QString &from, const QString &to, double time, int32_t fromId, uint8_t kind,
                            const QString &text);
    void ClearMessages();
    int MessageCount() const { return int(Messages.size()); }
    TQorMessage *GetMessage(int index) const { return Messages.at(size_t(index)).get(); }

    void AddCaption(const TCaptionRecord &record, const QString &text, double time);
    void ClearCaptions();
    int CaptionCount() const { return int(Captions.size()); }
    TQorCaption *GetCaption(int index) const { return Captions.at(size_t(index)).get(); }

    TRoomRecord Record{};
    TGameRecord Game{};
    TQorClient *Client = nullptr; // not owned
    bool IsLobby = false;
    std::vector<std::unique_ptr<TQorMessage>> Messages;
    std::vector<std::unique_ptr<TQorCaption>> Captions;
    QString VotedAuthor;
};

// The lobby: id 0, name and description "Lobby", 99999 users.
TRoomRecord LobbyRoomRecord();

} // namespace qor
