#include "core/GameRound.h"

#include "core/PictureLibrary.h"
#include "core/Ranks.h"
#include "core/Room.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"
#include "protocol/QorCommand.h"

#include <QSet>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

namespace qor::server
{

qint32 GameRound::s_nextGameId = 1;

namespace
{
constexpr int kMaxCaption = 300; // what the caption editor allows
constexpr int kMaxCaptions = 256; // the vote index is one byte

QString plural(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}
} // namespace

GameRound::GameRound(ServerContext &context, Room &room, PictureLibrary &pictures)
    : m_context(context), m_room(room), m_pictures(pictures), m_timer(context.timerFactory())
{
}

GameRound::~GameRound() = default;

bool GameRound::enoughPlayers() const
{
    return m_room.members().size() + heldSeatCount() >= m_context.options().minPlayers;
}

void GameRound::holdSeat(qint32 userId, qint64 until)
{
    // Only a player of the running game has a seat to keep: someone who only
    // looked in could otherwise keep the room full by coming in and dropping
    // under ever new guest names.
    if (!m_players.contains(userId) && !m_votes.contains(userId))
        return;
    const qint64 now = m_context.nowMs();
    m_heldSeats.removeIf([now](const auto &seat) { return seat.value() < now; });
    m_heldSeats.insert(userId, until);
}

bool GameRound::holdsSeat(qint32 userId) const
{
    return m_heldSeats.value(userId, -1) >= m_context.nowMs();
}

int GameRound::heldSeatCount() const
{
    const qint64 now = m_context.nowMs();
    return int(std::count_if(m_heldSeats.cbegin(), m_heldSeats.cend(),
                             [now](qint64 until) { return until >= now; }));
}

bool GameRound::isFinalRound() const
{
    return m_roundIndex >= m_context.options().roundsPerGame - 1;
}

int GameRound::captionOf(qint32 userId) const
{
    for (int i = 0; i < m_captions.size(); ++i)
        if (m_captions[i].authorId == userId)
            return i;
    return -1;
}

TGameRecord GameRound::record(const Session *viewer) const
{
    TGameRecord g{};
    g.State = uint8_t(m_phase);
    g.UserCount = int32_t(m_room.members().size());
    // Named from the prepare phase on, so every client has the picture loaded
    // when caption writing starts.
    if (m_phase != GamePhase::Idle)
        g.PictureUrl.Set(m_pictureUrl);
    if (m_phase != GamePhase::Idle && isFinalRound())
        g.FinalRoundText.Set(m_context.options().finalRoundText);
    g.GameId = m_gameId;
    g.RoundIndex = uint8_t(m_roundIndex);
    g.IsNewGame = m_roundIndex == 0 && m_phase == GamePhase::Prepare ? 1 : 0;
    g.TimeLeft = m_phase == GamePhase::Idle ? 0 : m_timer->remainingMs();
    // A waiting room tells how many players it still needs (a field the
    // protocol leaves to the server).
    if (m_phase == GamePhase::Idle)
        g.Unused1 = qMax(0, m_context.options().minPlayers - int(m_room.members().size()) - heldSeatCount());
    if (viewer) {
        g.HasOwnStatus = 1;
        g.CaptionSent = captionOf(viewer->id()) >= 0 ? 1 : 0;
        const int voted = m_votes.value(viewer->id(), -1);
        if (voted >= 0 && voted < m_captions.size())
            g.VotedAuthor.Set(m_captions[voted].token);
    }
    return g;
}

void GameRound::broadcastState()
{
    OutHeader h;
    h.paramA = m_room.id();
    for (Session *s : m_room.members())
        m_context.send(*s, serverFrame(ServerCode::GameState, h, recordBytes(record(s))));
}

void GameRound::notice(const QString &text)
{
    toMembers(chatFrame(kSystemMessage, m_room.id(), 0, QStringLiteral("server"), {}, text));
}

QByteArray GameRound::roomFrame(ServerCode code, const QByteArray &payload) const
{
    OutHeader h;
    h.paramA = m_room.id();
    return serverFrame(code, h, payload);
}

void GameRound::toMembers(const QByteArray &frame)
{
    for (Session *s : m_room.members())
        m_context.send(*s, frame);
}

void GameRound::userEntered(Session &session)
{
    m_heldSeats.remove(session.id());
    OutHeader h;
    h.paramA = m_room.id();
    m_context.send(session, serverFrame(ServerCode::GameState, h, recordBytes(record(&session))));
    sendPhaseExtras(session);
    if (m_phase == GamePhase::Idle && enoughPlayers())
        startGame();
}

void GameRound::userLeft(Session &)
{
    if (m_room.members().isEmpty() && m_phase != GamePhase::Idle)
        goIdle();
}

void GameRound::sendPhaseExtras(Session &session)
{
    OutHeader h;
    h.paramA = m_room.id();
    if (m_phase == GamePhase::Voting)
        sendVotingCaptions(session);
    else if (m_phase == GamePhase::Captions || m_phase == GamePhase::Ending)
        m_context.send(session, serverFrame(ServerCode::CaptionsResults, h, captionsPayload(true)));
    if (m_phase == GamePhase::Ending && !m_winner.isEmpty())
        m_context.send(session, serverFrame(ServerCode::Winner, h, m_winner));
}

void GameRound::enterPhase(GamePhase phase, int ms)
{
    m_phase = phase;
    m_timer->start(ms, [this] { advance(); });
    broadcastState();
}

void GameRound::startGame()
{
    m_roundIndex = 0;
    m_players.clear();
    m_scores.clear();
    m_scoredAt.clear();
    m_captions.clear();
    m_votes.clear();
    m_winner.clear();
    pickPicture();
    enterPhase(GamePhase::Prepare, m_context.options().phases.prepareMs);
}

void GameRound::pickPicture()
{
    const QString file = m_pictures.pick();
    m_pictureUrl = m_context.webBase + QStringLiteral("/qor/pictures/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(file));
}

void GameRound::goIdle()
{
    m_timer->stop();
    m_phase = GamePhase::Idle;
    m_roundIndex = 0;
    m_players.clear();
    m_scores.clear();
    m_scoredAt.clear();
    m_captions.clear();
    m_votes.clear();
    m_winner.clear();
    m_pictureUrl.clear();
    broadcastState();
}

void GameRound::advance()
{
    switch (m_phase) {
    case GamePhase::Idle:
        if (enoughPlayers())
            startGame();
        break;
    case GamePhase::Prepare:
        if (enoughPlayers())
            startRound();
        else
            goIdle();
        break;
    case GamePhase::Picture:
        startVoting();
        break;
    case GamePhase::Voting:
        showResults();
        break;
    case GamePhase::Captions:
        announceWinner();
        break;
    case GamePhase::Ending:
        afterEnding();
        break;
    }
}

void GameRound::startRound()
{
    m_gameId = s_nextGameId++;
    m_captions.clear();
    m_votes.clear();
    m_winner.clear();
    enterPhase(GamePhase::Picture, m_context.options().phases.pictureMs);
}

void GameRound::startVoting()
{
    if (m_captions.isEmpty()) {
        notice(QStringLiteral("Nobody sent a caption this round."));
        if (isFinalRound())
            announceWinner();
        else
            afterEnding();
        return;
    }
    AccountBatch batch(m_context.accounts());
    for (const Caption &c : m_captions)
        m_context.addStats(c.authorId, 0, 0, 1, 0);
    batch.commit();
    // The order is the vote index: shuffled so nobody learns who wrote what
    // from the order of arrival.
    for (qsizetype i = m_captions.size() - 1; i > 0; --i)
        m_captions.swapItemsAt(i, qsizetype(m_random.bounded(quint32(i + 1))));
    assignTokens();
    enterPhase(GamePhase::Voting, m_context.options().phases.votingMs);
    const QList<QByteArray> hidden = hiddenRecords();
    for (Session *s : m_room.members())
        sendVotingCaptions(*s, hidden);
}

void GameRound::assignTokens()
{
    // "<" cannot start a user name, so a token never equals one; fresh each
    // round, so a token says nothing about the author of an earlier round.
    QSet<QString> used;
    for (Caption &c : m_captions) {
        do
            c.token = QStringLiteral("<%1>").arg(m_random.generate(), 8, 16, QLatin1Char('0'));
        while (used.contains(c.token));
        used.insert(c.token);
    }
}

void GameRound::sendVotingCaptions(Session &session, const QList<QByteArray> &hidden)
{
    m_context.send(session,
                   roomFrame(ServerCode::CaptionsForVoting, captionsPayload(false, &session, hidden)));
}

void GameRound::showResults()
{
    for (Caption &c : m_captions)
        c.votes = 0;
    for (int index : std::as_const(m_votes))
        if (index >= 0 && index < m_captions.size())
            ++m_captions[index].votes;
    enterPhase(GamePhase::Captions, m_context.options().phases.captionsMs);
    toMembers(roomFrame(ServerCode::CaptionsResults, captionsPayload(true)));
}

void GameRound::announceWinner()
{
    // Round winner: most votes, at least one; a tie goes to the caption sent
    // first, and the room is told so.
    int best = -1;
    int tied = 0;
    for (int i = 0; i < m_captions.size(); ++i) {
        const Caption &c = m_captions[i];
        if (c.votes <= 0)
            continue;
        if (best < 0 || c.votes > m_captions[best].votes) {
            best = i;
            tied = 1;
        } else if (c.votes == m_captions[best].votes) {
            ++tied;
            if (c.sentOrder < m_captions[best].sentOrder)
                best = i;
        }
    }
    if (tied > 1)
        notice(QStringLiteral("Tie on %1: the caption sent first wins.")
                   .arg(plural(m_captions[best].votes, "vote", "votes")));
    TWinnerRecord w{};
    QString caption;
    w.WinnerVoted = 1;
    AccountBatch batch(m_context.accounts()); // round and game results land together
    if (best >= 0) {
        const Caption &c = m_captions[best];
        const bool voted = m_votes.contains(c.authorId);
        const int points = voted ? c.votes * (isFinalRound() ? 2 : 1) : 0;
        m_context.addStats(c.authorId, points, 0, 0, 1);
        if (points > 0) {
            m_scores[c.authorId] += points;
            m_scoredAt[c.authorId] = ++m_scoreSequence;
        }
        w.WinnerName.Set(c.author);
        w.WinnerVoted = voted ? 1 : 0;
        caption = c.text;
    } else if (!m_captions.isEmpty()) {
        notice(QStringLiteral("Nobody voted this round."));
    }
    if (isFinalRound()) {
        qint32 winnerId = 0;
        int top = 0;
        for (auto it = m_scores.cbegin(); it != m_scores.cend(); ++it) {
            if (it.value() > top ||
                (it.value() == top && top > 0 && m_scoredAt.value(it.key()) < m_scoredAt.value(winnerId))) {
                top = it.value();
                winnerId = it.key();
            }
        }
        const auto level = std::count(m_scores.cbegin(), m_scores.cend(), top);
        if (top > 0 && level > 1)
            notice(QStringLiteral("Tie on %1: the player who reached them first wins the game.")
                       .arg(plural(top, "point", "points")));
        if (top == 0)
            notice(QStringLiteral("The game is over without a winner."));
        else {
            // The winner may have left meanwhile: name and account type
            // are those of their captions.
            const Player player = m_players.value(winnerId);
            const int tokens = m_context.addStats(winnerId, 0, 1, 0, 0);
            w.GameOver = 1;
            w.GameWinnerName.Set(player.name);
            w.RankUp = player.type != kGuest && tokens > 0 &&
                               rankFor(tokens, player.type).index > rankFor(tokens - 1, player.type).index
                           ? 1
                           : 0;
        }
        if (!m_players.isEmpty())
            noticeGameScores();
    }
    batch.commit();
    if (best < 0 && !w.GameOver) {
        m_winner.clear();
        afterEnding();
        return;
    }
    m_winner = MakeWinnerRecord(w, caption);
    enterPhase(GamePhase::Ending, m_context.options().phases.endingMs);
    toMembers(roomFrame(ServerCode::Winner, m_winner));
    // Clients refresh their users list only from a RoomUsers: send the new
    // points and tokens with the winner.
    toMembers(roomFrame(ServerCode::RoomUsers, m_context.roomUsersPayload(m_room)));
}

void GameRound::noticeGameScores()
{
    // The users list shows lifetime points; this is what the game itself
    // counted, best first (a tie in the order the scores were reached).
    QList<qint32> ids = m_players.keys();
    std::sort(ids.begin(), ids.end(), [this](qint32 a, qint32 b) {
        const int sa = m_scores.value(a), sb = m_scores.value(b);
        if (sa != sb)
            return sa > sb;
        const int oa = m_scoredAt.value(a, INT_MAX), ob = m_scoredAt.value(b, INT_MAX);
        if (oa != ob)
            return oa < ob;
        return m_players.value(a).name.compare(m_players.value(b).name, Qt::CaseInsensitive) < 0;
    });
    QStringList parts;
    for (qint32 id : ids)
        parts << QStringLiteral("%1 %2").arg(m_players.value(id).name).arg(m_scores.value(id));
    notice(QStringLiteral("Game scores: %1").arg(parts.join(QStringLiteral(", "))));
}

void GameRound::afterEnding()
{
    m_winner.clear();
    if (isFinalRound()) {
        if (enoughPlayers())
            startGame();
        else
            goIdle();
        return;
    }
    ++m_roundIndex;
    if (enoughPlayers()) {
        pickPicture();
        enterPhase(GamePhase::Prepare, m_context.options().phases.prepareMs);
    } else {
        goIdle();
    }
}

QByteArray GameRound::captionRecord(const Caption &c, bool shown, bool withVotes) const
{
    return MakeCaptionRecord(m_gameId, shown ? c.authorId : 0, shown ? c.author : c.token,
                             withVotes ? c.votes : 0, c.typingSpeed, c.text);
}

QList<QByteArray> GameRound::hiddenRecords() const
{
    QList<QByteArray> out;
    out.reserve(m_captions.size());
    for (const Caption &c : m_captions)
        out.append(captionRecord(c, false, false));
    return out;
}

QByteArray GameRound::captionsPayload(bool withVotes, const Session *viewer,
                                      const QList<QByteArray> &hidden) const
{
    QByteArray out;
    appendInt32(out, 0);
    appendInt32(out, int32_t(m_captions.size()));
    for (qsizetype i = 0; i < m_captions.size(); ++i) {
        const Caption &c = m_captions[i];
        const bool shown = withVotes || (viewer && viewer->id() == c.authorId);
        out.append(!shown && i < hidden.size() ? hidden[i] : captionRecord(c, shown, withVotes));
    }
    return out;
}

void GameRound::sendCaption(Session &session, const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    CaptionData data;
    if (!ReadCaptionRecord(reader, data)) {
        m_context.sendError(session, QStringLiteral("Malformed caption"));
        return;
    }
    if (m_phase != GamePhase::Picture || command.ParamC() != m_gameId) {
        m_context.sendError(session, QStringLiteral("Captions are not taken now"));
        return;
    }
    const QString caption = data.Text.simplified();
    if (caption.isEmpty()) {
        m_context.sendError(session, QStringLiteral("An empty caption cannot be sent"));
        return;
    }
    if (caption.size() > kMaxCaption) {
        m_context.sendError(session,
                            QStringLiteral("A caption may have at most %1 characters").arg(kMaxCaption));
        return;
    }
    if (captionOf(session.id()) >= 0) {
        m_context.sendError(session, QStringLiteral("You have sent a caption already; retract it first"));
        return;
    }
    // Every caption of the round travels in one payload of at most 65535
    // bytes, and a vote names its caption in one byte.
    qsizetype bytes = 8 + 46 + caption.size(); // a character is at most one byte on the wire
    for (const Caption &c : m_captions)
        bytes += 46 + c.text.size();
    if (bytes > 65535 || m_captions.size() >= kMaxCaptions) {
        m_context.sendError(session, QStringLiteral("This round has all the captions it can take"));
        return;
    }
    Caption c;
    c.authorId = session.id();
    c.author = session.name();
    m_players.insert(session.id(), Player{session.name(), session.type()});
    c.text = caption;
    c.sentOrder = ++m_captionSequence;
    const float speed = data.Fixed.TypingSpeed;
    c.typingSpeed = std::isfinite(speed) && speed >= 0 ? speed : 0.0f;
    m_captions.append(c);
    OutHeader h;
    h.paramA = m_room.id();
    h.paramC = m_gameId;
    m_context.send(session, serverFrame(ServerCode::CaptionAccepted, h));
}

void GameRound::retractCaption(Session &session, const TQorCommand &command)
{
    const int index = captionOf(session.id());
    if (m_phase != GamePhase::Picture || command.ParamC() != m_gameId || index < 0) {
        m_context.sendError(session, QStringLiteral("There is no caption of yours to retract"));
        return;
    }
    m_captions.removeAt(index);
    OutHeader h;
    h.paramA = m_room.id();
    h.paramC = m_gameId;
    m_context.send(session, serverFrame(ServerCode::CaptionRetracted, h));
}

void GameRound::vote(Session &session, const TQorCommand &command)
{
    const int index = command.Arg8();
    OutHeader h;
    h.paramA = m_room.id();
    h.paramC = m_gameId;
    h.arg8 = uint8_t(index);
    // Not in voting, another round, no such caption or one's own caption.
    if (m_phase != GamePhase::Voting || command.ParamC() != m_gameId || index >= m_captions.size() ||
        m_captions[index].authorId == session.id()) {
        m_context.send(session, serverFrame(ServerCode::VoteRejected, h));
        return;
    }
    m_votes.insert(session.id(), index);
    m_context.send(session, serverFrame(ServerCode::VoteAccepted, h));
}

} // namespace qor::server
