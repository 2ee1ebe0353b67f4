// The sound libraries load when the first sound needs them, not with the
// program, and the first sound asked for still plays.
#include "media/AudioLibrary.h"
#include "support/loaded_libraries.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace qor
{
namespace
{

using testkit::libraryLoaded;

// In a fresh process (the check re-runs this test program): what a program
// start leaves loaded, then the first effect.
int firstEffectInAFreshProcess()
{
    for (const char *name : {"libSDL2", "libopenmpt", "libmpg123", "libpulse", "libasound"})
        if (libraryLoaded(name)) {
            std::fprintf(stderr, "%s loaded before any sound\n", name);
            return 1;
        }
    auto library = AudioLibrary::createSystem(); // SDL's dummy driver in tests
    if (!library->init(44100, 32, 0)) {
        std::fprintf(stderr, "init: %s\n", library->errorText().c_str());
        return 2;
    }
    const QByteArray mp3 = testkit::readSoundFixture("tone-440-500ms.mp3");
    StreamHandle effect = library->streamOpen(mp3.constData(), audio::kModeLoadMemory, 0, int(mp3.size()));
    const int channel = effect ? library->streamPlay(audio::kFreeChannel, effect) : -1;
    if (channel < 0 || !library->isChannelPlaying(channel)) {
        std::fprintf(stderr, "the first effect does not play: %s\n", library->errorText().c_str());
        return 3;
    }
    if (!libraryLoaded("libSDL2") || !libraryLoaded("libmpg123")) {
        std::fprintf(stderr, "the effect played without its libraries?\n");
        return 4;
    }
    return 0;
}

TEST(SoundLibraries, LoadWithTheFirstSoundWhichStillPlays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a fork of this one
    EXPECT_EXIT(std::exit(firstEffectInAFreshProcess()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qor
