// The photo upload against a real local web server: the scaled picture,
// the file kept in the profile folder, the form's fields in order, the
// reply or the error as the result text, and the progress events.
#include "engine/QorClient.h"
#include "support/engine_event_log.h"
#include "support/file_size_limit.h"
#include "support/http_test_server.h"
#include "support/profile_fakes.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;
using namespace qor::testing;

namespace {

// One part of a multipart body: the header lines before the first blank line, and the bytes after
// it.
struct FormPart {
    QByteArray headers;
    QByteArray body;
};

// The parts of a multipart/form-data body, in order.
std::vector<FormPart> parseForm(const QByteArray &contentType, const QByteArray &body)
{
    std::vector<FormPart> parts;
    // The boundary is whatever follows "boundary=" (9 bytes), with surrounding quotes removed.
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    // After each "--boundary" comes either "--", which ends the body, or CR LF, which starts a
    // part. Each part runs up to the next CR LF + delimiter. For "--B\r\nH\r\n\r\nX\r\n--B--",
    // next is 11, the part is "H\r\n\r\nX", and this gives headers "H" and body "X".
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CR LF
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray part = body.mid(pos, next - pos);
        const qsizetype split = part.indexOf("\r\n\r\n");
        parts.push_back({part.left(split), part.mid(split + 4)});
        // Skipping the CR LF puts pos on the next delimiter, so the loop's check for "--" works
        // the same for every part.
        pos = next + 2;
    }
    return parts;
}

class HttpUpload : public ::testing::Test {
protected:
    HttpUpload()
    {
        // Uploads go to the local server through WebHost. The blank in the user name checks that
        // the name is sent as-is.
        client.Profile = profile.get();
        client.WebHost = server.hostPort();
        client.UserInfo.Info.Name = "photo user";
    }

    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile = makeTestProfile(dir.path());
    HttpTestServer server;
    TQorClient client;
};

TEST_F(HttpUpload, PhotosAreScaledToTwoHundredOnTheLongerSide)
{
    server.answer("/qor/uploadphoto.php", "Photo uploaded", 200, "text/html");
    struct Case {
        QSize in, out;
    };
    // The longer side becomes 200 and the aspect ratio is kept. Small photos are enlarged (100x100
    // becomes 200x200), and 1000x3 becomes 200x1 because the short side keeps at least one pixel.
    const Case cases[] = {{{400, 100}, {200, 50}}, {{100, 400}, {50, 200}}, {{100, 100}, {200, 200}},
                          {{1000, 3}, {200, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.in.width()).arg(c.in.height()).toStdString());
        QImage photo(c.in, QImage::Format_ARGB32);
        photo.fill(Qt::blue);
        EXPECT_EQ(client.UploadPhoto(photo, "pw"), "Photo uploaded");
        // The scaled JPEG is stored as newphoto.jpg in StoreFolder. The photo part sent must have
        // the same size.
        EXPECT_EQ(QImage(profile->StoreFolder + "newphoto.jpg").size(), c.out);
        const auto request = server.requests().back();
        const auto parts = parseForm(request.headers.value("content-type"), request.body);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(QImage::fromData(parts[2].body, "JPEG").size(), c.out);
    }
}

TEST_F(HttpUpload, TheFormCarriesNamePasswordAndPhotoInOrder)
{
    server.answer("/qor/uploadphoto.php", "OK");
    QImage photo(300, 150, QImage::Format_RGB32);
    photo.fill(Qt::green);
    // The blank in the password must reach the form unchanged.
    ASSERT_EQ(client.UploadPhoto(photo, "se cret"), "OK");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/qor/uploadphoto.php");
    EXPECT_TRUE(requests[0].headers.value("content-type").startsWith("multipart/form-data"));
    const auto parts = parseForm(requests[0].headers.value("content-type"), requests[0].body);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(parts[0].headers.contains("name=\"username\"")) << parts[0].headers.constData();
    EXPECT_EQ(parts[0].body, "photo user");
    EXPECT_TRUE(parts[1].headers.contains("name=\"password\""));
    EXPECT_EQ(parts[1].body, "se cret");
    EXPECT_TRUE(parts[2].headers.contains("name=\"photo\""));
    EXPECT_TRUE(parts[2].headers.contains("filename=\"newphoto.jpg\""));
    EXPECT_TRUE(parts[2].headers.toLower().contains("content-type: image/jpeg"));
    // The photo part's bytes equal the stored file exactly, so the file and the upload hold the
    // same JPEG.
    EXPECT_EQ(parts[2].body, readAll(profile->StoreFolder + "newphoto.jpg"));
}

