// Password guessing slows down per account and per address, on the game
// side and the photo upload alike, and a real user is never kept out long.
#include "server_fixture.h"

#include "core/LogonThrottle.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace qor;
using namespace qor::testkit;

namespace
{

// A documentation-range address outside the 198.51.100.x range of address(), so failures counted
// against kHome never mix with failures from the generated addresses.
const QHostAddress kHome(QStringLiteral("192.0.2.1"));

QHostAddress address(int i)
{
    return QHostAddress(QStringLiteral("198.51.100.%1").arg(i % 250 + 1));
}

// Posts a multipart form with username, password and a one-byte photo, and returns the HTTP
// status. The tests see 403 for a wrong password and 429 while throttled, so the credentials are
// judged before the photo bytes matter.
int uploadStatus(QNetworkAccessManager &net, const QString &base, const QString &user, const QString &password,
                 QByteArray *body = nullptr)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const QPair<QString, QByteArray> fields[] = {{QStringLiteral("username"), user.toUtf8()},
                                                 {QStringLiteral("password"), password.toUtf8()},
                                                 {QStringLiteral("photo"), QByteArray("x")}};
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value);
        multi->append(part);
    }
    QNetworkReply *reply = net.post(QNetworkRequest(QUrl(base + QStringLiteral("/qor/uploadphoto.php"))), multi);
    // The multipart body must outlive the request; parenting it to the reply frees it together
    // with the reply.
    multi->setParent(reply);
    // Gives the reply up to 10 seconds to finish before the status and body are read.
    spinUntil([reply] { return reply->isFinished(); }, 10000);
    if (body)
        *body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // deleteLater instead of delete, because the reply may still be referenced from the event
    // loop.
    reply->deleteLater();
    return status;
}

} // namespace

// Every failure uses a new name, so only the address counter grows. The first three are free; the
// fourth gives 1 s and each further one doubles it. The thirteenth would be 1024 s, so it is held
// at 900.
TEST(LogonThrottle, FailuresPastTheFreeOnesDoubleTheWait)
{
    qint64 now = 0;
    // The throttle reads time in milliseconds from this lambda, so the test moves time by changing
    // now.
    LogonThrottle t([&now] { return now; });
    // From one address: the wait doubles 1, 2, 4 ... and stops at 15 minutes.
    const int expected[] = {0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 900, 900};
    for (int i = 0; i < int(std::size(expected)); ++i) {
        t.failed(QStringLiteral("name%1").arg(i), kHome);
        EXPECT_EQ(t.waitSeconds(QStringLiteral("someone"), kHome), expected[i]) << "failure " << i + 1;
    }
    EXPECT_EQ(t.waitSeconds(QStringLiteral("someone"), address(7)), 0) << "other addresses are not held up";
    // 899 s into the 900 s wait, 1 s remains, so the wait counts from the last failure.
    now += 899 * 1000;
    EXPECT_EQ(t.waitSeconds(QStringLiteral("someone"), kHome), 1);
    now += 1000;
    EXPECT_EQ(t.waitSeconds(QStringLiteral("someone"), kHome), 0);
}

// Each address fails only once here and stays within its free failures, so any wait comes from the
// account counter. That counter matches the name in any letter case, and its wait is capped at 60
// s.
TEST(LogonThrottle, AnAccountIsHeldUpForAMinuteAtMost)
{
    qint64 now = 0;
    LogonThrottle t([&now] { return now; });
    // Guesses at one name from ever new addresses.
    for (int i = 0; i < 40; ++i)
        t.failed(QStringLiteral("Admin"), address(i));
    EXPECT_EQ(t.waitSeconds(QStringLiteral("ADMIN"), kHome), 60);
    EXPECT_EQ(t.waitSeconds(QStringLiteral("other"), kHome), 0);
    now += 60 * 1000;
    EXPECT_EQ(t.waitSeconds(QStringLiteral("admin"), kHome), 0);

    // The right password clears the name; a quiet quarter hour forgets it.
    t.failed(QStringLiteral("admin"), address(1));
    EXPECT_EQ(t.waitSeconds(QStringLiteral("admin"), kHome), 60);
    t.succeeded(QStringLiteral("admin"), kHome);
    EXPECT_EQ(t.waitSeconds(QStringLiteral("admin"), kHome), 0);
    // Five failures for bob follow the same doubling: the fourth gives 1 s and the fifth 2 s.
    for (int i = 0; i < 5; ++i)
        t.failed(QStringLiteral("bob"), address(100 + i));
    EXPECT_EQ(t.waitSeconds(QStringLiteral("bob"), kHome), 2);
    // After kForgetAfterMs without failures, the next failure counts as the first one, which is
    // free.
    now += LogonThrottle::kForgetAfterMs;
    t.failed(QStringLiteral("bob"), address(200));
    EXPECT_EQ(t.waitSeconds(QStringLiteral("bob"), kHome), 0) << "counted afresh";
}

TEST(LogonThrottle, WrongPasswordsOnTheGameAndTheWebSideAreSlowedDown)
{
    ServerFixture fx;
    qint64 now = 1000;
    fx.server->context().setClock([&now] { return now; });
    fx.member(QStringLiteral("alice"), QStringLiteral("right"));

    // Each of these attempts still gets "Wrong password"; the throttle only answers the attempt
    // after the last counted failure.
    for (int i = 0; i < LogonThrottle::kFreeFailures + 1; ++i) {
        ServerTestClient &c = fx.connect();
        EXPECT_FALSE(c.logon(QStringLiteral("alice"), QStringLiteral("wrong"), 1));
        EXPECT_EQ(c.lastError, QStringLiteral("Wrong password"));
    }
    ServerTestClient &held = fx.connect();
    EXPECT_FALSE(held.logon(QStringLiteral("alice"), QStringLiteral("right"), 1));
    EXPECT_EQ(held.lastError, QStringLiteral("Too many attempts, try again in 1 s"));
    QNetworkAccessManager net;
    QByteArray body;
    // The web upload is refused with 429 and the same text, so the game side and the web side
    // share one throttle.
    EXPECT_EQ(uploadStatus(net, fx.web->base(), QStringLiteral("alice"), QStringLiteral("right"), &body), 429);
    EXPECT_EQ(body, QByteArray("Too many attempts, try again in 1 s"));

    now += 1000;
    EXPECT_TRUE(fx.connect().logon(QStringLiteral("alice"), QStringLiteral("right"), 1)) << "and the slate is clean";
    // The successful logon reset the count. The same number of wrong uploads is needed again
    // before the 1 s wait returns, and each of them gets 403 until then.
    for (int i = 0; i < LogonThrottle::kFreeFailures + 1; ++i)
        EXPECT_EQ(uploadStatus(net, fx.web->base(), QStringLiteral("alice"), QStringLiteral("wrong")), 403);
    EXPECT_EQ(uploadStatus(net, fx.web->base(), QStringLiteral("alice"), QStringLiteral("right"), &body), 429);
    EXPECT_EQ(body, QByteArray("Too many attempts, try again in 1 s"));
}
