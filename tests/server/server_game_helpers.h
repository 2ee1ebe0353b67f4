// Steps of a game as the server tests play it: phase waits, captions, votes,
// caption lists and the winner record.
#pragma once

#include "server_fixture.h"

namespace qor::testkit
{

// Reads the command's payload as a TGameRecord.
inline TGameRecord gameRecord(const ServerCommand &c)
{
    return c.as<TGameRecord>();
}

// Waits for the user's GameState of the given phase in the room.
inline TGameRecord waitState(ServerTestClient &client, int32_t room, GamePhase phase)
{
    // Matches only a GameState whose ParamA is the room and whose State is the phase; any other
    // command does not satisfy the wait.
    auto c = client.waitFor(ServerCode::GameState, [&](const ServerCommand &c) {
        return c.header.ParamA == room && gameRecord(c).State == uint8_t(phase);
    });
    EXPECT_TRUE(c.has_value()) << qPrintable(client.name()) << " got no state " << int(phase);
    // On a timeout a failed expectation is recorded and a default record is returned, so the
    // caller carries on.
    return c ? gameRecord(*c) : TGameRecord{};
}

struct Caption {
    int32_t authorId;
    QString author;
    QString text;
    int32_t votes;
};

// The payload holds a leading int32 that is skipped, then a count, then that many caption records.
// Reading stops at the first record that fails.
inline QList<Caption> captionList(const ServerCommand &c)
{
    QList<Caption> out;
    PayloadReader r(reinterpret_cast<const uint8_t *>(c.payload.constData()), c.payload.size());
    int32_t spare = 0, count = 0;
    r.read(spare);
    r.read(count);
    for (int i = 0; i < count && r.ok(); ++i) {
        CaptionData data;
        if (!ReadCaptionRecord(r, data))
            break;
        out.append({data.Fixed.AuthorId, data.Fixed.AuthorName.Get(), data.Text, data.Fixed.Votes});
    }
    // Every byte must be used, so a count smaller than the records sent also fails here.
    EXPECT_TRUE(r.ok() && r.atEnd());
    return out;
}

// Matches author names exactly, so it works on results lists or on a voter's own caption. Voters
// see other authors only as tokens. It returns -1 when no author matches.
inline int indexOf(const QList<Caption> &list, const QString &author)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].author == author)
            return i;
    return -1;
}

// While voting authors are hidden: a caption is found by its text.
inline int indexOfText(const QList<Caption> &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].text == text)
            return i;
    return -1;
}

// The user id and game id travel both in the header fields and inside the caption payload.
inline void sendCaption(ServerTestClient &c, int32_t room, int32_t gameId, const QString &text)
{
    OutFields f;
    f.paramA = room;
    f.paramB = c.userId();
    f.paramC = gameId;
    c.send(ClientCode::SendCaption, f, captionPayload(gameId, c.userId(), c.name(), text));
}

// True for VoteAccepted, false for VoteRejected.
inline bool vote(ServerTestClient &c, int32_t room, int32_t gameId, int index)
{
    OutFields f;
    // The index is sent as a single byte, so it can name rows 0 to 255.
    f.arg8 = uint8_t(index);
    f.paramA = room;
    f.paramB = c.userId();
    f.paramC = gameId;
    c.send(ClientCode::SendVote, f);
    bool accepted = false;
    // Both replies are polled without waiting until one echoes this index in Arg8. A reply for
    // another index is left alone.
    spinUntil([&] {
        if (c.waitFor(
                ServerCode::VoteAccepted, [&](const ServerCommand &x) { return x.header.Arg8 == index; },
                0)) {
            accepted = true;
            return true;
        }
        return c
            .waitFor(
                ServerCode::VoteRejected, [&](const ServerCommand &x) { return x.header.Arg8 == index; }, 0)
            .has_value();
    });
    // False means VoteRejected arrived for this index.
    return accepted;
}

// The caption out-parameter is filled only when a Winner command arrived. On a timeout an empty
// record is returned.
inline TWinnerRecord winner(ServerTestClient &c, QString *caption = nullptr)
{
    auto w = c.waitFor(ServerCode::Winner);
    EXPECT_TRUE(w.has_value());
    if (!w)
        return {};
    PayloadReader r(reinterpret_cast<const uint8_t *>(w->payload.constData()), w->payload.size());
    WinnerData data;
    EXPECT_TRUE(ReadWinnerRecord(r, data));
    if (caption)
        *caption = data.Caption;
    return data.Fixed;
}

} // namespace qor::testkit