TEST_F(HttpUpload, ProgressIsReportedThroughTheWorkEvents)
{
    server.answer("/qor/uploadphoto.php", "done");
    QStringList seen;
    int64_t announced = -1;
    // Every event must come from the client's own HTTP object. The maximum given when the write
    // phase begins is kept to compare against the body's size.
    client.OnWorkBegin = [&](QObject *sender, int mode, int64_t max) {
        EXPECT_EQ(sender, &client.Http());
        if (mode == HttpClient::wmWrite)
            announced = max;
        seen << QStringLiteral("begin %1").arg(mode);
    };
    client.OnWork = [&](QObject *sender, int mode, int64_t) {
        // Runs of the same work event are collapsed into one entry, so the order checks below see
        // each phase once.
        if (seen.isEmpty() || seen.last() != QStringLiteral("work %1").arg(mode))
            seen << QStringLiteral("work %1").arg(mode);
    };
    client.OnWorkEnd = [&](QObject *, int mode) { seen << QStringLiteral("end %1").arg(mode); };
    QImage photo(64, 64, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_EQ(client.UploadPhoto(photo, "pw"), "done");
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), "begin 1");
    EXPECT_TRUE(seen.contains("work 1"));
    EXPECT_EQ(seen.indexOf("end 1"), seen.lastIndexOf("end 1"));
    EXPECT_LT(seen.indexOf("work 1"), seen.indexOf("end 1"));
    // The last event must be "end 0" and the first "begin 1". The single "end 1" must come after
    // "work 1".
    EXPECT_EQ(seen.last(), "end 0");
    // The announced maximum equals the number of body bytes the server received.
    EXPECT_EQ(announced, server.requests().back().body.size());
}

TEST_F(HttpUpload, ErrorsComeBackAsTheResultText)
{
    QImage photo(20, 10, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // No upload page: the server's 404, with what the server said.
    EXPECT_EQ(client.UploadPhoto(photo, "pw"), "HTTP/1.1 404 Not Found: no such page");
    // A picture without pixels sends nothing.
    EXPECT_EQ(client.UploadPhoto(QImage(), "pw"), "");
    // Only the 404 attempt reached the server. The empty picture sent no request.
    EXPECT_EQ(server.requests().size(), 1u);
    // A stalled web server ends the upload too.
    client.Timings.HttpStallMs = 200;
    server.stall("/qor/uploadphoto.php");
    EXPECT_EQ(client.UploadPhoto(photo, "pw"), "Read timed out");
}

TEST_F(HttpUpload, AFullDiskKeepsTheOldPhotoFileAndSendsNothing)
{
    const QString path = dir.path() + "/newphoto.jpg";
    writeAll(path, "the old photo");
    QImage photo(400, 400, QImage::Format_RGB32);
    // Noisy pixels keep the JPEG from compressing to almost nothing, so saving it runs into the
    // size limit.
    uint32_t seed = 5;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
    QString result;
    {
        // The limit applies only inside these braces, so the checks after them run without it.
        qor::testkit::FileSizeLimit full(4096);
        result = client.UploadPhoto(photo, "pw");
    }
    // The result names the file that could not be written. The old file is left intact, and no
    // upload is attempted.
    EXPECT_TRUE(result.startsWith("Cannot write " + path + ": ")) << result.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("the old photo"));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpUpload, ARefusalCarriesTheServersWords)
{
    QImage photo(20, 10, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // Blanks and line ends around the server's text are trimmed, and the text is appended after ":
    // ".
    server.answer("/qor/uploadphoto.php", "  wrong user name or password\r\n", 403, "text/plain");
    const QString result = client.UploadPhoto(photo, "pw");
    EXPECT_TRUE(result.startsWith("HTTP/1.1 403")) << result.toStdString();
    EXPECT_TRUE(result.endsWith(": wrong user name or password")) << result.toStdString();
    // A refusal with nothing to say is its status line.
    server.answer("/qor/uploadphoto.php", "", 403, "text/plain");
    // With an empty body, the result is the status line alone, with no ": " after it.
    EXPECT_FALSE(client.UploadPhoto(photo, "pw").contains(':'));
}

} // namespace
