#include "core/RejoinBook.h"

#include "protocol/NameKey.h"

namespace qor::server
{

QString seatKey(const QString &name)
{
    return nameKey(name);
}

void RejoinBook::hold(const QString &name, const Seat &seat, qint64 now)
{
    // Swept when it has doubled since the last sweep: every logoff of a guest
    // comes here, and a sweep on each would cost the whole book each time.
    if (m_seats.size() >= m_sweepAt) {
        for (auto it = m_seats.begin(); it != m_seats.end();)
            it = it->until < now ? m_seats.erase(it) : std::next(it);
        m_sweepAt = qMax<qsizetype>(kFirstSweep, 2 * m_seats.size());
    }
    m_seats.insert(seatKey(name), seat);
}

std::optional<RejoinBook::Seat> RejoinBook::find(const QString &name, qint64 now) const
{
    const auto it = m_seats.constFind(seatKey(name));
    if (it == m_seats.cend() || it->until < now)
        return std::nullopt;
    return *it;
}

std::optional<RejoinBook::Seat> RejoinBook::take(const QString &name, qint64 now)
{
    const std::optional<Seat> seat = find(name, now);
    m_seats.remove(seatKey(name));
    return seat;
}

} // namespace qor::server
