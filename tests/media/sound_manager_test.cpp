// TSounds over real packages (written with PackageWriter into a temporary
// folder) and the null output, whose clock only moves when the test says.
#include "media/AudioNullOutput.h"
#include "media/PackageWriter.h"
#include "media/SoundError.h"
#include "media/Sounds.h"
#include "media/ZPackage.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace qor {
namespace {

using namespace std::chrono_literals;

// Effects of 300 ms and 500 ms, and music tracks of 300 ms.
const char *const kShort = "tone-660-300ms.mp3";
// The advances of 320 ms and 520 ms used below are these lengths plus 20 ms, so a sound is surely
// over when the test checks.
const char *const kLong = "tone-440-500ms.mp3";

// Each test gets a fresh temporary folder holding sfx.dat and music/pack1.dat, and a TSounds over
// a NullAudioOutput, so every timing below is set by out->advance or pull rather than by a real
// device.
class SoundsTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, because after std::move the local unique_ptr is
    // empty; the library then owns the output, so out stays valid as long as library lives.
    SoundsTest()
    {
        auto output = std::make_unique<NullAudioOutput>();
        out = output.get();
        library = std::make_shared<AudioLibrary>(std::move(output));
        sounds = std::make_unique<TSounds>(library);
    }

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any pack is written if the temporary folder
        // could not be made.
        ASSERT_TRUE(dir.isValid());
        // broken.mp3 gets a null fixture and so holds only junk bytes; the load-error and
        // failed-track tests rely on it.
        writePack("sfx.dat", {{"gasp.mp3", kShort},
                              {"clap3.mp3", kLong},
                              {"boo2.mp3", kShort},
                              {"bling1.mp3", kShort},
                              {"broken.mp3", nullptr}});
        writePack("music/pack1.dat", {{"t0.mp3", kShort}, {"t1.mp3", kShort}, {"t2.mp3", kShort}});
        sounds->InitSound(0, false);
        sounds->OpenPack(path("sfx.dat"), false);
        // The music scan also takes subfolders, as PacksAreFoundByFileNameAndLoadedOnce shows with
        // music/more/.
        sounds->LoadPacks(path("music/"), "*.dat", true);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Entries from the MP3 fixtures; a null fixture makes an entry that is no sound at all.
    void writePack(const QString &name, std::vector<std::pair<QString, const char *>> entries)
    {
        PackageWriter writer;
        for (const auto &[entry, fixture] : entries)
            writer.addEntry(entry, fixture ? testkit::readSoundFixture(fixture)
                                           : QByteArray("not a sound").repeated(40));
        // Creates the parent folder first, e.g. music/ for music/pack1.dat or music/more/ for
        // music/more/pack2.dat.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        writer.write(path(name));
    }

    // A pack file that is no package at all.
    void writeDamagedPack(const QString &name)
    {
        QFile bad(path(name));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // 64 bytes of one repeated value, which the pack loader rejects (see
        // DamagedPackIsSkippedAndTheOthersStillLoad).
        bad.write(QByteArray(64, '\x01'));
    }

    // Peak level of the next `ms` of mixed output.
    float peakOver(std::chrono::milliseconds ms)
    {
        // Converts time to a sample count at 22050 per second with integer division: 50 ms gives
        // 50 × 22050 / 1000 = 1102 samples.
        const std::vector<float> block = out->pull(size_t(ms.count()) * 22050 / 1000);
        // Starts at 0, so an empty or silent block reports a peak of 0.
        float peak = 0;
        for (float v : block)
            peak = std::max(peak, std::fabs(v));
        return peak;
    }

    // Members are destroyed in reverse order, so sounds and library go before the folder and its
    // pack files are removed.
    QTemporaryDir dir;
    // Not owned: library holds the output, and this pointer only lets tests drive its clock and
    // read its mix.
    NullAudioOutput *out;
    std::shared_ptr<AudioLibrary> library;
    std::unique_ptr<TSounds> sounds;
};

