/*
 * Turns engine callbacks into printed JSON lines. InstallEventPrinter assigns a lambda to each
 * event slot of the client, and each lambda builds a QJsonObject of that event's fields and hands
 * it to one shared print closure. That closure adds the "event" key, writes the object through
 * PrintJsonLine, and then runs the caller's after hook with the event name. The helpers in the
 * anonymous namespace read rooms, users, captions, message text and lookup replies out of the
 * client at the moment the event fires. They return empty arrays or null where the room or message
 * is missing.
 */
#include "CliEvents.h"

#include "engine/QorClient.h"
#include "protocol/LookupReply.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qor::cli {

namespace {

// The room an event names: the current room when it is that one.
const TQorClientRoom *roomOf(const TQorClient &client, int32_t roomId)
{
    // The current room is checked first, so its object is used directly. Any other id falls
    // through to FindRoom, whose result may be null; the helpers that take it check for that.
    if (client.CurrentRoom && client.CurrentRoom->Id() == roomId)
        return client.CurrentRoom.get();
    return client.FindRoom(roomId);
}

QJsonArray roomsJson(const TQorClient &client)
{
    QJsonArray rooms;
    // Rooms are walked by index from 0 to RoomCount, so the JSON array keeps the client's list
    // order, one object per room.
    for (int i = 0; i < client.RoomCount(); ++i) {
        const TQorClientRoom *room = client.GetRoom(i);
        rooms.append(QJsonObject{
            {"id", room->Id()},
            {"name", room->Name()},
            {"description", room->Description()},
            {"users", room->UserCount()},
            {"maxUsers", room->MaxUsers()},
            {"access", room->Access()},
            {"language", room->Language()},
            {"state", room->GameState()},
        });
    }
    return rooms;
}

QJsonArray usersJson(const TQorClientRoom *room)
{
    QJsonArray users;
    // A room id that resolves to nothing still yields an empty users array under "users", never a
    // missing key.
    if (!room)
        return users;
    for (const TUserListEntry &u : room->Users)
        users.append(QJsonObject{{"id", u.Id},
                                 {"name", u.Name.Get()},
                                 {"points", u.Points},
                                 {"tokens", u.Tokens},
                                 {"rank", u.RankAbbreviation.Get()},
                                 {"away", u.Away != 0}});
    return users;
}

QJsonArray captionsJson(const TQorClientRoom *room)
{
    QJsonArray captions;
    if (!room)
        return captions;
    for (int i = 0; i < room->CaptionCount(); ++i) {
        const TQorCaption *caption = room->GetCaption(i);
        captions.append(QJsonObject{{"text", caption->Text}, {"author", caption->Author}, {"votes", caption->Votes}});
    }
    return captions;
}

QJsonValue displayJson(const TQorMessage *message)
{
    // A null message prints as JSON null under "display", so a reader can tell it apart from a
    // message whose display text is empty.
    if (!message)
        return QJsonValue::Null;
    return message->DisplayText();
}

LookupReply readLookup(const TQorCommand *reply)
{
    LookupReply out;
    // Without a reply the returned LookupReply keeps its default values, so OnWhereis and OnUserIp
    // still print every key.
    if (reply)
        ReadLookupReply(reply->Payload(), reply->PayloadSize(), out);
    return out;
}

} // namespace

void PrintJsonLine(FILE *out, const QJsonObject &object)
{
    // Compact mode keeps the object on one line, and the appended newline ends it, so each event
    // is exactly one line of output.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), out);
    // Flushing after every line lets a process reading the pipe see each event as it happens
    // instead of when the stdio buffer fills.
    std::fflush(out);
}

