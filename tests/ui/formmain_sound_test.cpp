// The window's sounds through the real sound manager over a silent output
// and the game's committed "sfx.dat": the greeting, the clock of the last
// five seconds of caption entry, the winner's announcements and the farewell.
#include "formmain_fixture.h"

#include "media/AudioNullOutput.h"
#include "media/Sounds.h"
#include "support/sound_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTextEdit>

using namespace qor;
using namespace qor::test;

class FormMainSound : public FormMainFixture
{
  protected:
    FormMainSound()
    {
        auto output = std::make_unique<NullAudioOutput>();
        out = output.get();
        sounds = std::make_unique<TSounds>(std::make_shared<AudioLibrary>(std::move(output)));
    }

    ~FormMainSound() override
    {
        if (sounds)
            sounds->StopAll(); // the silent output never plays a sound to its end
        form.reset();
    }

    void SetUp() override
    {
        createWindow();
        form->show();
        form->tmIface->stop();
        form->tmTimeLeft->stop();
        sentCommands();
    }

    // The window over the engine, not shown yet.
    void createWindow()
    {
        ASSERT_TRUE(QFile::copy(testkit::soundAssetPath("sfx.dat"), dir.path() + "/sfx.dat"));
        client.Port = peer.port();
        client.Connect(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(peer.accept());
        client.StartReader();
        client.LoggedOn = true;
        form = std::make_unique<TFormMain>(&client, profile.get(), sounds.get());
        form->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        form->RestartWizard = [this] { ++wizardRestarts; };
    }

    NullAudioOutput *out = nullptr;
    std::unique_ptr<TSounds> sounds;
};

TEST_F(FormMainSound, TheGreetingPlaysAtTheStart)
{
    EXPECT_TRUE(waitUntil([&] { return sounds->IsPlaying("intro_voice.mp3"); }));
}

// The audio output opens after the window's first paint, so the window
// shows without waiting for it.
class FormMainSoundBeforePaint : public FormMainSound
{
  protected:
    void SetUp() override
    {
        createWindow();
        form->tmIface->stop();
        form->tmTimeLeft->stop();
    }
};

TEST_F(FormMainSoundBeforePaint, TheOutputOpensAfterTheFirstPaint)
{
    QCoreApplication::processEvents();
    EXPECT_FALSE(sounds->IsInitialised());
    EXPECT_EQ(sounds->SoundCount(), 0);

    form->show();
    ASSERT_TRUE(waitUntil([&] { return sounds->IsPlaying("intro_voice.mp3"); }));
    EXPECT_TRUE(sounds->IsInitialised());
}

TEST_F(FormMainSoundBeforePaint, AnEffectAskedForFirstStillPlays)
{
    sentCommands();
    enterGarden();
    ASSERT_FALSE(sounds->IsInitialised());
    TGameRecord last = gameRecord(gsPicture, 3, 9, 6500);
    last.FinalRoundText.Set("The final round!");
    serve(gameState(5, last)); // its banner asks for an effect before anything was painted
    EXPECT_TRUE(sounds->IsPlaying("final_round.mp3"));
    EXPECT_TRUE(sounds->IsInitialised());
}

TEST_F(FormMainSound, TheClockTicksThroughTheLastFiveSecondsOfCaptionEntryOnly)
{
    enterGarden();
    serve(gameState(5, gameRecord(gsPicture, 3, 9, 6500)));
    form->tmTimeLeftTimer(); // 5.5 s left
    EXPECT_FALSE(sounds->IsPlaying("clock3.mp3"));
    form->tmTimeLeftTimer(); // 4.5 s left
    EXPECT_TRUE(sounds->IsPlaying("clock3.mp3"));

    // Sending the caption stops it.
    form->eCaption->setPlainText("A caption");
    form->aSendCaption->trigger();
    form->tmTimeLeftTimer();
    EXPECT_FALSE(sounds->IsPlaying("clock3.mp3"));
}

TEST_F(FormMainSound, TheWinnerIsAnnouncedInTurn)
{
    enterGarden();
    sounds->StopAll();
    TWinnerRecord w{};
    w.WinnerName.Set("kim");
    w.GameOver = 1;
    w.RankUp = 1;
    w.WinnerVoted = 0;
    w.GameWinnerName.Set("kim");
    serve({gameState(5, gameRecord(gsEnding, 3, 9, 8000)),
           serverFrame(ServerCode::Winner, MakeWinnerRecord(w, "x"), 5)});
    // "LookWhoMovesUpTheRanks.mp3" plays, the closing "boo2.mp3" waits for it.
    EXPECT_EQ(sounds->QueueLength(), 2);
    EXPECT_TRUE(sounds->IsPlaying("LookWhoMovesUpTheRanks.mp3"));
    EXPECT_FALSE(sounds->IsPlaying("boo2.mp3"));
    EXPECT_FALSE(sounds->IsPlaying("gasp.mp3"));
}

TEST_F(FormMainSound, QuittingSaysGoodbyeGoingBackDoesNot)
{
    sounds->StopAll();
    form->aExit->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(sounds->IsPlaying("bling1.mp3"));
    EXPECT_EQ(wizardRestarts, 0);
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(FormMainFixture, ADamagedMusicPackIsReportedOnceARun)
{
    QDir().mkpath(dir.path() + "/music");
    qor::testing::writeAll(dir.path() + "/music/bad.dat", QByteArray(64, '\x01'));
    TSounds sounds(std::make_shared<AudioLibrary>(std::make_unique<NullAudioOutput>()));
    // Two logons in one run: a main window each.
    for (int logon = 0; logon < 2; ++logon) {
        auto window = std::make_unique<TFormMain>(&client, profile.get(), &sounds);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        pumpEvents(20);
        window->tmIface->stop();
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("bad.dat")) << errors[0].toStdString();
    EXPECT_EQ(client.ErrorLog().filter("bad.dat").size(), 1);
}