// A queued sound starts only when its predecessor has ended and Tick is called; the first one
// starts at once. Timeline: a runs 0–300 ms, b starts at the 320 ms tick and ends at 820 ms, c
// starts at the 840 ms tick.
TEST_F(SoundsTest, QueuedSoundsPlayOneAfterAnother)
{
    TSound *a = sounds->Queue("gasp.mp3", scEffect, false, -1);
    TSound *b = sounds->Queue("clap3.mp3", scEffect, false, -1);
    TSound *c = sounds->Queue("boo2.mp3", scEffect, false, -1);
    ASSERT_TRUE(a && b && c);
    // QueueLength counts the playing head as well as the waiting sounds: a, b and c.
    EXPECT_EQ(sounds->QueueLength(), 3);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());

    sounds->Tick();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());

    out->advance(320ms); // a has ended; b waits for the next tick
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    sounds->Tick();
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_FALSE(c->IsPlaying());
    // a has left the queue; b (playing) and c (waiting) remain.
    EXPECT_EQ(sounds->QueueLength(), 2);

    out->advance(300ms);
    sounds->Tick();
    EXPECT_TRUE(b->IsPlaying()) << "the 500 ms sound is still going";
    // 300 + 220 = 520 ms into b, past its 500 ms length.
    out->advance(220ms);
    sounds->Tick();
    EXPECT_TRUE(c->IsPlaying());

    out->advance(320ms);
    sounds->Tick();
    EXPECT_EQ(sounds->QueueLength(), 0);
    EXPECT_FALSE(c->IsPlaying());
    // Once every queued sound has ended, the mixer holds no voice.
    EXPECT_EQ(library->mixer().activeCount(), 0u);
}

// With no music playing, each Tick starts the next track, moving the index from -1 to 0 and
// wrapping after the last track, so the five starts give indices 0, 1, 2, 0, 1.
TEST_F(SoundsTest, PlaylistFromMinusOneStartsAtTrackZeroAndWraps)
{
    for (const char *t : {"t0.mp3", "t1.mp3", "t2.mp3"})
        sounds->AddTrack(t);
    ASSERT_EQ(sounds->PlaylistIndex(), -1);
    const QStringList expected = {"t0.mp3", "t1.mp3", "t2.mp3", "t0.mp3", "t1.mp3"};
    for (int i = 0; i < expected.size(); ++i) {
        sounds->Tick();
        ASSERT_NE(sounds->CurrentMusic(), nullptr) << i;
        EXPECT_EQ(sounds->CurrentMusic()->Name(), expected[i]);
        EXPECT_EQ(sounds->PlaylistIndex(), i % 3);
        EXPECT_TRUE(sounds->IsMusicPlaying());
        sounds->Tick(); // still playing: nothing moves
        EXPECT_EQ(sounds->PlaylistIndex(), i % 3);
        out->advance(320ms);
        EXPECT_FALSE(sounds->IsMusicPlaying());
    }
    // Finished tracks are freed as they end: only the last one is left cached.
    EXPECT_EQ(sounds->SoundCount(), 1);
}

// After the first track ends, the next Tick starts t1 at index 1; StopMusic then clears the
// current track without moving the index, and PlayMusic starts that same index again.
TEST_F(SoundsTest, AfterStopMusicNothingStartsUntilPlayMusicRestartsTheCurrentIndex)
{
    for (const char *t : {"t0.mp3", "t1.mp3", "t2.mp3"})
        sounds->AddTrack(t);
    sounds->Tick();
    out->advance(320ms);
    sounds->Tick();
    ASSERT_EQ(sounds->PlaylistIndex(), 1);

    sounds->StopMusic();
    EXPECT_EQ(sounds->CurrentMusic(), nullptr);
    EXPECT_FALSE(sounds->IsMusicPlaying());
    EXPECT_EQ(library->mixer().activeCount(), 0u);
    // Three ticks 200 ms apart cover 600 ms, twice a track's length, so a playlist that still
    // advanced would have started a track here.
    for (int i = 0; i < 3; ++i) {
        out->advance(200ms);
        sounds->Tick();
    }
    EXPECT_EQ(sounds->CurrentMusic(), nullptr);
    EXPECT_EQ(sounds->PlaylistIndex(), 1);

    sounds->PlayMusic();
    ASSERT_NE(sounds->CurrentMusic(), nullptr);
    EXPECT_EQ(sounds->CurrentMusic()->Name(), "t1.mp3");
    EXPECT_EQ(sounds->PlaylistIndex(), 1);
    EXPECT_TRUE(sounds->IsMusicPlaying());
}

