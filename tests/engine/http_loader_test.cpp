// Download threads against a real local web server: pictures turned into
// bitmaps by the address's extension, raw data, retries, bad addresses,
// a stalling server, and releasing downloads that still run.
#include "engine/QorClient.h"
#include "engine/QorGetHttpThread.h"
#include "support/engine_event_log.h"
#include "support/engine_wait.h"
#include "support/http_test_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;

namespace {

// Writes the image into a byte array in the named format through a QBuffer, so the test server can
// serve it as a reply body.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// A solid image of red 200, green 30, blue 40. The red value is what the bitmap checks below
// compare against.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    return image;
}

// A 1x1 red GIF (Qt reads GIF but does not write it).
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ff0000000000"
                                            "2c0000000001000100000202440100"
                                            "3b");

class HttpLoader : public ::testing::Test {
protected:
    struct Outcome {
        std::optional<QByteArray> result;
        QString error;
    };
    // Starts a download and polls DownloadDone for up to 10 s. It copies the result and error
    // before ReleaseDownload, because a released handle afterwards reads as no result and no
    // error.
    Outcome fetch(const QString &url, bool asBitmap, int attempts = 1)
    {
        TQorGetHttpThread *d = client.LoadUrl(url, asBitmap, attempts);
        EXPECT_TRUE(waitUntil([&] { return client.DownloadDone(d); }, 10000));
        Outcome out{client.DownloadResult(d), client.DownloadError(d)};
        client.ReleaseDownload(d);
        return out;
    }

    HttpTestServer server;
    TQorClient client;
};

// With asBitmap set, the extension, matched without regard to case, picks the decoder, and the
// result is BMP bytes. ".jpe", undecodable data and a missing extension all give an empty result
// with no error.
TEST_F(HttpLoader, PicturesBecomeBitmapsByTheirExtension)
{
    server.answer("/p/a.bmp", encode(picture(5, 3), "BMP"));
    server.answer("/p/a.png", encode(picture(6, 3), "PNG"));
    server.answer("/p/a.GIF", kGif);
    server.answer("/p/a.jpg", encode(picture(8, 3), "JPEG"));
    server.answer("/p/a.JpEg", encode(picture(9, 3), "JPEG"));
    server.answer("/p/a.jpe", encode(picture(9, 3), "JPEG"));
    server.answer("/p/bad.png", "not a picture");
    server.answer("/p/noext", encode(picture(4, 4), "PNG"));
    struct Case {
        const char *target;
        QSize size; // empty: an empty result
    };
    const Case cases[] = {
        {"/p/a.bmp", {5, 3}}, {"/p/a.png", {6, 3}}, {"/p/a.GIF", {1, 1}}, {"/p/a.jpg", {8, 3}},
        {"/p/a.JpEg", {9, 3}}, {"/p/a.jpe", {}}, {"/p/bad.png", {}}, {"/p/noext", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const Outcome out = fetch(server.url(c.target), true);
        EXPECT_EQ(out.error, "");
        ASSERT_TRUE(out.result.has_value());
        if (c.size.isEmpty()) {
            EXPECT_TRUE(out.result->isEmpty());
            continue;
        }
        QImage bitmap;
        EXPECT_TRUE(bitmap.loadFromData(*out.result, "BMP")) << out.result->size();
        EXPECT_EQ(bitmap.size(), c.size);
        // Every decoded picture becomes a 32-bit bitmap, GIF and JPEG alike.
        EXPECT_EQ(bitmap.depth(), 32);
        // The GIF pixel is pure red (255). The others are 200, with a margin of 8 for JPEG's lossy
        // encoding.
        EXPECT_NEAR(QColor(bitmap.pixel(0, 0)).red(), c.target == QByteArray("/p/a.GIF") ? 255 : 200, 8);
    }
}

TEST_F(HttpLoader, RawDataIsKeptAsSent)
{
    // The explicit length 23 keeps the embedded NUL and the tail after it. In raw mode the ".png"
    // name does not cause any conversion.
    const QByteArray bytes("line one\r\nline two\0tail", 23);
    server.answer("/data.png", bytes);
    const Outcome out = fetch(server.url("/data.png"), false);
    ASSERT_TRUE(out.result.has_value());
    EXPECT_EQ(*out.result, bytes);
}

TEST_F(HttpLoader, BlanksAreEncodedAndTheExtensionComesFromTheAddress)
{
    server.answer("/my%20pics/round%201.png", encode(picture(7, 2), "PNG"));
    // The blanks around the address are trimmed and the inner blanks are sent as %20. The ".png"
    // extension is still read from the address as given.
    const Outcome out = fetch("  " + server.url("/my pics/round 1.png") + " ", true);
    EXPECT_EQ(out.error, "");
    ASSERT_TRUE(out.result.has_value());
    QImage bitmap;
    ASSERT_TRUE(bitmap.loadFromData(*out.result, "BMP"));
    EXPECT_EQ(bitmap.size(), QSize(7, 2));
    EXPECT_EQ(server.hits("/my%20pics/round%201.png"), 1);
}

TEST_F(HttpLoader, FailedAttemptsAreRetriedUpToTheLimit)
{
    struct Case {
        int failures, attempts;
        bool loaded;
        int hits;
    };
    // failures is how many 500 replies come before the payload, and attempts is the total number
    // of tries. {1,2} loads on the second hit. {1,1} gives up after one. {5,2} stops at two hits.
    // {0,2} loads at once, with one hit.
    const Case cases[] = {{1, 2, true, 2}, {1, 1, false, 1}, {5, 2, false, 2}, {0, 2, true, 1}};
    int n = 0;
    for (const Case &c : cases) {
        // A new target for each case, so the server's hit counts and failure counters do not carry
        // over from earlier cases.
        const QByteArray target = "/retry" + QByteArray::number(++n) + ".txt";
        SCOPED_TRACE(target.constData());
        server.failFirst(target, c.failures, "payload");
        const Outcome out = fetch(server.url(target), false, c.attempts);
        EXPECT_EQ(server.hits(target), c.hits);
        EXPECT_EQ(out.result.has_value(), c.loaded);
        EXPECT_EQ(out.error.isEmpty(), c.loaded) << out.error.toStdString();
        if (!c.loaded) {
            // After the last try fails, the error is the server's status line.
            EXPECT_EQ(out.error, "HTTP/1.1 500 Internal Server Error");
        }
    }
}

TEST_F(HttpLoader, OnlyHttpAndHttpsAddressesAreFetched)
{
    for (const QString &url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.png"),
                              QStringLiteral("no address at all")}) {
        SCOPED_TRACE(url.toStdString());
        // A non-http scheme, or text with no scheme at all, gives no result and an error that
        // names http and https.
        const Outcome out = fetch(url, true);
        EXPECT_FALSE(out.result.has_value());
        EXPECT_TRUE(out.error.contains("only http and https")) << out.error.toStdString();
    }
}

