// Records every event a TQorClient raises, in order, as short lines such as
// "RoomLeft 7" or "Message 5 -1 QOR server: text", each with the tick in
// which it was raised. Header-only: the engine test programs link the engine.
#pragma once

#include "engine/QorClient.h"

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace qor::test {

// Records each event the client raises: the constructor installs a recorder on the client's
// handlers, each recorder appends an Entry, and tests read them back through lines(), count() and
// has().
class EngineEventLog {
public:
    struct Entry {
        QString line;
        // The client's TickCount() at the moment add() ran, so tests can see which tick raised an
        // event.
        int64_t tick;
    };

    // Overwrites every listed handler, so handlers set earlier are lost. The log must outlive any
    // event the client raises, since each recorder captures this.
    explicit EngineEventLog(TQorClient &client) : m_client(client)
    {
        // Builds a recorder that drops the client pointer and stores only the name, e.g. "Logon".
        auto plain = [this](const char *name) { return [this, name](TQorClient *) { add(name); }; };
        auto room = [this](const char *name) {
            // The trailing double is dropped: OnRoomLeft for room 7 stores "RoomLeft 7".
            return [this, name](TQorClient *, int32_t roomId, double) { add(QStringLiteral("%1 %2").arg(name).arg(roomId)); };
        };
        client.OnConnected = plain("Connected");
        client.OnLogon = plain("Logon");
        client.OnDisconnected = plain("Disconnected");
        client.OnRoomsList = plain("RoomsList");
        client.OnSignal = plain("Signal");
        client.OnOwnUserInfo = plain("OwnUserInfo");
        client.OnGameSignal = plain("GameSignal");
        client.OnQuit = plain("Quit");
        client.OnChatCleared = plain("ChatCleared");
        client.OnRoomEntered = room("RoomEntered");
        client.OnRoomLeft = room("RoomLeft");
        client.OnRoomUserChanged = room("RoomUserChanged");
        client.OnRoomUsers = room("RoomUsers");
        client.OnGameState = room("GameState");
        client.OnCaptionsForVoting = room("CaptionsForVoting");
        client.OnCaptionsResults = room("CaptionsResults");
        client.OnWinner = room("Winner");
        client.OnMessage = [this](TQorClient *, uint8_t kind, int32_t roomId, const QString &from, const QString &text,
                                  TQorMessage *message) {
            // Only the pointer of the most recent Message is kept; each later Message overwrites
            // it.
            lastMessage = message;
            // arg(from, text) fills %3 and %4 in one pass, so a % sign inside the sender's name is
            // not taken as a placeholder.
            add(QStringLiteral("Message %1 %2 %3: %4").arg(kind).arg(roomId).arg(from, text));
        };
        client.OnCaptionAccepted = [this](TQorClient *, int32_t roomId, int32_t gameId, int32_t zero) {
            add(QStringLiteral("CaptionAccepted %1 %2 %3").arg(roomId).arg(gameId).arg(zero));
        };
        client.OnCaptionRetracted = [this](TQorClient *, int32_t roomId, int32_t gameId) {
            add(QStringLiteral("CaptionRetracted %1 %2").arg(roomId).arg(gameId));
        };
        client.OnVote = [this](TQorClient *, int32_t roomId, int32_t gameId, uint8_t index, bool accepted) {
            add(QStringLiteral("Vote %1 %2 %3 %4").arg(roomId).arg(gameId).arg(index).arg(accepted));
        };
        // Only the event name is stored; the record itself is not kept.
        client.OnUserInfo = [this](TQorClient *, const TUserInfoRecord *) { add("UserInfo"); };
        client.OnWhereis = [this](TQorClient *, const TQorCommand *) { add("Whereis"); };
        client.OnUserIp = [this](TQorClient *, const TQorCommand *) { add("UserIp"); };
        // Plain concatenation: the text follows the name after one space.
        client.OnServerText = [this](TQorClient *, const QString &text) { add("ServerText " + text); };
        client.OnCommandDropped = [this](TQorClient *, uint8_t code, const QString &text) {
            add(QStringLiteral("CommandDropped %1 %2").arg(code).arg(text));
        };
    }

    // Text only, in the order raised, without ticks.
    QStringList lines() const
    {
        QStringList out;
        for (const Entry &e : entries)
            out << e.line;
        return out;
    }
    // A prefix match, not a whole-word one: "Room" counts RoomEntered, RoomLeft, RoomUserChanged,
    // RoomUsers and RoomsList, and "RoomLeft 7" also counts "RoomLeft 70".
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const Entry &e : entries)
            n += e.line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    bool has(const QString &prefix) const { return count(prefix) > 0; }

    // Public so tests can compare ticks as well as lines.
    std::vector<Entry> entries;
    TQorMessage *lastMessage = nullptr;

private:
    void add(const QString &line) { entries.push_back({line, m_client.TickCount()}); }
    TQorClient &m_client;
};

} // namespace qor::test
