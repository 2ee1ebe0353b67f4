// The sound libraries load when the first sound needs them, not with the
// program, and the first sound asked for still plays.
#include "media/AudioLibrary.h"
#include "media/AudioSdlOutput.h"
#include "support/loaded_libraries.h"
#include "support/sound_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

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
    // Any of these already in the process before the first sound would mean the libraries load
    // with the program rather than on demand.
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
    // createSystem returns the library uninitialised; init must succeed before a stream can be
    // opened or played.
    StreamHandle effect = library->streamOpen(mp3.constData(), audio::kModeLoadMemory, 0, int(mp3.size()));
    // A null handle skips streamPlay, and -1 then stands for "no channel", so both failures reach
    // the same check.
    const int channel = effect ? library->streamPlay(audio::kFreeChannel, effect) : -1;
    if (channel < 0 || !library->isChannelPlaying(channel)) {
        std::fprintf(stderr, "the first effect does not play: %s\n", library->errorText().c_str());
        return 3;
    }
    // After a successful play, SDL and the MP3 decoder must both be loaded; finding either one
    // missing exits with code 4.
    if (!libraryLoaded("libSDL2") || !libraryLoaded("libmpg123")) {
        std::fprintf(stderr, "the effect played without its libraries?\n");
        return 4;
    }
    return 0;
}

TEST(SoundLibraries, LoadWithTheFirstSoundWhichStillPlays)
{
    // The child reports through its exit code, 0 meaning every check passed and 1 to 4 naming the
    // step that failed. The empty pattern accepts any stderr output.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a fork of this one
    EXPECT_EXIT(std::exit(firstEffectInAFreshProcess()), ::testing::ExitedWithCode(0), "");
}

// Plays a 300 ms effect and returns 0 once it has finished.
int effectPlaysToItsEnd(AudioLibrary &library)
{
    if (!library.init(22050, 8, 0)) {
        std::fprintf(stderr, "init: %s\n", library.errorText().c_str());
        return 2;
    }
    const QByteArray mp3 = testkit::readSoundFixture("tone-660-300ms.mp3");
    StreamHandle effect = library.streamOpen(mp3.constData(), audio::kModeLoadMemory, 0, int(mp3.size()));
    const int channel = effect ? library.streamPlay(audio::kFreeChannel, effect) : -1;
    if (channel < 0 || !library.isChannelPlaying(channel))
        return 3;
    // Polls every 10 ms with a 20 s cap, so an effect that never ends returns 4 instead of hanging
    // the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (library.isChannelPlaying(channel) && std::chrono::steady_clock::now() < limit)
        QThread::msleep(10);
    return library.isChannelPlaying(channel) ? 4 : 0;
}

// In a fresh process: a machine with no sound server and no card.
int nowhereToPlayInAFreshProcess()
{
    // The environment is changed before createSystem, so the library sees an empty runtime folder
    // and none of the variables that point at a sound server.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    for (const char *name : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "PULSE_RUNTIME_PATH",
                             "PIPEWIRE_RUNTIME_DIR"})
        qunsetenv(name);
    auto library = AudioLibrary::createSystem();
    if (const int failed = effectPlaysToItsEnd(*library))
        return failed;
    // With nowhere to play, the output must fall back to the dummy driver without ever loading
    // SDL, and the effect must still run to its end.
    if (library->output().driverName() != "dummy")
        return 5;
    if (libraryLoaded("libSDL2")) {
        std::fprintf(stderr, "SDL loaded to play into nothing\n");
        return 6;
    }
    return 0;
}

TEST(SoundLibraries, WithNowhereToPlaySoundsRunSilentlyWithoutSdl)
{
    // The no-server case is checked only on a machine with no ALSA playback device, where the
    // dummy fallback is what is expected.
    if (SdlAudioOutput::hasAlsaPlayback())
        GTEST_SKIP() << "this machine has a sound card";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(nowhereToPlayInAFreshProcess()), ::testing::ExitedWithCode(0), "");
}

TEST(SoundLibraries, ASoundServerIsFoundByItsSocketOrItsName)
{
    QTemporaryDir runtime;
    // The variable is saved so the process environment is restored at the end. The server
    // variables are simply unset.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    for (const char *name : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "PULSE_RUNTIME_PATH", "PIPEWIRE_RUNTIME_DIR"})
        qunsetenv(name);
    // The empty runtime folder leaves only the system-wide pulse socket, so the first answer must
    // match whether that socket exists.
    const bool systemPulse = QFile::exists("/run/pulse/native");
    EXPECT_EQ(SdlAudioOutput::soundServerReachable(), systemPulse);
    // An empty file at pipewire-0, and later at pulse/native, is enough to count as a server, so
    // only the file's presence is checked.
    QFile(runtime.filePath("pipewire-0")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(SdlAudioOutput::soundServerReachable());
    QFile::remove(runtime.filePath("pipewire-0"));
    QDir(runtime.path()).mkdir("pulse");
    QFile(runtime.filePath("pulse/native")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(SdlAudioOutput::soundServerReachable());
    QFile::remove(runtime.filePath("pulse/native"));
    // A server named by address in PULSE_SERVER counts even when no socket file exists.
    qputenv("PULSE_SERVER", "tcp:sound.example:4713");
    EXPECT_TRUE(SdlAudioOutput::soundServerReachable());
    qunsetenv("PULSE_SERVER");
    qunsetenv("XDG_RUNTIME_DIR"); // nowhere to look: let SDL try
    EXPECT_TRUE(SdlAudioOutput::soundServerReachable());
    // Puts back the value saved at the start so later tests see the original runtime folder.
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
} // namespace qor