TEST_F(HttpLoader, AnEmptyAddressFinishesAtOnceWithoutError)
{
    // A blank address finishes with no result and no error. It sends no request at all, even with
    // two attempts allowed.
    const Outcome out = fetch("   ", true, 2);
    EXPECT_FALSE(out.result.has_value());
    EXPECT_EQ(out.error, "");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpLoader, AStalledTransferEndsWithAnError)
{
    // The server accepts the request and then sends nothing. Each of the two attempts ends after
    // 200 ms without data, which is why there are two hits and the error "Read timed out".
    client.Timings.HttpStallMs = 200;
    server.stall("/slow.png");
    const Outcome out = fetch(server.url("/slow.png"), true, 2);
    EXPECT_FALSE(out.result.has_value());
    EXPECT_EQ(out.error, "Read timed out");
    EXPECT_EQ(server.hits("/slow.png"), 2);
}

TEST_F(HttpLoader, BodiesAndPicturesHaveBounds)
{
    // A PNG of a few kilobytes whose header says 5000 x 5000 is never decoded.
    QImage blank(5000, 5000, QImage::Format_Mono);
    // A one-colour Mono picture compresses well. The size check makes sure the body is small, so
    // only the size in its header can cause the refusal.
    blank.fill(0);
    const QByteArray hugePng = encode(blank, "PNG");
    ASSERT_LT(hugePng.size(), 100000);
    server.answer("/huge.png", hugePng);
    // One byte over kMaxPictureBytes is refused on size alone. A picture exactly kMaxPictureSide
    // wide is accepted, so that limit is inclusive.
    server.answer("/big.jpg", QByteArray(kMaxPictureBytes + 1, 'x'));
    server.answer("/edge.png", encode(picture(kMaxPictureSide, 1), "PNG"));
    const Outcome huge = fetch(server.url("/huge.png"), true);
    EXPECT_FALSE(huge.result.has_value());
    EXPECT_EQ(huge.error, "The picture is too large: 5000 x 5000 pixels (at most 4096 x 4096)");
    const Outcome big = fetch(server.url("/big.jpg"), true);
    EXPECT_FALSE(big.result.has_value());
    EXPECT_EQ(big.error, "The reply is larger than 8 MB");
    const Outcome edge = fetch(server.url("/edge.png"), true);
    EXPECT_EQ(edge.error, "");
    ASSERT_TRUE(edge.result.has_value());
    EXPECT_EQ(QImage::fromData(*edge.result, "BMP").size(), QSize(kMaxPictureSide, 1));
}

