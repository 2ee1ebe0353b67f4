// Where each dropped user sat, for the rejoin window: whoever logs on again
// under the same name within it is put back into that room, and a guest gets
// the same user id again, so the game knows their caption, vote and score.
// A guest who logged off is kept too, with no room (-1), for their id.
// Keyed by seatKey(name). Main thread only.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace qor::server
{

// The one spelling of a user name as the key of a held seat.
QString seatKey(const QString &name);

class RejoinBook
{
  public:
    struct Seat {
        qint32 roomId = -1;
        qint32 userId = 0;
        qint64 until = 0; // monotonic ms; the seat is gone after it
    };

    // Keeps the seat (replacing an older one of the name); forgets expired ones.
    void hold(const QString &name, const Seat &seat, qint64 now);
    // The live seat of a name, left in the book.
    std::optional<Seat> find(const QString &name, qint64 now) const;
    // The live seat of a name, taken out of the book.
    std::optional<Seat> take(const QString &name, qint64 now);

  private:
    static constexpr qsizetype kFirstSweep = 64;
    QHash<QString, Seat> m_seats;
    qsizetype m_sweepAt = kFirstSweep;
};

} // namespace qor::server
