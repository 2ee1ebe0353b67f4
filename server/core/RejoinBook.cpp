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
    for (auto it = m_seats.begin(); it != m_seats.end();)
        it = it->until < now ? m_seats.erase(it) : std::next(it);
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
