// The user info dialog's photo: the download of the shown user's photo and
// the upload of a new one after the profile submission, against a local
// web server and the scripted game server.
#include "ui/FormUserInfo.h"

#include "support/dialogs_engine.h"
#include "support/engine_event_log.h" // readable QString in failures
#include "support/http_test_server.h"
#include "support/profile_fakes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qor;
using qor::test::DialogsEngine;

namespace
{

// Encodes a solid-colour image of the given size as PNG bytes in memory, so that each test can
// serve a picture over HTTP or write one to disk without any fixture files.
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shared setup for the photo tests: a temporary store folder, a profile that lives in it, the
// dialogs engine and a local web server whose host and port the client uses as its web host.
class UserInfoPhoto : public ::testing::Test
{
  protected:
    // Members are built in declaration order, so dir exists before its path is read here, and
    // profile exists before the client is pointed at it.
    UserInfoPhoto()
    {
        profile = qor::testing::makeTestProfile(dir.path());
        // The trailing slash is added because the store folder is used as a prefix, not as a
        // directory argument.
        profile->StoreFolder = dir.path() + "/";
        engine.client.Profile = profile.get();
        // Points photo downloads and uploads at the local server, so no request leaves the
        // machine.
        engine.client.WebHost = web.hostPort();
    }

    // Builds a registered user with Id 42 and the given photo address, which may be an empty
    // string when no photo is to be downloaded.
    TUserInfoRecord record(const QString &photo)
    {
        TUserInfoRecord r{};
        r.Id = 42;
        r.AccountType = atRegistered;
        r.Name.Set("ann");
        r.Photo.Set(photo);
        return r;
    }

    // Creates the dialog on the fixture's engine and profile, opens the record without rank icons
    // and shows it, because the visibility checks only hold for a shown widget.
    std::unique_ptr<TFormUserInfo> makeDialog(const TUserInfoRecord &r, bool editable)
    {
        auto d = std::make_unique<TFormUserInfo>(nullptr, &engine.client, profile.get());
        // A zero delay lets the dialog close at once after a successful submission, so waits on
        // its visibility end quickly.
        d->CloseDelayMs = 0;
        // Any warning the dialog raises fails the test, since no photo test expects one.
        d->ShowWarning = [](const QString &t) { ADD_FAILURE() << t.toStdString(); };
        d->Open(r, nullptr, editable);
        d->show();
        return d;
    }

    // Submits the profile with a new photo from a file and lets the game
    // server take it: the upload follows.
    void submitNewPhoto(TFormUserInfo &d, DialogsEngine &session)
    {
        // A failed ASSERT in this helper only returns from the helper, not from the calling test.
        d.AskPassword = [] { return std::optional<QString>("pw"); };
        const QString file = dir.path() + "/new.png";
        qor::testing::writeAll(file, pngOf({40, 30}, Qt::green));
        // Loads the green 40×30 PNG as the new photo, which marks the photo as changed before the
        // submission.
        ASSERT_TRUE(d.LoadPhotoFile(file));
        d.aSubmit->trigger();
        // Only the profile command goes out at this point; the upload must wait for the server's
        // reply.
        ASSERT_EQ(session.sentCommands().size(), 1u);
        TUserInfoBrief brief{};
        brief.Id = 42;
        // The reply carries the raw bytes of the brief struct, and its Id of 42 matches the
        // record's Id.
        ASSERT_TRUE(session.peer.send(test::serverFrame(
            ServerCode::OwnUserInfo, QByteArray(reinterpret_cast<const char *>(&brief), sizeof brief))));
    }

