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
    const QString t = MessageTimePrefix(Time);
    const QString n = From == QLatin1String("server") ? QStringLiteral("QOR server") : From;
    const TUserProfile *profile = Client ? Client->ActiveProfile() : UserProfile;
    const QString p = profile && profile->IncludeTimeBeforeName ? t : QString();
    switch (Kind) {
    case 1: return QStringLiteral("%1<%2> %3").arg(p, n, Text);
    case 4: return QStringLiteral("%1* %2 %3").arg(p, n, Text);
    case 0:
    case 3:
    case 7: return QStringLiteral("%1*** %2").arg(t, Text);
    case 2:
        if (n == QLatin1String("self"))
            return QStringLiteral("%1*MSG* to <%2> %3").arg(p, To, Text);
        if (Client && n == Client->UserInfo.GetName())
            return QStringLiteral("%1*MSG* from self %2").arg(p, Text);
        return QStringLiteral("%1*MSG* from <%2> %3").arg(p, n, Text);
    default: return Text; // 5, 6 and anything else
    }
}

} // namespace qor
