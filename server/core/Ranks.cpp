/*
 * Maps a token count to the highest rank in RankNames whose minimum it reaches; account type 2
 * always gets Freeloader.
 */
#include "core/Ranks.h"

#include "protocol/TextTables.h"

namespace qor::server
{

Rank rankFor(int tokens, quint8 accountType)
{
    Rank r;
    if (accountType == 2) {
        r.abbreviation = r.name = QStringLiteral("Freeloader");
        return r;
    }
    // RankNames holds (abbreviation, name, minimum) triples in ascending order.
    for (int i = int(RankNames.size() / 3) - 1; i >= 0; --i) {
        // Scanning downward, the first minimum at or below tokens is the highest rank reached;
        // below every minimum, index stays -1.
        if (QByteArray(RankNames[size_t(i) * 3 + 2]).toInt() <= tokens) {
            r.index = i;
            r.abbreviation = QLatin1String(RankNames[size_t(i) * 3]);
            r.name = QLatin1String(RankNames[size_t(i) * 3 + 1]);
            break;
        }
    }
    return r;
}

} // namespace qor::server
