#include "engine/QorMessage.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"

#include <cmath>

namespace qor {

QString MessageTimePrefix(double time)
{
    // The fraction of the day, whatever the date: no time zone is involved.
    int64_t ms = 0;
    if (std::isfinite(time)) {
        const double fraction = time - std::floor(time);
        ms = std::llround(fraction * 86400000.0) % 86400000;
    }
    const int hour = int(ms / 3600000);
    const int minute = int(ms / 60000 % 60);
    return QStringLiteral("[%1:%2] ").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString TQorMessage::DisplayText() const
{
    // Built by concatenation, and the time only where it is shown: a room
    // change formats every line of the room's history.
    const QString n = From == QLatin1String("server") ? QStringLiteral("QOR server") : From;
    const TUserProfile *profile = Client ? Client->ActiveProfile() : UserProfile;
    const auto prefix = [&] {
        return profile && profile->IncludeTimeBeforeName ? MessageTimePrefix(Time) : QString();
    };
    switch (Kind) {
    case 1: return prefix() + u'<' + n + QLatin1String("> ") + Text;
    case 4: return prefix() + QLatin1String("* ") + n + u' ' + Text;
    case 0:
    case 3:
    case 7: return MessageTimePrefix(Time) + QLatin1String("*** ") + Text;
    case 2:
        if (n == QLatin1String("self"))
            return prefix() + QLatin1String("*MSG* to <") + To + QLatin1String("> ") + Text;
        if (Client && n == Client->UserInfo.GetName())
            return prefix() + QLatin1String("*MSG* from self ") + Text;
        return prefix() + QLatin1String("*MSG* from <") + n + QLatin1String("> ") + Text;
    default: return Text; // 5, 6 and anything else
    }
}

} // namespace qor