// PlayMusic on an empty playlist does nothing; with one track and the index at -1, the index is
// out of range and is reset to 0.
TEST_F(SoundsTest, PlayMusicPutsAnIndexOutOfRangeBackToZero)
{
    sounds->PlayMusic(); // empty playlist: nothing, and no failure
    EXPECT_EQ(sounds->CurrentMusic(), nullptr);
    sounds->AddTrack("t2.mp3");
    sounds->PlayMusic();
    EXPECT_EQ(sounds->PlaylistIndex(), 0);
    EXPECT_EQ(sounds->CurrentMusic()->Name(), "t2.mp3");
    sounds->ClearPlaylist();
    // Clearing the playlist also resets the index to the "nothing played yet" value -1.
    EXPECT_EQ(sounds->PlaylistIndex(), -1);
}

// A scale multiplies a sound's own volume: at scale 0 the sound keeps playing but adds nothing to
// the mix, and setting the scale again makes it audible without a restart.
TEST_F(SoundsTest, MuteLeavesSoundsPlayingAtScaleZeroAndUnmuteRestoresThem)
{
    sounds->AddTrack("t0.mp3");
    TSound *effect = sounds->Play("clap3.mp3", scEffect, false, -1);
    sounds->PlayMusic();
    TSound *music = sounds->CurrentMusic();
    ASSERT_TRUE(effect && music);
    EXPECT_GT(peakOver(50ms), 0.2f);

    sounds->SetSoundScale(0);
    sounds->SetMusicScale(0);
    EXPECT_EQ(peakOver(50ms), 0.0f);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(effect->Scale(), 0.0f);
    EXPECT_EQ(effect->Volume(), 255) << "the sound's own volume is kept";

    // A sound started while muted starts silent too.
    TSound *late = sounds->Play("gasp.mp3", scEffect, false, -1);
    EXPECT_TRUE(late->IsPlaying());
    EXPECT_EQ(peakOver(50ms), 0.0f);

    sounds->SetSoundScale(1);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_GT(peakOver(50ms), 0.2f);
    sounds->SetSoundScale(0);
    // With the effect scale back at 0, only the music is heard; the 0.1–0.3 bounds bracket half of
    // the full-level peak above 0.2.
    sounds->SetMusicScale(0.5f);
    const float half = peakOver(50ms);
    EXPECT_GT(half, 0.1f);
    EXPECT_LT(half, 0.3f);
}

TEST_F(SoundsTest, ScaledVolumeRoundsHalfToEven)
{
    TSound *s = sounds->Play("gasp.mp3", scEffect, false, -1);
    ASSERT_NE(s, nullptr);
    const std::tuple<int, float, int> cases[] = {
        {255, 1.0f, 255}, {255, 0.0f, 0}, {5, 0.5f, 2}, {7, 0.5f, 4}, {255, 0.5f, 128}, {1, 0.5f, 0}};
    for (const auto &[volume, scale, expected] : cases) {
        s->SetScale(scale);
        EXPECT_EQ(s->ScaledVolume(volume), expected) << volume << " x " << scale;
    }
}

// Names are trimmed and compared without case, so " GASP.MP3 " finds the cached gasp.mp3, and
// playing it again returns that same object without adding a cache entry.
TEST_F(SoundsTest, FindIgnoresCaseAndSurroundingBlanks)
{
    EXPECT_EQ(sounds->Find("gasp.mp3"), nullptr) << "nothing is cached before first use";
    TSound *gasp = sounds->Play("gasp.mp3", scEffect, false, -1);
    ASSERT_NE(gasp, nullptr);
    EXPECT_EQ(sounds->Find(" GASP.MP3 "), gasp);
    EXPECT_TRUE(sounds->IsPlaying(" GASP.MP3 "));
    const int cached = sounds->SoundCount();
    EXPECT_EQ(sounds->Play(" GASP.MP3 ", scEffect, false, -1), gasp);
    EXPECT_EQ(sounds->SoundCount(), cached);
}

