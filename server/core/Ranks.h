// Rank lookup from the token count, with the game's rank table.
#pragma once

#include <QString>

namespace qor::server
{

struct Rank {
    int index = -1;
    QString abbreviation;
    QString name;
};

// Guests are always "Freeloader" with index -1.
Rank rankFor(int tokens, quint8 accountType);

} // namespace qor::server
