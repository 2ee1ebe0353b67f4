// Rooms and game rounds: the requests the user makes (rooms list, join,
// leave, users, caption, retract, vote) and the handlers of the server's
// room and game commands. Main thread only.
//
// Every payload is read through a PayloadReader and checked whole before the
// model changes: a count or length that runs past the payload ends the
// command's handling with an error-log line and leaves the model as it was.
#include "engine/QorClient.h"

#include "protocol/QorCodes.h"

#include <vector>

namespace qor {

// --- Requests --------------------------------------------------------------------

void TQorClient::QueueRequest(TQorCommandHeader header, const QByteArray &payload)
{
    // The length always comes from the payload, replacing whatever MakeHeader put there; the cast
    // keeps only 16 bits, which SendCaption's text trimming stays within.
    header.PayloadLength = uint16_t(payload.size());
    // A header-only command hands BuildCommand no data pointer.
    EnqueueRequest(BuildCommand(header, payload.isEmpty() ? nullptr : payload.constData()));
}

void TQorClient::RequestRoomsList()
{
    if (!LoggedOn)
        return;
    QueueRequest(MakeHeader(ClientCode::RequestRoomsList));
}

void TQorClient::RequestJoin(int32_t roomId)
{
    // A join is refused for a room FindRoom does not know, for the room already entered, and while
    // an earlier join is still pending.
    if (!LoggedOn || !FindRoom(roomId) || IsCurrentRoom(roomId) || IsPending(uint8_t(ClientCode::JoinRoom)))
        return;
    // The leave is queued before the join. RequestLeave sends nothing for room 0 or while a leave
    // is pending, so from the lobby only the join goes out.
    if (CurrentRoom)
        RequestLeave(CurrentRoom->Id());
    TQorCommandHeader h = MakeHeader(ClientCode::JoinRoom);
    h.ParamA = roomId;
    QueueRequest(h);
}

void TQorClient::RequestLeave(int32_t roomId)
{
    if (!LoggedOn)
        return;
    // -1 means the current room; when there is no current room, nothing is sent.
    if (roomId == -1) {
        if (!CurrentRoom)
            return;
        roomId = CurrentRoom->Id();
    }
    // Room 0 is never left by request, only the current room can be left, and only one leave may
    // be pending at a time.
    if (!IsCurrentRoom(roomId) || roomId == 0 || IsPending(uint8_t(ClientCode::LeaveRoom)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::LeaveRoom);
    h.ParamA = roomId;
    QueueRequest(h);
}

void TQorClient::RequestRoomUsers(int32_t roomId)
{
    // The room id is not compared with the current room here; HandleRoomUsers drops any answer for
    // another room.
    if (!LoggedOn || IsPending(uint8_t(ClientCode::RequestRoomUsers)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::RequestRoomUsers);
    h.ParamA = roomId;
    QueueRequest(h);
}

void TQorClient::SendCaption(const QString &text, int typingMs)
{
    if (!LoggedOn || !CurrentRoom || IsPending(uint8_t(ClientCode::SendCaption)))
        return;
    // The whole record must fit the 16-bit payload length.
    const QString fitting = text.left(65535 - 46);
    // The speed is milliseconds per byte of the toWire1252 form: 3000 ms for a 60-byte caption
    // gives 50.0, and an empty caption gives 0 instead of a division by zero.
    const qsizetype n = toWire1252(fitting).size();
    const float speed = n > 0 ? float(typingMs) / float(n) : 0.0f;
    // The game id is read once, so the header's ParamC and the record's game id agree.
    const int32_t gameId = CurrentRoom->GameId();
    TQorCommandHeader h = MakeHeader(ClientCode::SendCaption);
    h.ParamA = CurrentRoom->Id();
    h.ParamB = UserInfo.GetId();
    h.ParamC = gameId;
    QueueRequest(h, MakeCaptionRecord(gameId, UserInfo.GetId(), UserInfo.GetName(), 0, speed, fitting));
}

void TQorClient::RetractCaption()
{
    // As with sending a caption, only one retract may be pending, and it names the current room's
    // game.
    if (!LoggedOn || !CurrentRoom || IsPending(uint8_t(ClientCode::RetractCaption)))
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::RetractCaption);
    h.ParamA = CurrentRoom->Id();
    h.ParamB = UserInfo.GetId();
    h.ParamC = CurrentRoom->GameId();
    QueueRequest(h);
}

void TQorClient::SendVote(uint8_t index)
{
    // Votes have no pending check, so each call queues its own request.
    if (!LoggedOn || !CurrentRoom)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SendVote);
    // The vote index travels in the one-byte Arg8, so only indices 0 to 255 can be sent.
    h.Arg8 = index;
    h.ParamA = CurrentRoom->Id();
    h.ParamB = UserInfo.GetId();
    h.ParamC = CurrentRoom->GameId();
    QueueRequest(h);
}

// --- Handlers ------------------------------------------------------------------------

namespace {

// The "int32 (not interpreted), int32 count" head of the list payloads.
bool readListHead(PayloadReader &reader, int32_t &count)
{
    int32_t unused = 0;
    // A negative count fails the read, so callers never resize with a value that would turn into a
    // huge size_t.
    return reader.read(unused) && reader.read(count) && count >= 0;
}

template <typename Entry>
bool readEntries(PayloadReader &reader, int32_t count, std::vector<Entry> &out)
{
    // The count comes from the network: it is checked against what is left
    // before anything is reserved.
    if (qsizetype(count) > reader.remaining() / qsizetype(sizeof(Entry)))
        return false;
    // After the check, count × sizeof(Entry) is at most what remains: 10 bytes left and 4-byte
    // entries allow at most 2, so resize cannot exceed the payload.
    out.resize(size_t(count));
    // The first entry that runs short fails the whole list, and the partly filled vector is thrown
    // away by the caller.
    for (Entry &entry : out)
        if (!reader.read(entry))
            return false;
    return true;
}

} // namespace

void TQorClient::HandleRoomsList(const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    int32_t count = 0;
    std::vector<TRoomRecord> rooms;
    std::vector<TGameRecord> games;
    // Rooms and games come as two arrays of one shared count, all rooms first and then all games;
    // both must read fully before anything is replaced.
    if (!readListHead(reader, count) || !readEntries(reader, count, rooms) || !readEntries(reader, count, games)) {
        LogError(QStringLiteral("RoomsList: payload of %1 bytes does not hold the rooms it counts")
                     .arg(command.PayloadSize()));
        return;
    }
    // The old list is dropped only after a good read, so a bad payload keeps the previous rooms.
    ClearRooms();
    Rooms.reserve(rooms.size());
    for (const TRoomRecord &record : rooms)
        Rooms.push_back(std::make_unique<TQorClientRoom>(this, record, false));
    // games has the same size as Rooms, so index i always names the room built from rooms[i].
    for (size_t i = 0; i < games.size(); ++i)
        Rooms[i]->SetGame(games[i]);
    if (OnRoomsList)
        OnRoomsList(this);
}

void TQorClient::HandleUserJoinedRoom(const TQorCommand &command)
{
    const int32_t roomId = command.ParamA();
    // ParamB is the user who joined; the own id means the user has entered roomId.
    if (command.ParamB() == UserInfo.GetId()) {
        const TQorClientRoom *room = FindRoom(roomId);
        // A join to a room missing from the list is ignored, and the user stays where they were.
        if (!room)
            return;
        // The old room is left before the new copy replaces it. The copy has no users yet but is
        // marked as loaded, so UserCount reads 0 until RoomUsers or other joins fill it.
        LeaveCurrentRoom(command.Stamp());
        CurrentRoom = TQorClientRoom::CreateCopy(this, *room);
        CurrentRoom->SetUsersLoaded(true);
        if (OnRoomEntered)
            OnRoomEntered(this, roomId, command.Stamp());
        return;
    }
    // Other users' joins matter only for the current room; anything else is dropped without a log.
    if (!CurrentRoom || CurrentRoom->Id() != roomId)
        return;
    PayloadReader reader = command.Reader();
    TUserListEntry entry;
    if (!reader.read(entry)) {
        LogError(QStringLiteral("UserJoinedRoom: payload of %1 bytes holds no user").arg(command.PayloadSize()));
        return;
    }
    // AddUser keeps duplicates, so a join that is repeated shows the user twice.
    CurrentRoom->AddUser(entry);
    if (OnRoomUserChanged)
        OnRoomUserChanged(this, roomId, command.Stamp());
}

void TQorClient::HandleUserLeftRoom(const TQorCommand &command)
{
    // The own leave is handled whatever room ParamA names.
    if (command.ParamB() == UserInfo.GetId()) {
        LeaveCurrentRoom(command.Stamp());
        return;
    }
    if (!CurrentRoom || CurrentRoom->Id() != command.ParamA())
        return;
    // An unknown id changes nothing, yet the callback below still fires.
    CurrentRoom->RemoveUser(command.ParamB());
    if (OnRoomUserChanged)
        OnRoomUserChanged(this, command.ParamA(), command.Stamp());
}

void TQorClient::HandleUserAway(const TQorCommand &command)
{
    if (!CurrentRoom || CurrentRoom->Id() != command.ParamA())
        return;
    PayloadReader reader = command.Reader();
    TUserListEntry entry;
    if (!reader.read(entry)) {
        LogError(QStringLiteral("UserAway: payload of %1 bytes holds no user").arg(command.PayloadSize()));
        return;
    }
    // The id and the flag come from the payload entry, not from the header's ParamB; the callback
    // fires even when no entry matched.
    CurrentRoom->SetAway(entry.Id, entry.Away != 0);
    if (OnRoomUserChanged)
        OnRoomUserChanged(this, command.ParamA(), command.Stamp());
}

void TQorClient::HandleRoomUsers(const TQorCommand &command)
{
    if (!CurrentRoom || CurrentRoom->Id() != command.ParamA())
        return;
    PayloadReader reader = command.Reader();
    int32_t count = 0;
    std::vector<TUserListEntry> users;
    if (!readListHead(reader, count) || !readEntries(reader, count, users)) {
        LogError(QStringLiteral("RoomUsers: payload of %1 bytes does not hold the users it counts")
                     .arg(command.PayloadSize()));
        return;
    }
    // The list is replaced wholesale, which also discards duplicates left by earlier join
    // commands.
    CurrentRoom->ClearUsers();
    CurrentRoom->Users = std::move(users);
    if (OnRoomUsers)
        OnRoomUsers(this, command.ParamA(), command.Stamp());
}

void TQorClient::HandleGameState(const TQorCommand &command)
{
    if (!CurrentRoom || CurrentRoom->Id() != command.ParamA())
        return;
    PayloadReader reader = command.Reader();
    TGameRecord game;
    if (!reader.read(game)) {
        LogError(QStringLiteral("GameState: payload of %1 bytes holds no game record").arg(command.PayloadSize()));
        return;
    }
    // For states up to gsVoting, SetGame also drops the user's vote and the winner's name.
    CurrentRoom->SetGame(game);
    if (OnGameState)
        OnGameState(this, command.ParamA(), command.Stamp());
}

namespace {

bool readCaptionList(PayloadReader &reader, std::vector<CaptionData> &out)
{
    int32_t count = 0;
    if (!readListHead(reader, count))
        return false;
    // Each record takes at least 46 bytes: a count beyond that cannot be true.
    if (qsizetype(count) > reader.remaining() / 46)
        return false;
    out.resize(size_t(count));
    // One short or bad record fails the whole list.
    for (CaptionData &caption : out)
        if (!ReadCaptionRecord(reader, caption))
            return false;
    return true;
}

// Replaces the current room's captions with the list the command carries;
// false (and nothing changed) when the command is for another room or the
// list runs past the payload.
bool takeCaptionList(TQorClient &client, const TQorCommand &command, const char *what)
{
    TQorClientRoom *room = client.GetCurrentRoom();
    if (!room || room->Id() != command.ParamA())
        return false;
    PayloadReader reader = command.Reader();
    std::vector<CaptionData> captions;
    if (!readCaptionList(reader, captions)) {
        client.LogError(QStringLiteral("%1: payload of %2 bytes does not hold the captions it counts")
                            .arg(QLatin1String(what))
                            .arg(command.PayloadSize()));
        return false;
    }
    // Every caption gets the command's Stamp as its time, and its position in the list is the
    // index SendVote sends.
    room->ClearCaptions();
    for (const CaptionData &caption : captions)
        room->AddCaption(caption, command.Stamp());
    return true;
}

} // namespace

void TQorClient::HandleCaptionsForVoting(const TQorCommand &command)
{
    // The callback runs only when the list was taken for the current room.
    if (takeCaptionList(*this, command, "CaptionsForVoting") && OnCaptionsForVoting)
        OnCaptionsForVoting(this, command.ParamA(), command.Stamp());
}

void TQorClient::HandleCaptionsResults(const TQorCommand &command)
{
    // Same path as the voting list; only the log label and the callback differ.
    if (takeCaptionList(*this, command, "CaptionsResults") && OnCaptionsResults)
        OnCaptionsResults(this, command.ParamA(), command.Stamp());
}

void TQorClient::HandleWinner(const TQorCommand &command)
{
    // The room id is not compared: the announcement is for the room the user is in.
    if (!CurrentRoom)
        return;
    PayloadReader reader = command.Reader();
    WinnerData winner;
    if (!ReadWinnerRecord(reader, winner)) {
        LogError(QStringLiteral("Winner: payload of %1 bytes does not hold the winner record")
                     .arg(command.PayloadSize()));
        return;
    }
    // The winner's fixed record and caption text are replaced together; the callback reports
    // ParamA even though it was not compared.
    CurrentRoom->SetWinner(winner);
    if (OnWinner)
        OnWinner(this, command.ParamA(), command.Stamp());
}

} // namespace qor
