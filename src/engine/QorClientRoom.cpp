/*
 * Implements the room model declared in its header, fed by the engine's command handlers. Chat
 * lines go into a deque that is trimmed from the front to the active profile's history length.
 * Users sit in an arrival-ordered vector searched linearly by id, and captions are owned pointers
 * that are cleared and rebuilt per list. CreateCopy builds a fresh room and then runs Assign, so a
 * copy carries the record and game status but no users, captions, winner or chat.
 */
#include "engine/QorClientRoom.h"

#include "engine/QorClient.h"

#include <algorithm>

namespace qor {

TQorClientRoom::TQorClientRoom(TQorClient *client, const TRoomRecord &record, bool isLobby)
    : Record(record), Client(client), IsLobby(isLobby)
{
}

TQorClientRoom::~TQorClientRoom()
{
    ClearMessages();
    ClearCaptions();
    ClearUsers();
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
    // The server's bias comes off the wire: any int32, so the difference is taken in double.
    const double shiftMinutes = Client ? double(Client->ServerTimeBias) - double(Client->LocalTimeBias) : 0.0;
    // Time is in days, so minutes are divided by 1440: with server bias 120 and local bias 60, the
    // shift is 60 minutes, which adds 60/1440 ≈ 0.0417 days; without a client nothing is added.
    message->Time = time + shiftMinutes / 1440.0;
    message->From = from;
    message->To = to;
    message->Text = text;
    message->FromId = fromId;
    message->Kind = kind;
    Messages.push_back(std::move(message));
    // The limit is read again on every add, so after the profile's history length is lowered, the
    // next message trims several old lines at once; with a limit of 1, only the new line stays.
    for (const size_t limit = size_t(MessageLimit()); Messages.size() > limit;)
        Messages.pop_front();
    // back() is the line just added: MessageLimit is at least 1, so trimming never removes it.
    return Messages.back().get();
}

int TQorClientRoom::MessageLimit() const
{
    const TUserProfile *profile = Client ? Client->ActiveProfile() : nullptr;
    // std::max keeps the limit at 1 or more even when the profile holds 0 or a negative count.
    return std::max(1, profile ? profile->ChatHistoryLines : TUserProfile::kDefaultChatHistoryLines);
}

void TQorClientRoom::ClearMessages() { Messages.clear(); }

void TQorClientRoom::AddUser(const TUserListEntry &entry) { Users.push_back(entry); }

void TQorClientRoom::RemoveUser(int32_t userId)
{
    // Only the first match goes; because duplicates are kept, another entry with the same id may
    // remain.
    auto it = std::find_if(Users.begin(), Users.end(), [&](const TUserListEntry &e) { return e.Id == userId; });
    if (it != Users.end())
        Users.erase(it);
}

bool TQorClientRoom::SetAway(int32_t userId, bool away)
{
    for (TUserListEntry &e : Users) {
        if (e.Id == userId) {
            e.Away = away ? 1 : 0;
            return true;
        }
    }
    return false;
}

void TQorClientRoom::ClearUsers() { Users.clear(); }

bool TQorClientRoom::FindUser(int32_t userId, TUserListEntry &entry) const
{
    for (const TUserListEntry &e : Users) {
        if (e.Id == userId) {
            entry = e;
            return true;
        }
    }
    return false;
}

// Before the list arrives, a listed room with Game.UserCount 7 reports 7 even though Users is
// empty.
int TQorClientRoom::UserCount() const { return UsersLoaded ? int(Users.size()) : Game.UserCount; }

void TQorClientRoom::AddCaption(const TCaptionRecord &record, const QString &text, double time)
{
    Captions.push_back(std::make_unique<TQorCaption>(record, text, time));
}

void TQorClientRoom::ClearCaptions() { Captions.clear(); }

void TQorClientRoom::SetGame(const TGameRecord &record)
{
    Game = record;
    // Only the winner's name is cleared here; Winner's other fields and WinningCaption keep their
    // last values.
    if (record.State <= gsVoting) {
        VotedAuthor.clear();
        Winner.WinnerName.Set(QString());
    }
    // This runs after the clearing, so a record carrying own status restores the vote even in an
    // early state.
    if (record.HasOwnStatus != 0)
        VotedAuthor = record.VotedAuthor.Get();
}

void TQorClientRoom::Countdown(int elapsedMs)
{
    if (Game.TimeLeft == 0)
        return;
    // The subtraction is done in 64 bits so it cannot overflow: 1500 left minus 2000 elapsed gives
    // -500, which is stored as 0, and a negative elapsed value is capped at INT32_MAX.
    const int64_t left = int64_t(Game.TimeLeft) - elapsedMs;
    Game.TimeLeft = left <= 0 ? 0 : int32_t(std::min<int64_t>(left, INT32_MAX));
}

void TQorClientRoom::SetWinner(const TWinnerRecord &record, const QString &caption)
{
    // VotedAuthor is left alone, so IsVotedCaption still compares against the user's vote.
    Winner = record;
    WinningCaption = caption;
}

TRoomRecord LobbyRoomRecord()
{
    // Value-initialised, so every field not set below, such as Access and Language, is zero.
    TRoomRecord r{};
    r.Id = 0;
    r.Name.Set(QStringLiteral("Lobby"));
    r.Description.Set(QStringLiteral("Lobby"));
    r.MaxUsers = 99999;
    return r;
}

} // namespace qor
