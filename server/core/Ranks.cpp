#include "core/Ranks.h"

namespace qor::server {
namespace {

struct RankRow {
    const char *abbreviation;
    const char *name;
    int minimum;
};

constexpr RankRow kRanks[] = {
    {"N", "Newbie", 0},     {"M", "Mortal", 20},          {"HM", "High Mortal", 50},
    {"A", "Avatar", 500},   {"HA", "High Avatar", 1000}, {"HERO", "Hero!", 1500},
};

} // namespace

Rank rankFor(int tokens, quint8 accountType)
{
    Rank r;
    if (accountType == 2) {
        r.abbreviation = r.name = QStringLiteral("Freeloader");
        return r;
    }
    for (int i = int(std::size(kRanks)) - 1; i >= 0; --i) {
        if (kRanks[i].minimum <= tokens) {
            r.index = i;
            r.abbreviation = QLatin1String(kRanks[i].abbreviation);
            r.name = QLatin1String(kRanks[i].name);
            break;
        }
    }
    return r;
}

} // namespace qor::server
