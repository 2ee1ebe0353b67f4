// The profile submission over the game connection and the web side over
// real HTTP: hosts list, pictures, download page, photo upload and photos.
#include "server_fixture.h"
#include "support/file_size_limit.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace qor;
using namespace qor::testkit;

namespace
{

// status stays 0 when the reply carries no HTTP status, for example when the connection failed.
struct HttpResult {
    int status = 0;
    QByteArray body;
};

// Waits up to 10 seconds, takes the status and the whole body, then schedules the reply for
// deletion.
HttpResult finish(QNetworkReply *reply)
{
    spinUntil([reply] { return reply->isFinished(); }, 10000);
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    reply->deleteLater();
    return r;
}

HttpResult get(QNetworkAccessManager &net, const QString &url)
{
    return finish(net.get(QNetworkRequest(QUrl(url))));
}

// The photo part is always labelled image/jpeg with a .jpg file name. Tests also send PNG data and
// plain text under this label, so any acceptance or rejection comes from the bytes themselves.
HttpResult upload(QNetworkAccessManager &net, const QString &base, const QString &user,
                  const QString &password, const QByteArray &photo)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto field = [multi](const QString &name, const QByteArray &value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value);
        multi->append(part);
    };
    field(QStringLiteral("username"), user.toUtf8());
    field(QStringLiteral("password"), password.toUtf8());
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"photo\"; filename=\"newphoto.jpg\""));
    file.setBody(photo);
    multi->append(file);
    QNetworkReply *reply =
        net.post(QNetworkRequest(QUrl(base + QStringLiteral("/qor/uploadphoto.php"))), multi);
    multi->setParent(reply);
    return finish(reply);
}

// A single-colour image compresses to a few kilobytes; the tests assert it stays under their 8192
// and 2048 byte limits.
QByteArray jpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A photo that JPEG cannot squeeze: tens of kilobytes however it is saved.
QByteArray noisyJpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Zero-initialises the record and sends its raw bytes, so the payload is exactly the in-memory
// layout of TProfileRecord. An empty newPassword sends an empty field.
QByteArray profile(int32_t id, const QString &name, const QString &password, const QString &newPassword,
                   const QString &fullName)
{
    TProfileRecord r{};
    r.Id = id;
    r.Name.Set(name);
    r.FullName.Set(fullName);
    r.ContactInfo.Set(QStringLiteral("paula@example.org"));
    r.About.Set(QStringLiteral("line one\r\nline two"));
    r.Password.Set(password);
    r.NewPassword.Set(newPassword);
    r.TimeZoneBias = -60;
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
}

} // namespace

