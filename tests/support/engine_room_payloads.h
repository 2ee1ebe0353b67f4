// Payload builders for the room, game and chat commands a scripted server
// sends: rooms lists, user lists, caption lists, game records. Header-only
// plain data, shared by the engine tests and benchmarks.
#pragma once

#include "protocol/QorRecords.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace qor::test {

template <typename T> QByteArray rawBytes(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

inline QByteArray int32Bytes(int32_t value) { return rawBytes(value); }

inline TRoomRecord roomRecord(int32_t id, const QString &name, int32_t maxUsers = 10)
{
    TRoomRecord r{};
    r.Id = id;
    r.Name.Set(name);
    r.Description.Set(name + QStringLiteral(" room"));
    r.MaxUsers = maxUsers;
    return r;
}

inline TGameRecord gameRecord(uint8_t state, int32_t userCount = 0, int32_t gameId = 0, int32_t timeLeft = 0)
{
    TGameRecord g{};
    g.State = state;
    g.UserCount = userCount;
    g.GameId = gameId;
    g.TimeLeft = timeLeft;
    return g;
}

// int32 (not interpreted), int32 count, the room records, then the game records.
inline QByteArray roomsListPayload(const std::vector<std::pair<TRoomRecord, TGameRecord>> &rooms)
{
    QByteArray out = int32Bytes(0) + int32Bytes(int32_t(rooms.size()));
    for (const auto &room : rooms)
        out += rawBytes(room.first);
    for (const auto &room : rooms)
        out += rawBytes(room.second);
    return out;
}

inline TUserListEntry userEntry(int32_t id, const QString &name, bool away = false)
{
    TUserListEntry e{};
    e.Id = id;
    e.Name.Set(name);
    e.AccountType = 1;
    e.Away = away ? 1 : 0;
    return e;
}

// int32 (not interpreted), int32 count, the entries.
inline QByteArray roomUsersPayload(const std::vector<TUserListEntry> &users)
{
    QByteArray out = int32Bytes(0) + int32Bytes(int32_t(users.size()));
    for (const TUserListEntry &user : users)
        out += rawBytes(user);
    return out;
}

struct CaptionSpec {
    QString author;
    QString text;
    int32_t votes = 0;
};

// int32 (not interpreted), int32 count, the caption records back to back.
inline QByteArray captionListPayload(const std::vector<CaptionSpec> &captions, int32_t gameId = 0)
{
    QByteArray out = int32Bytes(0) + int32Bytes(int32_t(captions.size()));
    for (const CaptionSpec &c : captions)
        out += MakeCaptionRecord(gameId, 0, c.author, c.votes, 0.0f, c.text);
    return out;
}

inline QByteArray winnerPayload(const QString &winner, const QString &caption, bool gameOver = false,
                                const QString &gameWinner = {})
{
    TWinnerRecord w{};
    w.WinnerName.Set(winner);
    w.GameOver = gameOver ? 1 : 0;
    w.GameWinnerName.Set(gameWinner);
    return MakeWinnerRecord(w, caption);
}

} // namespace qor::test