// Play on a sound that is still playing returns it unchanged and does not restart it, so it still
// ends 300 ms after the first start (200 + 120 = 320 ms); a Play after that starts it again.
TEST_F(SoundsTest, PlayingSoundIsNeverRestarted)
{
    TSound *gasp = sounds->Play("gasp.mp3", scEffect, false, -1);
    out->advance(200ms);
    EXPECT_EQ(sounds->Play("gasp.mp3", scEffect, false, -1), gasp);
    out->advance(120ms); // 320 ms after the first start: over
    EXPECT_FALSE(gasp->IsPlaying());
    EXPECT_EQ(sounds->Play("gasp.mp3", scEffect, false, -1), gasp);
    EXPECT_TRUE(gasp->IsPlaying());
}

// A name found in no pack gives null from Play, Queue and Stop, caches nothing, queues nothing and
// leaves the mix silent.
TEST_F(SoundsTest, UnknownNamePlaysNothing)
{
    EXPECT_EQ(sounds->Play("nowhere.mp3", scEffect, false, -1), nullptr);
    EXPECT_EQ(sounds->Queue("nowhere.mp3", scEffect, false, -1), nullptr);
    EXPECT_EQ(sounds->Stop("nowhere.mp3"), nullptr);
    EXPECT_FALSE(sounds->IsPlaying("nowhere.mp3"));
    EXPECT_EQ(sounds->QueueLength(), 0);
    EXPECT_EQ(sounds->SoundCount(), 0);
    EXPECT_EQ(library->mixer().activeCount(), 0u);
    EXPECT_EQ(peakOver(50ms), 0.0f);
}

// Stop matches the name without case and returns the sound it stopped; the other sound keeps
// playing until StopAll.
TEST_F(SoundsTest, StopEndsOneSoundAndStopAllEndsEvery)
{
    sounds->Play("gasp.mp3", scEffect, false, -1);
    sounds->Play("clap3.mp3", scEffect, false, -1);
    EXPECT_NE(sounds->Stop("GASP.mp3"), nullptr);
    EXPECT_FALSE(sounds->IsPlaying("gasp.mp3"));
    EXPECT_TRUE(sounds->IsPlaying("clap3.mp3"));
    sounds->StopAll();
    EXPECT_FALSE(sounds->IsPlaying("clap3.mp3"));
    EXPECT_EQ(library->mixer().activeCount(), 0u);
}

// After both end and a Tick runs, the finished music track is dropped from the cache while the
// effect stays, so the count goes from 2 to 1.
TEST_F(SoundsTest, EffectsStayCachedWhileFinishedMusicIsFreed)
{
    sounds->Play("gasp.mp3", scEffect, false, -1);
    sounds->Play("t0.mp3", scMusic, false, -1);
    EXPECT_EQ(sounds->SoundCount(), 2);
    out->advance(320ms);
    sounds->Tick();
    EXPECT_EQ(sounds->SoundCount(), 1);
    EXPECT_NE(sounds->Find("gasp.mp3"), nullptr);
    EXPECT_EQ(sounds->Find("t0.mp3"), nullptr);
}

// clap3 plays for 500 ms while t1 waits behind it; music that is still waiting in the queue is not
// finished, so it survives the cleanup and starts at the tick after 520 ms.
TEST_F(SoundsTest, QueuedMusicIsNotFreedWhileItWaits)
{
    TSound *first = sounds->Queue("clap3.mp3", scEffect, false, -1);
    TSound *waiting = sounds->Queue("t1.mp3", scMusic, false, -1);
    ASSERT_TRUE(first && waiting);
    sounds->Play("t2.mp3", scMusic, false, -1); // frees finished music, sparing t2
    EXPECT_EQ(sounds->Find("t1.mp3"), waiting);
    out->advance(520ms);
    sounds->Tick();
    EXPECT_TRUE(waiting->IsPlaying());
}