void InstallEventPrinter(TQorClient &client, FILE *out, std::function<void(const char *event)> after)
{
    // fields is taken by value so the "event" key goes into a copy. insert replaces an existing
    // key, so a field named "event" would be overwritten by the event name. after is checked first
    // because calling an empty std::function throws.
    auto print = [out, after](const char *name, QJsonObject fields = {}) {
        fields.insert("event", QLatin1String(name));
        PrintJsonLine(out, fields);
        if (after)
            after(name);
    };
    // plain and room are factories: each call captures the event name and returns a callback with
    // the signature its slot expects, so one line wires each event. The room callbacks print the
    // room id and ignore the trailing double.
    auto plain = [print](const char *name) { return [print, name](TQorClient *) { print(name); }; };
    auto room = [print](const char *name) {
        return [print, name](TQorClient *, int32_t roomId, double) { print(name, {{"room", roomId}}); };
    };

    client.OnConnected = plain("OnConnected");
    client.OnDisconnected = plain("OnDisconnected");
    client.OnSignal = plain("OnSignal");
    client.OnOwnUserInfo = plain("OnOwnUserInfo");
    client.OnGameSignal = plain("OnGameSignal");
    client.OnChatCleared = plain("OnChatCleared");
    client.OnQuit = plain("OnQuit");
    client.OnRoomEntered = room("OnRoomEntered");
    client.OnRoomLeft = room("OnRoomLeft");
    client.OnRoomUserChanged = room("OnRoomUserChanged");

    client.OnLogon = [print](TQorClient *c) {
        print("OnLogon", {{"user", c->UserInfo.GetName()},
                         {"id", c->UserInfo.GetId()},
                         {"accountType", c->UserInfo.AccountType},
                         {"staffMessage", c->StaffMessage}});
    };
    client.OnRoomsList = [print](TQorClient *c) { print("OnRoomsList", {{"rooms", roomsJson(*c)}}); };
    client.OnRoomUsers = [print](TQorClient *c, int32_t roomId, double) {
        print("OnRoomUsers", {{"room", roomId}, {"users", usersJson(roomOf(*c, roomId))}});
    };
    client.OnMessage = [print](TQorClient *, uint8_t kind, int32_t roomId, const QString &from, const QString &text,
                              TQorMessage *message) {
        print("OnMessage",
             {{"kind", kind}, {"room", roomId}, {"from", from}, {"text", text}, {"display", displayJson(message)}});
    };
    client.OnGameState = [print](TQorClient *c, int32_t roomId, double) {
        const TQorClientRoom *r = roomOf(*c, roomId);
        // A room that cannot be found yields a default TGameRecord, so the event still prints with
        // default-valued fields.
        const TGameRecord game = r ? r->CopyGame() : TGameRecord{};
        print("OnGameState", {{"room", roomId},
                             {"state", game.State},
                             {"gameId", game.GameId},
                             {"round", game.RoundIndex},
                             {"newGame", game.IsNewGame != 0},
                             {"finalRound", game.FinalRoundText.Get()},
                             {"timeLeft", game.TimeLeft}});
    };
    client.OnCaptionAccepted = [print](TQorClient *, int32_t roomId, int32_t gameId, int32_t) {
        print("OnCaptionAccepted", {{"room", roomId}, {"gameId", gameId}});
    };
    client.OnCaptionRetracted = [print](TQorClient *, int32_t roomId, int32_t gameId) {
        print("OnCaptionRetracted", {{"room", roomId}, {"gameId", gameId}});
    };
    client.OnVote = [print](TQorClient *, int32_t roomId, int32_t gameId, uint8_t index, bool accepted) {
        print("OnVote", {{"room", roomId}, {"gameId", gameId}, {"index", index}, {"accepted", accepted}});
    };
    client.OnCaptionsForVoting = [print](TQorClient *c, int32_t roomId, double) {
        print("OnCaptionsForVoting", {{"room", roomId}, {"captions", captionsJson(roomOf(*c, roomId))}});
    };
    client.OnCaptionsResults = [print](TQorClient *c, int32_t roomId, double) {
        print("OnCaptionsResults", {{"room", roomId}, {"captions", captionsJson(roomOf(*c, roomId))}});
    };
    client.OnWinner = [print](TQorClient *c, int32_t roomId, double) {
        // The engine keeps the winner in the current room, whatever room id
        // the announcement names.
        const TQorClientRoom *r = c->CurrentRoom.get();
        // With no current room, a default TWinnerRecord and an empty caption are printed under the
        // announced room id.
        const TWinnerRecord w = r ? r->Winner : TWinnerRecord{};
        print("OnWinner", {{"room", roomId},
                           {"winner", w.WinnerName.Get()},
                           {"gameOver", w.GameOver != 0},
                           {"winnerVoted", w.WinnerVoted != 0},
                           {"movesUp", w.RankUp != 0},
                           {"gameWinner", w.GameWinnerName.Get()},
                           {"caption", r ? r->WinningCaption : QString()}});
    };
    client.OnUserInfo = [print](TQorClient *, const TUserInfoRecord *record) {
        // A null record is replaced by a default one so every key is still printed.
        const TUserInfoRecord r = record ? *record : TUserInfoRecord{};
        print("OnUserInfo", {{"id", r.Id},
                            {"name", r.Name.Get()},
                            {"fullName", r.FullName.Get()},
                            {"contactInfo", r.ContactInfo.Get()},
                            {"about", r.About.Get()},
                            {"accountType", r.AccountType},
                            {"tokens", r.Tokens},
                            {"points", r.Points},
                            {"rankName", r.RankName.Get()},
                            {"online", r.Online != 0}});
    };
    client.OnWhereis = [print](TQorClient *, const TQorCommand *reply) {
        const LookupReply r = readLookup(reply);
        print("OnWhereis", {{"name", r.Name}, {"online", r.Online}, {"room", r.Text}});
    };
    client.OnUserIp = [print](TQorClient *, const TQorCommand *reply) {
        const LookupReply r = readLookup(reply);
        print("OnUserIp", {{"name", r.Name}, {"address", r.Text}});
    };
    client.OnServerText = [print](TQorClient *, const QString &text) { print("OnServerText", {{"text", text}}); };
    client.OnCommandDropped = [print](TQorClient *, uint8_t code, const QString &text) {
        print("OnCommandDropped", {{"code", code}, {"text", text}});
    };
}

} // namespace qor::cli
