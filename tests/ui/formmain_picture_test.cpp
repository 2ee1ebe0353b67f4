// The round's picture, fetched by the engine from a real local web server:
// loading, the fade in and out, and a failed download with its retry.
#include "formmain_fixture.h"

#include "support/http_test_server.h"
#include "ui/widgets/ImagePanel.h"

#include <QBuffer>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

using namespace qor;
using namespace qor::test;

namespace
{

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x40, 0x90, 0xC0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class FormMainPicture : public FormMainFixture
{
  protected:
    void SetUp() override
    {
        openWindow();
        enterGarden();
        // The test runs the heartbeat itself. Each heartbeat restarts the
        // timer, whose 40 ms could run out while a wait pumps events and add
        // a fade step the test does not count: it gets a day instead.
        form->tmIface->stop();
        form->tmIface->setInterval(24 * 60 * 60 * 1000);
    }

    TGameRecord pictureState(const QString &url)
    {
        TGameRecord game = gameRecord(gsPicture, 3, 9, 30000);
        game.PictureUrl.Set(url);
        return game;
    }

    // Heartbeats until the download has been taken in (the picture shows, or
    // the text tells why not).
    bool pictureTaken()
    {
        return waitUntil([&] {
            form->tmIfaceTimer();
            return form->lPictureInfo->isHidden() || form->lPictureInfo->text() != "Loading...";
        });
    }

    HttpTestServer web;
};

TEST_F(FormMainPicture, LoadsAndFadesInThenOutWhenTheRoomGoesIdle)
{
    web.answer("/pics/round.png", png({320, 240}));
    serve(gameState(5, pictureState(web.url("/pics/round.png"))));
    EXPECT_EQ(form->lPictureInfo->text(), "Loading...");
    ASSERT_TRUE(pictureTaken());
    EXPECT_FALSE(form->lPictureInfo->isVisible());
    EXPECT_TRUE(form->imPicture->isVisible());
    EXPECT_EQ(form->FadeLeft(), 500 - 40); // the tick that took it in already faded one step
    // At most 13 steps of 40 ms, each a little brighter, then exactly 100.
    int last = form->PictureBrightness();
    for (int tick = 0; tick < 13; ++tick) {
        form->tmIfaceTimer();
        EXPECT_GE(form->PictureBrightness(), last);
        last = form->PictureBrightness();
    }
    EXPECT_EQ(form->PictureBrightness(), 100);
    EXPECT_EQ(form->FadeLeft(), 0);
    EXPECT_EQ(web.hits("/pics/round.png"), 1);

    serve(gameState(5, gameRecord(gsIdle, 3, 9, 0)));
    EXPECT_EQ(form->FadeLeft(), 500);
    for (int tick = 0; tick < 13; ++tick)
        form->tmIfaceTimer();
    EXPECT_EQ(form->PictureBrightness(), 0);
}

TEST_F(FormMainPicture, AFailedDownloadOffersARetry)
{
    web.fail("/pics/gone.png");
    serve(gameState(5, pictureState(web.url("/pics/gone.png"))));
    ASSERT_TRUE(pictureTaken());
    EXPECT_EQ(form->lPictureInfo->text(), "Didn't download image,\nclick here to retry image");
    EXPECT_TRUE(form->lPictureInfo->isVisible());
    EXPECT_EQ(web.hits("/pics/gone.png"), 2); // two attempts

    // A press on the text tries again.
    web.answer("/pics/gone.png", png({100, 100}));
    QTest::mousePress(form->lPictureInfo, Qt::LeftButton);
    EXPECT_EQ(form->lPictureInfo->text(), "Loading...");
    ASSERT_TRUE(pictureTaken());
    EXPECT_TRUE(form->imPicture->isVisible());

    // Something that is no picture is an internal error.
    web.answer("/pics/text.png", "not a picture");
    serve(gameState(5, pictureState(web.url("/pics/text.png"))));
    form->aLoadPicture->trigger();
    ASSERT_TRUE(pictureTaken());
    EXPECT_EQ(form->lPictureInfo->text(),
              "Didn't download image,\n(internal error)\nclick here to retry image");
}

TEST_F(FormMainPicture, TheTopAreaFollowsThePictureUnlessThePaperclipIsPressed)
{
    web.answer("/pics/tall.png", png({100, 1000}));
    web.answer("/pics/wide.png", png({400, 100}));
    // The paperclip starts released. The window's first heartbeat (which
    // applies the options) may already have run while SetUp waited for the
    // server, so the changed option is applied as the settings dialog does.
    profile->AutoHeightGameArea = true;
    form->ApplyProfileOptions();
    ASSERT_FALSE(form->btAutoheight->isChecked());
    form->resize(890, 634);
    QCoreApplication::processEvents();

    // A picture taller than the room leaves the chat at its smallest.
    serve(gameState(5, pictureState(web.url("/pics/tall.png"))));
    ASSERT_TRUE(pictureTaken());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pChat->height(), form->pChat->minimumHeight());

    // A wide one makes the top area low, down to its own smallest height.
    serve(gameState(5, pictureState(web.url("/pics/wide.png"))));
    form->aLoadPicture->trigger();
    ASSERT_TRUE(pictureTaken());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pcDesignTabs->height(), 180);

    // With the paperclip pressed the top area keeps its height.
    form->btAutoheight->setChecked(true);
    serve(gameState(5, pictureState(web.url("/pics/tall.png"))));
    form->aLoadPicture->trigger();
    ASSERT_TRUE(pictureTaken());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pcDesignTabs->height(), 180);
}
