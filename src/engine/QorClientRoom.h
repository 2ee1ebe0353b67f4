// One room as the engine keeps it: the server's room record, its game
// status, and (for the current room) its users, chat lines, captions and the
// last round winner. Rooms are owned by the engine (its Rooms list, Lobby and
// CurrentRoom) and used on the main thread only.
//
// The engine's CurrentRoom is always a copy of a listed room or of the lobby,
// so the list can be replaced wholesale while the user stays in a room.
#pragma once

#include "engine/QorMessage.h"
#include "protocol/Caption.h"
#include "protocol/QorRecords.h"

#include <QString>
#include <deque>
#include <memory>
#include <vector>

namespace qor {

class TQorClient;

class TQorClientRoom {
public:
    // Copies the record; the game status starts zeroed and every list empty.
    TQorClientRoom(TQorClient *client, const TRoomRecord &record, bool isLobby);
    static std::unique_ptr<TQorClientRoom> CreateCopy(TQorClient *client, const TQorClientRoom &room);
    TQorClientRoom(const TQorClientRoom &) = delete;
    TQorClientRoom &operator=(const TQorClientRoom &) = delete;
    ~TQorClientRoom();

    // Copies Record, Game and IsLobby; drops the messages. Users, captions,
    // the winner and the texts stay as they are.
    void Assign(const TQorClientRoom &room);

    // --- The room record ---------------------------------------------------
    int32_t Id() const { return Record.Id; }
    QString Name() const { return Record.Name.Get(); }
    QString Description() const { return Record.Description.Get(); }
    int32_t MaxUsers() const { return Record.MaxUsers; }
    uint8_t Access() const { return Record.Access; }     // TRoomAccess
    uint8_t Language() const { return Record.Language; } // TRoomLanguage

    // --- Chat lines ----------------------------------------------------------
    // The time is shifted by (server bias - local bias) minutes, so a
    // server's Stamp shows in local time. Only the newest MessageLimit()
    // lines stay; the oldest beyond it are deleted.
    TQorMessage *AddMessage(const QString &from, const QString &to, double time, int32_t fromId, uint8_t kind,
                            const QString &text);
    void ClearMessages();
    int MessageCount() const { return int(Messages.size()); }
    TQorMessage *GetMessage(int index) const { return Messages.at(size_t(index)).get(); }
    // The profile's chat history length (its default without a client).
    int MessageLimit() const;

    // --- Users (arrival order; duplicates are kept) ------------------------
    void AddUser(const TUserListEntry &entry);
    // Removes the first entry with this id; nothing when there is none.
    void RemoveUser(int32_t userId);
    // Sets the Away byte of the first entry with this id; false when absent.
    bool SetAway(int32_t userId, bool away);
    void ClearUsers();
    const TUserListEntry &GetUser(int index) const { return Users.at(size_t(index)); }
    bool FindUser(int32_t userId, TUserListEntry &entry) const;
    // The loaded list's length, or the game record's count before it arrived.
    int UserCount() const;
    void SetUsersLoaded(bool loaded) { UsersLoaded = loaded; }

    // --- Captions of the current round (index = vote index) ----------------
    void AddCaption(const TCaptionRecord &record, const QString &text, double time);
    void AddCaption(const CaptionData &caption, double time) { AddCaption(caption.Fixed, caption.Text, time); }
    void ClearCaptions();
    int CaptionCount() const { return int(Captions.size()); }
    TQorCaption *GetCaption(int index) const { return Captions.at(size_t(index)).get(); }
    int32_t CaptionVotes(int index) const { return GetCaption(index)->Votes; }

    // --- Game status ---------------------------------------------------------
    // Takes the record over. States up to gsVoting clear the voted author and
    // the round winner's name; the record's own-status flag brings back the
    // author the user voted for.
    void SetGame(const TGameRecord &record);
    TGameRecord CopyGame() const { return Game; }
    uint8_t GameState() const { return Game.State; }
    int32_t GameId() const { return Game.GameId; }
    uint8_t RoundIndex() const { return Game.RoundIndex; }
    bool IsNewGame() const { return Game.IsNewGame != 0; }
    QString FinalRoundText() const { return Game.FinalRoundText.Get(); }
    QString PictureUrl() const { return Game.PictureUrl.Get(); }
    int32_t TimeLeft() const { return Game.TimeLeft; }
    // Both own-status flags set: the user's caption of this round is in.
    bool OwnCaptionSent() const { return Game.HasOwnStatus != 0 && Game.CaptionSent != 0; }
    // Counts the phase's time left down, never below 0.
    void Countdown(int elapsedMs);

    // --- Round winner ------------------------------------------------------
    void SetWinner(const TWinnerRecord &record, const QString &caption);
    void SetWinner(const WinnerData &winner) { SetWinner(winner.Fixed, winner.Caption); }
    QString WinnerName() const { return Winner.WinnerName.Get(); }
    bool IsRoundWinner(const QString &name) const { return WinnerName() == name; }
    bool IsVotedCaption(const TQorCaption &caption) const { return caption.Author == VotedAuthor; }

    TRoomRecord Record{};
    TGameRecord Game{};
    TQorClient *Client = nullptr; // not owned
    bool IsLobby = false;
    std::deque<std::unique_ptr<TQorMessage>> Messages; // oldest first
    std::vector<TUserListEntry> Users;
    bool UsersLoaded = false; // only ever set on the current room
    std::vector<std::unique_ptr<TQorCaption>> Captions;
    TWinnerRecord Winner{}; // the fixed part; CaptionLength is that of WinningCaption's wire form
    QString WinningCaption;
    QString VotedAuthor; // empty: the user has not voted
};

// The lobby: id 0, name and description "Lobby", 99999 users.
TRoomRecord LobbyRoomRecord();

} // namespace qor