    // Declared first so it outlives every other member, including the profile that stores files in
    // it.
    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile;
    // Destroyed before profile because it is declared after it, so the client never holds a
    // dangling profile pointer during teardown.
    DialogsEngine engine;
    test::HttpTestServer web;
};

TEST_F(UserInfoPhoto, TheUsersPhotoIsShownOnceDownloaded)
{
    web.answer("/photos/ann.png", pngOf({100, 50}, Qt::red), 200, "image/png");
    auto d = makeDialog(record(web.url("/photos/ann.png")), false);
    EXPECT_TRUE(d->lUserPhoto->isVisible());
    // The download is asynchronous, so the test waits for the picture to appear instead of
    // checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return d->imPicture->isVisible(); }));
    EXPECT_FALSE(d->lUserPhoto->isVisible());
    // The expected size matches scaling to a width of 200 with the ratio kept: 100×50 becomes
    // 200×100.
    EXPECT_EQ(d->imPicture->pixmap().size(), QSize(200, 100));
    // Photo() holds the downloaded image itself, and the red pixel shows it is the served picture.
    EXPECT_EQ(d->Photo().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(engine.client.DownloadCount(), 0); // released after use
}

TEST_F(UserInfoPhoto, AMissingOrBrokenPhotoLeavesPhotoUnavailable)
{
    web.answer("/photos/broken.png", "this is no picture", 200, "image/png");
    // The first address has no registered answer, and the second answers 200 with bytes that are
    // no image, so both the transfer path and the decode path are covered.
    for (const QString &address : {web.url("/photos/none.png"), web.url("/photos/broken.png")}) {
        SCOPED_TRACE(address.toStdString());
        auto d = makeDialog(record(address), false);
        ASSERT_TRUE(test::waitUntil([&] {
            // The URL is cut down to its path from "/photos" on so the hit count can be matched,
            // and the wait ends only when the request has been served and no download is still
            // outstanding.
            return engine.client.DownloadCount() == 0 &&
                   web.hits(address.mid(address.indexOf("/photos")).toUtf8()) > 0;
        }));
        // The placeholder label stays, and the picture stays hidden, when nothing could be
        // decoded.
        EXPECT_TRUE(d->lUserPhoto->isVisible());
        EXPECT_FALSE(d->imPicture->isVisible());
    }
}

TEST_F(UserInfoPhoto, ANewPhotoIsUploadedAfterTheServerTookTheProfile)
{
    // The endpoint answers with the body "OK", which the later refusal cases show is what counts
    // as an accepted upload.
    web.answer("/qor/uploadphoto.php", "OK", 200, "text/plain");
    ASSERT_TRUE(engine.logOn());
    engine.client.UserInfo.Info.Name = "ann";
    // An empty photo address means no download is started for this record.
    auto d = makeDialog(record(QString()), true);
    d->AskPassword = [] { return std::optional<QString>("old-pass"); };
    const QString file = dir.path() + "/new.png";
    qor::testing::writeAll(file, pngOf({400, 300}, Qt::darkCyan));
    // ChoosePhotoFile stands in for the file picker, so aChangePhoto loads the 400×300 PNG
    // directly.
    d->ChoosePhotoFile = [&] { return file; };
    d->aChangePhoto->trigger();
    ASSERT_TRUE(d->PhotoChanged());
    // Ticking the box and filling both fields with the same text makes the submission carry a new
    // password.
    d->cbNewPassword->setChecked(true);
    d->eNewPassword->setText("new-pass");
    d->eNewPassword2->setText("new-pass");
    d->aSubmit->trigger();
    ASSERT_EQ(engine.sentCommands().size(), 1u);
    EXPECT_EQ(web.hits("/qor/uploadphoto.php"), 0); // not before the server's answer

    TUserInfoBrief brief{};
    brief.Id = 42;
    brief.Name.Set("ann");
    ASSERT_TRUE(engine.peer.send(test::serverFrame(
        ServerCode::OwnUserInfo, QByteArray(reinterpret_cast<const char *>(&brief), sizeof brief))));
    // The dialog closes only after the upload has finished, so the wait covers both the server
    // reply and the HTTP transfer.
    ASSERT_TRUE(test::waitUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->lSubmitInfo->text(), "profile is submitted, photo is uploaded");
    // The submit progress bar ends at its maximum once both steps are done.
    EXPECT_EQ(d->pbSubmit->value(), d->pbSubmit->maximum());
    // A successful upload clears the changed flag, so a later submission would not upload the
    // photo again.
    EXPECT_FALSE(d->PhotoChanged());

    ASSERT_EQ(web.hits("/qor/uploadphoto.php"), 1);
    const auto requests = web.requests();
    // Only the last request recorded by the server is inspected, and it is the single upload
    // counted above.
    const QByteArray body = requests.back().body;
    // The new password authorises the upload: the server has it by now.
    EXPECT_TRUE(body.contains("new-pass"));
    EXPECT_FALSE(body.contains("old-pass"));
    // The body is expected to name image/jpeg even though the chosen file is a PNG.
    EXPECT_TRUE(body.contains("image/jpeg"));
}

TEST_F(UserInfoPhoto, AFailedUploadKeepsTheDialogOpen)
{
    // Nothing listens where the photo would go.
    engine.client.WebHost = "127.0.0.1:1";
    ASSERT_TRUE(engine.logOn());
    auto d = makeDialog(record(QString()), true);
    submitNewPhoto(*d, engine);
    // Waits until the status leaves its in-progress text, then pumps more events so that any later
    // update from the failed transfer also lands before the text is checked.
    ASSERT_TRUE(test::waitUntil([&] { return d->lSubmitInfo->text() != "submit profile..."; }));
    test::pumpEvents(50);
    // The transfer's own error stands where the server's answer would.
    EXPECT_TRUE(d->lSubmitInfo->text().startsWith("profile is submitted, photo is not uploaded: "))
        << d->lSubmitInfo->text().toStdString();
    EXPECT_TRUE(d->isVisible());
}

} // namespace

namespace
{

// Each case uses its own web server and engine, so hit counts start at zero and no earlier dialog
// or connection can affect the next case; only the profile is shared.
TEST_F(UserInfoPhoto, AnUploadTheServerRefusesKeepsTheDialogOpenWithTheServersText)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // The 200 case shows that a success status with any body other than "OK" still counts as a
    // refusal.
    for (const Case &c : {Case{403, "wrong user name or password"}, Case{200, "the photo store is full"},
                          Case{500, "the photo could not be stored"}}) {
        SCOPED_TRACE(c.status);
        test::HttpTestServer server;
        server.answer("/qor/uploadphoto.php", c.body, c.status, "text/plain");
        DialogsEngine session;
        session.client.Profile = profile.get();
        session.client.WebHost = server.hostPort();
        ASSERT_TRUE(session.logOn());
        session.client.UserInfo.Info.Name = "ann";
        // The dialog is built by hand because the fixture's makeDialog is tied to the fixture's
        // engine, not this case's session.
        auto d = std::make_unique<TFormUserInfo>(nullptr, &session.client, profile.get());
        d->CloseDelayMs = 0;
        d->Open(record(QString()), nullptr, true);
        d->show();
        submitNewPhoto(*d, session);
        // The wait ends either when the dialog closes, which the next checks then reject, or when
        // the server's text appears in the status line.
        ASSERT_TRUE(test::waitUntil([&] {
            return !d->isVisible() || d->lSubmitInfo->text().contains(QString::fromLatin1(c.body));
        }));
        test::pumpEvents(50);
        EXPECT_TRUE(d->isVisible());
        EXPECT_NE(d->result(), QDialog::Accepted);
        // Exactly one attempt is made; a refusal does not trigger a retry.
        EXPECT_EQ(server.hits("/qor/uploadphoto.php"), 1);
        EXPECT_TRUE(d->PhotoChanged()); // the user may try again
        // OK stays enabled so the user can submit again after a refusal.
        EXPECT_TRUE(d->btOK->isEnabled());
    }
}

} // namespace
