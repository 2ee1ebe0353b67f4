// The game's own media as committed in assets/: every effect the program
// plays is in "sfx.dat" and sounds, and the music folder holds packs with
// tracker modules and MP3 tracks of a reasonable length.
#include "media/AudioNullOutput.h"
#include "media/Sounds.h"
#include "media/ZPackage.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor {
namespace {

// What one playback measured: how long it lasted, and its largest absolute sample.
struct Heard {
    double seconds = 0;
    float peak = 0;
};

// Plays the sound to its end through the null output.
Heard listen(TSound &sound, NullAudioOutput &out, double limit)
{
    // Play is called before the loop, so IsPlaying is already true on the first check.
    Heard h;
    sound.Play(false, -1);
    while (sound.IsPlaying() && h.seconds < limit) {
        for (float v : out.pull(1024))
            h.peak = std::max(h.peak, std::fabs(v));
        // Each pull counts as 1024 / 22050 s, about 46 ms, so the time is exact only if the output
        // runs at 22050 Hz. The limit stops a sound that never ends.
        h.seconds += 1024.0 / 22050;
    }
    return h;
}

class SoundAssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto output = std::make_unique<NullAudioOutput>();
        // The raw pointer is taken before the unique_ptr is moved into the library, which then
        // owns the output. The tests pull samples through this pointer.
        out = output.get();
        library = std::make_shared<AudioLibrary>(std::move(output));
        sounds = std::make_unique<TSounds>(library);
        sounds->InitSound(0, false);
    }

    NullAudioOutput *out;
    std::shared_ptr<AudioLibrary> library;
    std::unique_ptr<TSounds> sounds;
};

TEST_F(SoundAssetsTest, EveryEffectIsInSfxAndSounds)
{
    // Each effect must be in sfx.dat, load as a stream, last between 0.2 and 6 s and peak above
    // 0.3, so a silent or clipped-off asset fails.
    TZPackage *sfx = sounds->OpenPack(testkit::soundAssetPath("sfx.dat"), false);
    const char *const effects[] = {
        "intro_voice.mp3", "bling1.mp3",     "clock3.mp3",
        "clock.mp3",       "chfx1.mp3",      "final_round.mp3",
        "LookWhoMovesUpTheRanks.mp3",        "gasp.mp3",
        "WeHaveATokenWinner.mp3",            "clap3.mp3",
        "boo2.mp3",
    };
    for (const char *name : effects) {
        SCOPED_TRACE(name);
        QByteArray data;
        ASSERT_TRUE(sfx->Extract(name, data));
        TSound sound(*library, name);
        ASSERT_EQ(sound.LoadFromData(data), TSound::kindStream);
        const Heard h = listen(sound, *out, 10);
        EXPECT_GT(h.seconds, 0.2);
        EXPECT_LT(h.seconds, 6.0);
        EXPECT_GT(h.peak, 0.3f);
    }
}

TEST_F(SoundAssetsTest, MusicPacksHoldModulesAndStreams)
{
    // Every "*.dat" pack under music/ is loaded. At least two must load and none may report an
    // error.
    sounds->LoadPacks(testkit::soundAssetPath("music/"), "*.dat", true);
    ASSERT_GE(sounds->PackCount(), 2);
    EXPECT_TRUE(sounds->PackErrors().isEmpty());
    int modules = 0, streams = 0;
    for (int p = 0; p < sounds->PackCount(); ++p) {
        TZPackage *pack = sounds->FindPack(sounds->PackName(p));
        ASSERT_NE(pack, nullptr);
        for (int e = 0; e < pack->EntryCount(); ++e) {
            SCOPED_TRACE(pack->EntryName(e).toStdString());
            QByteArray data;
            ASSERT_TRUE(pack->Extract(pack->EntryName(e), data));
            // The kind LoadFromData returns decides whether the next line counts the entry as a
            // module or a stream.
            TSound track(*library, pack->EntryName(e));
            (track.LoadFromData(data) == TSound::kindModule ? modules : streams)++;
            // The 60 s limit sits above the 45 s bound, so a track that runs too long shows up as
            // a failure instead of being cut short.
            const Heard h = listen(track, *out, 60);
            EXPECT_GT(h.seconds, 20.0);
            EXPECT_LT(h.seconds, 45.0);
            EXPECT_GT(h.peak, 0.2f);
        }
    }
    EXPECT_GE(modules, 1);
    EXPECT_GE(streams, 1);
}

} // namespace
} // namespace qor