TEST(ServerWeb, HostsListPicturesAndDownloadPage)
{
    ServerFixture fx;
    QNetworkAccessManager net;
    const QString base = fx.web->base();
    const HttpResult hosts = get(net, base + QStringLiteral("/qor/hostsa.txt"));
    EXPECT_EQ(hosts.status, 200);
    EXPECT_EQ(hosts.body, QStringLiteral("127.0.0.1:%1\r\nclient_ver=1.2\r\nserver_ver=1.0\r\n")
                              .arg(fx.server->port())
                              .toUtf8());

    const HttpResult picture = get(net, base + QStringLiteral("/qor/pictures/test%20picture.jpg"));
    EXPECT_EQ(picture.status, 200);
    EXPECT_FALSE(QImage::fromData(picture.body, "JPEG").isNull());
    // An encoded "../" in the pictures or photos path, a missing file and a dot-file are all
    // answered 404.
    for (const char *bad : {"/qor/pictures/..%2Faccounts.db", "/qor/pictures/missing.jpg",
                            "/qor/pictures/.hidden.jpg", "/qor/photos/..%2F..%2Faccounts.db"})
        EXPECT_EQ(get(net, base + QLatin1String(bad)).status, 404) << bad;

    const HttpResult page = get(net, base + QStringLiteral("/download.php"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("QOR - Snapquill"));
}

TEST(ServerProfile, ChangeWithNewPasswordThenPhotoUpload)
{
    ServerFixture fx;
    ServerTestClient &paula = fx.member(QStringLiteral("paula"), QStringLiteral("oldpw"));
    OutFields f;
    f.paramB = paula.userId();

    paula.send(
        ClientCode::SubmitUserInfo, f,
        profile(paula.userId(), QStringLiteral("paula"), QStringLiteral("nope"), {}, QStringLiteral("X")));
    // The password in the record is checked first; a wrong one leaves the stored profile
    // untouched.
    EXPECT_EQ(paula.waitError(), QStringLiteral("Wrong password; the profile was not changed"));
    // A record whose id is not the sender's is refused even when the password is correct.
    paula.send(ClientCode::SubmitUserInfo, f,
               profile(paula.userId() + 1, QStringLiteral("other"), QStringLiteral("oldpw"), {},
                       QStringLiteral("X")));
    EXPECT_EQ(paula.waitError(), QStringLiteral("You can only change your own profile"));

    paula.send(ClientCode::SubmitUserInfo, f,
               profile(paula.userId(), QStringLiteral("paula"), QStringLiteral("oldpw"),
                       QStringLiteral("newpw"), QStringLiteral("Paula Pix")));
    auto own = paula.waitFor(ServerCode::OwnUserInfo);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->payload.size(), 282);
    EXPECT_EQ(own->as<TUserInfoBrief>().FullName.Get(), QStringLiteral("Paula Pix"));
    // The stored account keeps the CRLF in About and the negative time zone bias exactly as they
    // were sent.
    const Account stored = *fx.accounts.findByName(QStringLiteral("paula"));
    EXPECT_EQ(stored.about, QStringLiteral("line one\r\nline two"));
    EXPECT_EQ(stored.timeZoneBias, -60);

    ServerTestClient &oldPassword = fx.connect();
    EXPECT_FALSE(oldPassword.logon(QStringLiteral("paula"), QStringLiteral("oldpw"), 1));
    EXPECT_EQ(oldPassword.lastError, QStringLiteral("Wrong password"));

    // The client uploads with the new password right after OwnUserInfo.
    QNetworkAccessManager net;
    // After the change the old password fails on the web side too. Bytes that are not an image
    // give 415; only the new password with a real JPEG gives 200 and "OK".
    EXPECT_EQ(
        upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("oldpw"), jpeg(200, 150)).status,
        403);
    EXPECT_EQ(upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("newpw"),
                     QByteArray("not a picture"))
                  .status,
              415);
    const HttpResult done =
        upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("newpw"), jpeg(200, 150));
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, QByteArray("OK"));

    ServerTestClient &viewer = fx.user(QStringLiteral("viewer"));
    viewer.sendName(ClientCode::Whois, QStringLiteral("paula"));
    auto who = viewer.waitFor(ServerCode::WhoisReply);
    ASSERT_TRUE(who);
    const QString photo = who->as<TUserInfoRecord>().Photo.Get();
    // Whois reports the photo as base/qor/photos/<id>.jpg. The fetched image keeps its 200x150
    // size.
    EXPECT_EQ(photo, fx.web->base() + QStringLiteral("/qor/photos/%1.jpg").arg(paula.userId()));
    const HttpResult fetched = get(net, photo);
    EXPECT_EQ(fetched.status, 200);
    const QImage image = QImage::fromData(fetched.body, "JPEG");
    EXPECT_EQ(image.size(), QSize(200, 150));

    ServerTestClient &newPassword = fx.connect();
    EXPECT_TRUE(newPassword.logon(QStringLiteral("paula"), QStringLiteral("newpw"), 1));
}

