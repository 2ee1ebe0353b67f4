// The game of one room: rounds of prepare, picture (captions are written),
// voting, captions (results) and ending (the winner), a configurable number
// of rounds per game, the last one the final round. Scores of the running
// game are kept by user id, so a player who drops and comes back keeps them,
// and so do the caption and the vote of the round; a dropped player's seat
// is held for the rejoin window and counts as a player meanwhile.
//
// Voters do not learn who wrote what: while voting each caption's author is
// an opaque token of the round (only the recipient's own caption names
// them), and the own status names the voted caption by the same token. The
// results name the real authors. A tie goes to the caption sent first.
//
// Driven by a RoundTimer; advance() ends the current phase at once (what the
// timer does when it expires). Main thread only.
#pragma once

#include "core/RoundTimer.h"
#include "protocol/QorCodes.h"
#include "protocol/QorRecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <memory>

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class PictureLibrary;
class Room;
class ServerContext;
struct Session;

enum class GamePhase : uint8_t { Idle = 0, Prepare = 1, Picture = 2, Voting = 3, Captions = 4, Ending = 5 };

class GameRound
{
  public:
    GameRound(ServerContext &context, Room &room, PictureLibrary &pictures);
    ~GameRound();

    GamePhase phase() const { return m_phase; }
    qint32 gameId() const { return m_gameId; }
    int roundIndex() const { return m_roundIndex; }
    int gameScore(qint32 userId) const { return m_scores.value(userId, 0); }
    int captionCount() const { return int(m_captions.size()); }

    // A user came into the room: they get the current state (and the caption
    // list of the phase); a game starts when enough players are there.
    void userEntered(Session &session);
    // A user left: with too few players the game stops at the next phase.
    void userLeft(Session &session);
    // A dropped player's seat counts as taken until `until` (monotonic ms)
    // or until they enter again; only one who wrote or voted in this game has one.
    void holdSeat(qint32 userId, qint64 until);
    bool holdsSeat(qint32 userId) const;
    int heldSeatCount() const;

    void sendCaption(Session &session, const TQorCommand &command);
    void retractCaption(Session &session, const TQorCommand &command);
    void vote(Session &session, const TQorCommand &command);

    // Ends the current phase now.
    void advance();

    // The game record as one user sees it (own flags filled when given).
    TGameRecord record(const Session *viewer) const;

  private:
    struct Caption {
        qint32 authorId = 0;
        QString author;
        QString text;
        float typingSpeed = 0;
        int votes = 0;
        int sentOrder = 0; // settles ties: the caption sent first wins
        QString token;     // the author as voters see it
    };

    void startGame();
    void enterPhase(GamePhase phase, int ms);
    void startRound();
    void pickPicture();
    void startVoting();
    void showResults();
    void announceWinner();
    void afterEnding();
    void goIdle();
    bool enoughPlayers() const;
    bool isFinalRound() const;
    void broadcastState();
    // The captions for one recipient: while voting the authors are hidden
    // behind their tokens, except the recipient's own. Hidden records built
    // beforehand (hiddenRecords) are reused.
    QByteArray captionsPayload(bool withVotes, const Session *viewer = nullptr,
                               const QList<QByteArray> &hidden = {}) const;
    QByteArray captionRecord(const Caption &caption, bool shown, bool withVotes) const;
    // Every caption's record behind its token: built once for a room's
    // voters, not once per voter and caption.
    QList<QByteArray> hiddenRecords() const;
    void sendVotingCaptions(Session &session, const QList<QByteArray> &hidden = {});
    void assignTokens();
    void noticeGameScores();
    QByteArray winnerPayload() const;
    void sendPhaseExtras(Session &session);
    int captionOf(qint32 userId) const;
    void notice(const QString &text);
    // A frame of this room's (ParamA = room id), and its delivery to every member.
    QByteArray roomFrame(ServerCode code, const QByteArray &payload) const;
    void toMembers(const QByteArray &frame);

    ServerContext &m_context;
    Room &m_room;
    PictureLibrary &m_pictures;
    std::unique_ptr<RoundTimer> m_timer;
    GamePhase m_phase = GamePhase::Idle;
    qint32 m_gameId = 0;
    int m_roundIndex = 0;
    bool m_newGame = true;
    QString m_pictureUrl;
    QList<Caption> m_captions;  // submission order while writing, shuffled for voting
    QHash<qint32, int> m_votes; // voter id -> caption index
    struct Player {
        QString name;
        quint8 type = 1;
    };
    QHash<qint32, Player> m_players; // everybody who wrote a caption this game
    QHash<qint32, int> m_scores;     // game points by user id
    QHash<qint32, int> m_scoredAt;   // when the score was last raised (earlier wins a tie)
    int m_scoreSequence = 0;
    int m_captionSequence = 0;
    QHash<qint32, qint64> m_heldSeats; // dropped player id -> held until
    QByteArray m_winner; // the Winner payload of this round's ending
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
    static qint32 s_nextGameId;
};

} // namespace qor::server
