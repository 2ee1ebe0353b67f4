// The frames the server builds are stamped with the local time of building,
// the way a standard client reads a stamp (days since 1899-12-30, local).
#include "core/WireOut.h"
#include "protocol/DateTime.h"
#include "protocol/QorCommand.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

using namespace qor;
using namespace qor::server;

TEST(ServerFrames, StampIsTheLocalTimeOfBuilding)
{
    constexpr double kMs = 1.0 / 86400000.0;
    // A zone three and a half hours behind UTC that needs no zone files; a
    // thread of its own starts without a known offset.
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "QST+03:30");
    tzset();
    double before = 0, after = 0;
    QList<double> stamps;
    std::thread([&] {
        before = wireNow();
        for (int i = 0; i < 3; ++i) {
            const QByteArray frame = serverFrame(ServerCode::ServerText);
            TQorCommandHeader header{};
            std::memcpy(&header, frame.constData(), sizeof header);
            stamps.append(header.Stamp);
        }
        after = wireNow();
    }).join();
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
    ASSERT_EQ(stamps.size(), 3);
    for (double stamp : stamps) {
        EXPECT_GE(stamp, before - kMs);
        EXPECT_LE(stamp, after + kMs);
    }
}