TEST(ServerWeb, APhotoThatCannotBeStoredIs507AndTheOldPhotoStays)
{
    ServerFixture fx;
    fx.member(QStringLiteral("paula"), QStringLiteral("pw"));
    const int32_t id = fx.accounts.findByName(QStringLiteral("paula"))->id;
    QNetworkAccessManager net;
    ASSERT_EQ(upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("pw"), jpeg(200, 150)).status,
              200);
    const QDir photos(fx.options.photosFolder);
    QFile stored(photos.filePath(QStringLiteral("%1.jpg").arg(id)));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    // The first photo is under 8192 bytes, while the noisy one is over 16384, so only the second
    // one runs into the limit.
    ASSERT_LT(before.size(), 8192);

    const QByteArray big = noisyJpeg(200, 200);
    ASSERT_GT(big.size(), 16384);
    HttpResult full;
    {
        // The file size limit applies only inside this block, so the following reads and checks
        // are not affected by it.
        FileSizeLimit limit(8192);
        full = upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("pw"), big);
    }
    EXPECT_EQ(full.status, 507);
    EXPECT_EQ(full.body, QByteArray("the photo could not be stored"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The failed store leaves the old file byte for byte, and no partial or temporary file stays
    // behind in the photos folder.
    EXPECT_EQ(stored.readAll(), before);
    EXPECT_EQ(photos.entryList(QDir::Files), QStringList{QStringLiteral("%1.jpg").arg(id)});
}

// The photo file fits, the database cannot take its address (a full disk):
// the upload says so instead of OK, and the account keeps no address.
TEST(ServerWeb, APhotoWhoseAddressCannotBeStoredIsNoSuccess)
{
    ServerFixture fx;
    ServerTestClient &paula = fx.member(QStringLiteral("paula"), QStringLiteral("pw"));
    QNetworkAccessManager net;
    const QByteArray small = jpeg(40, 30);
    ASSERT_LT(small.size(), 2048);
    HttpResult result;
    {
        // At 2048 bytes the photo itself can be written but the database write cannot, so the
        // failure is in storing the photo's address.
        FileSizeLimit limit(2048); // the photo fits; no log page of the database does
        result = upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("pw"), small);
    }
    EXPECT_EQ(result.status, 507);
    EXPECT_EQ(result.body, QByteArray("the photo could not be stored"));
    // Neither the stored account nor the live session's Whois reply keeps a photo address after
    // the failure.
    EXPECT_EQ(fx.accounts.findByName(QStringLiteral("paula"))->photo, QString());
    paula.sendName(ClientCode::Whois, QStringLiteral("paula"));
    auto who = paula.waitFor(ServerCode::WhoisReply);
    ASSERT_TRUE(who);
    EXPECT_EQ(who->as<TUserInfoRecord>().Photo.Get(), QString()) << "nor does the session";
}

TEST(ServerWeb, APhotoIsMeasuredBeforeItIsDecoded)
{
    ServerFixture fx;
    fx.member(QStringLiteral("paula"), QStringLiteral("pw"));
    QNetworkAccessManager net;
    struct Case {
        QSize size;
        int status;
    };
    // 3000x10 is only 30000 pixels, yet it is refused like 5000x5000. So is 10x2049, while 2048x16
    // passes, which shows each side is limited on its own, with 2048 accepted and 2049 refused.
    for (const Case &c : {Case{{5000, 5000}, 415}, Case{{3000, 10}, 415}, Case{{10, 2049}, 415},
                          Case{{2048, 16}, 200}}) {
        // Few bytes on the wire, many pixels once decoded.
        QImage blank(c.size, QImage::Format_Mono);
        blank.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        blank.save(&buffer, "PNG");
        // Keeps each file small on the wire, so a 415 can only come from the pixel count and not
        // from the byte size.
        ASSERT_LT(png.size(), 200000);
        const HttpResult r = upload(net, fx.web->base(), QStringLiteral("paula"), QStringLiteral("pw"), png);
        EXPECT_EQ(r.status, c.status) << c.size.width() << "x" << c.size.height();
        if (c.status == 415)
            EXPECT_EQ(r.body, QByteArray("the photo has too many pixels"));
    }
}

TEST(ServerProfile, GuestsCannotChangeAProfile)
{
    ServerFixture fx;
    ServerTestClient &g = fx.user(QStringLiteral("gus"));
    OutFields f;
    f.paramB = g.userId();
    // A guest is refused even when the record carries the guest's own id and name.
    g.send(ClientCode::SubmitUserInfo, f,
           profile(g.userId(), QStringLiteral("gus"), {}, {}, QStringLiteral("Gus")));
    EXPECT_EQ(g.waitError(), QStringLiteral("Guests cannot change a profile"));
}