TEST_F(SoundsTest, DataThatIsNoSoundRaisesLoadError)
{
    try {
        sounds->Play("broken.mp3", scEffect, false, -1);
        FAIL() << "no error";
    } catch (const SoundError &e) {
        // what() is the detail text directly followed by the category text, with no separator
        // between them.
        EXPECT_STREQ(e.what(), "Unknown file formatLoad error");
    }
    EXPECT_EQ(sounds->Find("broken.mp3"), nullptr) << "a sound that failed to load is not cached";
}

// A module entry is played as a module; after 1500 ms it has stopped.
TEST_F(SoundsTest, ModuleEntriesPlayAsModules)
{
    PackageWriter writer;
    writer.addEntry("song.mod", testkit::makeTestModule(1));
    writer.write(path("songs.dat"));
    sounds->OpenPack(path("songs.dat"), true);
    TSound *song = sounds->Play("song.mod", scMusic, false, -1);
    ASSERT_NE(song, nullptr);
    EXPECT_TRUE(song->IsModule());
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_GT(peakOver(100ms), 0.05f);
    out->advance(1500ms);
    EXPECT_FALSE(song->IsPlaying());
}

// ReinitSound stops what is playing but keeps the cached TSound, so Play returns the same pointer
// and the sound is heard again.
TEST_F(SoundsTest, SoundsPlayAgainAfterReinit)
{
    TSound *bling = sounds->Play("bling1.mp3", scEffect, false, -1);
    sounds->ReinitSound(0);
    EXPECT_FALSE(bling->IsPlaying());
    EXPECT_EQ(sounds->Play("bling1.mp3", scEffect, false, -1), bling);
    EXPECT_TRUE(bling->IsPlaying());
    EXPECT_GT(peakOver(50ms), 0.2f);
}

TEST(SoundsInitTest, InitFailuresCarryTheirTexts)
{
    {
        // An AudioLibrary built with version 3.70 makes InitSound throw a version mismatch and
        // leaves TSounds uninitialised.
        TSounds old(std::make_shared<AudioLibrary>(std::make_unique<NullAudioOutput>(), 3.70f));
        try {
            old.InitSound(0, false);
            FAIL() << "no error";
        } catch (const SoundError &e) {
            EXPECT_STREQ(e.what(), "API version 3.75 is newer than DLL version 3.70Version mismatch");
        }
        EXPECT_FALSE(old.IsInitialised());
    }
    {
        auto library = std::make_shared<AudioLibrary>(std::make_unique<NullAudioOutput>());
        TSounds sounds(library);
        sounds.InitSound(0, false);
        EXPECT_TRUE(library->isInitialised());
        // A second plain InitSound is a no-op, but a forced one while still initialised throws;
        // CloseSound uninitialises the library.
        sounds.InitSound(0, false); // already done: nothing happens
        try {
            sounds.InitSound(0, true); // forced without closing first
            FAIL() << "no error";
        } catch (const SoundError &e) {
            EXPECT_STREQ(e.what(), "Cannot call this command after FSOUND_Init.  Call "
                                   "FSOUND_Close firstInitialization");
        }
        sounds.CloseSound();
        EXPECT_FALSE(library->isInitialised());
    }
}

// Packs are ordered by folder, the scanned folder's own files first and then each subfolder's,
// each group in name order; FindPack compares the file name exactly, and opening an already loaded
// path returns the existing pack rather than a second copy.
TEST_F(SoundsTest, PacksAreFoundByFileNameAndLoadedOnce)
{
    writePack("music/more/pack2.dat", {{"u0.mp3", kShort}});
    writePack("music/more/pack0.dat", {{"v0.mp3", kShort}});
    // A new TSounds over the same library counts only the packs it loads itself; the fixture's
    // scan ran before pack0 and pack2 were written.
    TSounds fresh(library);
    fresh.LoadPacks(path("music/"), "*.dat", true);
    ASSERT_EQ(fresh.PackCount(), 3);
    // The folder's own packs first, then each subfolder's, in name order.
    EXPECT_EQ(fresh.PackName(0), "pack1.dat");
    EXPECT_EQ(fresh.PackName(1), "pack0.dat");
    EXPECT_EQ(fresh.PackName(2), "pack2.dat");
    ASSERT_NE(fresh.FindPack("pack2.dat"), nullptr);
    EXPECT_EQ(fresh.FindPack("pack2.dat")->EntryName(0), "u0.mp3");
    EXPECT_EQ(fresh.FindPack("PACK2.dat"), nullptr) << "pack names compare exactly";
    EXPECT_EQ(fresh.OpenPack(path("music/pack1.dat"), true), fresh.FindPack("pack1.dat"));
}