TEST_F(HttpLoader, ATricklingTransferEndsAtItsDeadline)
{
    // A byte every 10 ms never stalls, so only the deadline can end it.
    client.Timings.HttpStallMs = 60000;
    // The deadline counts the whole transfer, whereas the stall limit counts time without data.
    // The error states the deadline in seconds.
    client.Timings.HttpDeadlineMs = 300;
    server.trickle("/drip.png");
    const Outcome out = fetch(server.url("/drip.png"), true);
    EXPECT_FALSE(out.result.has_value());
    EXPECT_EQ(out.error, "The transfer took longer than 0.3 s");
}

TEST_F(HttpLoader, RunningDownloadsAreStoppedWhenReleased)
{
    server.stall("/slow.png");
    // Downloads run on their own. LoadUrl returns at once, and the server's hit count shows when
    // the request has arrived.
    TQorGetHttpThread *d = client.LoadUrl(server.url("/slow.png"), true, 1);
    ASSERT_TRUE(waitUntil([&] { return server.hits("/slow.png") == 1; }));
    EXPECT_FALSE(client.DownloadDone(d));
    EXPECT_FALSE(client.DownloadResult(d).has_value());
    QElapsedTimer timer;
    timer.start();
    client.ReleaseDownload(d); // returns long before the 30 s stall limit
    // Releasing removes the download from the client's count even though it never finished.
    EXPECT_EQ(client.DownloadCount(), 0);
    // An unknown handle reads as not done, no result, no error.
    EXPECT_FALSE(client.DownloadDone(d));
    EXPECT_FALSE(client.DownloadResult(d).has_value());
    EXPECT_EQ(client.DownloadError(d), "");

    // The engine frees what is left when it goes.
    auto other = std::make_unique<TQorClient>();
    // Two downloads are left running on purpose. Destroying "other" has to stop them, so the test
    // passes only if reset returns. Together with d's request these make three hits.
    other->LoadUrl(server.url("/slow.png"), true, 1);
    other->LoadUrl(server.url("/slow.png"), false, 1);
    ASSERT_TRUE(waitUntil([&] { return server.hits("/slow.png") == 3; }));
    other.reset();
    SUCCEED();
}

TEST_F(HttpLoader, LoadPictureFetchesTheCurrentRoomsPicture)
{
    // With no current room there is no picture address, and LoadPicture returns nullptr.
    EXPECT_EQ(client.LoadPicture(2), nullptr);
    server.answer("/rounds/cat%20hat.jpeg", encode(picture(10, 4), "JPEG"));
    TRoomRecord room{};
    room.Id = 5;
    client.CurrentRoom = std::make_unique<TQorClientRoom>(&client, room, false);
    client.CurrentRoom->Game.PictureUrl.Set(server.url("/rounds/cat hat.jpeg"));
    // The room's PictureUrl is fetched with its blank encoded, and the ".jpeg" extension makes the
    // result a bitmap.
    TQorGetHttpThread *d = client.LoadPicture(2);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return client.DownloadDone(d); }));
    const auto result = client.DownloadResult(d);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(QImage::fromData(*result, "BMP").size(), QSize(10, 4));
    client.ReleaseDownload(d);
}

TEST(HttpUrlExtension, TakesTheLastDotOfTheFileName)
{
    // The extension starts at the last dot of the file name and is upper-cased, with the dot
    // included. A dot in a directory name does not count, so "dir.x/file" has none.
    EXPECT_EQ(TQorGetHttpThread::UrlExtension("http://h.example/a b/c.d.Png"), ".PNG");
    EXPECT_EQ(TQorGetHttpThread::UrlExtension("http://h.example/dir.x/file"), "");
    EXPECT_EQ(TQorGetHttpThread::UrlExtension("http://h.example/x.jpeg"), ".JPEG");
}

} // namespace