// A pack that cannot be read is left out and recorded in PackErrors with its file name; opening it
// directly throws instead.
TEST_F(SoundsTest, DamagedPackIsSkippedAndTheOthersStillLoad)
{
    writeDamagedPack("music/bad.dat");
    TSounds fresh(library);
    fresh.LoadPacks(path("music/"), "*.dat", true);
    ASSERT_EQ(fresh.PackCount(), 1);
    EXPECT_EQ(fresh.PackName(0), "pack1.dat");
    ASSERT_EQ(fresh.PackErrors().size(), 1);
    EXPECT_TRUE(fresh.PackErrors()[0].contains("bad.dat"));
    EXPECT_THROW(fresh.OpenPack(path("music/bad.dat"), true), std::exception);
}

// PlayMusic throws for broken.mp3 but still moves the playlist on, so the next Tick plays t0;
// after that, a name that has failed gives null without a new error, until another pack is opened
// and it gets one more try that fails again.
TEST_F(SoundsTest, ATrackThatFailedToLoadIsTriedAgainOnlyOnceThePacksChange)
{
    sounds->AddTrack("broken.mp3");
    sounds->AddTrack("t0.mp3");
    EXPECT_THROW(sounds->PlayMusic(), SoundError);
    // The playlist moves on; the failed track is skipped without a new error.
    EXPECT_NO_THROW(sounds->Tick());
    EXPECT_TRUE(sounds->IsPlaying("t0.mp3"));
    out->advance(320ms);
    // Within these ticks the playlist wraps back to broken.mp3, whose earlier failure keeps it
    // from throwing again.
    for (int i = 0; i < 4; ++i)
        EXPECT_NO_THROW(sounds->Tick());
    EXPECT_EQ(sounds->Play("broken.mp3", scEffect, false, -1), nullptr);

    // Another pack: the name gets one new chance.
    writePack("more.dat", {{"other.mp3", kShort}});
    sounds->OpenPack(path("more.dat"), true);
    EXPECT_THROW(sounds->Play("broken.mp3", scEffect, false, -1), SoundError);
    EXPECT_EQ(sounds->Play("broken.mp3", scEffect, false, -1), nullptr);
}

// A second scan of the same folder adds no pack twice and records the damaged pack's error once.
TEST_F(SoundsTest, ScanningTheMusicFolderAgainAddsNoPackAndNoErrorTwice)
{
    writeDamagedPack("music/bad.dat");
    TSounds fresh(library);
    fresh.LoadPacks(path("music/"), "*.dat", true);
    fresh.LoadPacks(path("music/"), "*.dat", true);
    EXPECT_EQ(fresh.PackCount(), 1);
    EXPECT_EQ(fresh.PackErrors().size(), 1);
}

// LoadFromStream reads the whole buffer from its start whatever the current position, so the full
// 300 ms tone plays: it is still going at 220 ms and over at 370 ms.
TEST_F(SoundsTest, LoadFromStreamTakesTheWholeStreamWhereverItStands)
{
    QByteArray data = testkit::readSoundFixture(kShort);
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // A reader before left the position near the end: its last bytes are
    // no sound of their own.
    ASSERT_TRUE(buffer.seek(data.size() - 64));
    // Made directly on the library, outside the TSounds cache.
    TSound sound(*library, "whole.mp3");
    EXPECT_EQ(sound.LoadFromStream(buffer), TSound::kindStream);
    sound.Play(false, -1);
    out->advance(220ms);
    EXPECT_TRUE(sound.IsPlaying());
    out->advance(150ms);
    EXPECT_FALSE(sound.IsPlaying());
}

} // namespace
} // namespace qor
