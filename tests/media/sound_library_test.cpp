// The audio layer over libopenmpt, libmpg123 and the mixer, played through
// the null output so every frame is counted.
#include "media/AudioLibrary.h"
#include "media/AudioModule.h"
#include "media/AudioNullOutput.h"
#include "media/AudioSdlOutput.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cmath>
#include <functional>

namespace qor {
namespace {

// Output rate the tests turn frame counts into seconds with: frames / 22050 gives seconds.
constexpr int kRate = 22050;
constexpr size_t kBlock = 256;

// Result of one playback through the null output, measured in stereo frames.
struct Rendered {
    size_t frames = 0; // frames pulled while the sound was playing
    float peak = 0;
    double rms = 0;
};

// Pulls blocks while `playing` holds (at most `limitSeconds` of sound).
Rendered playToEnd(NullAudioOutput &out, const std::function<bool()> &playing,
                   double limitSeconds = 20)
{
    Rendered r;
    double sum = 0;
    // The limit is in frames: 20 s * 22050 = 441000. Frames advance in whole blocks of 256, so a
    // length can overshoot by up to one block, about 12 ms.
    while (playing() && r.frames < size_t(limitSeconds * kRate)) {
        const std::vector<float> block = out.pull(kBlock);
        for (float v : block) {
            r.peak = std::max(r.peak, std::fabs(v));
            sum += double(v) * v;
        }
        r.frames += kBlock;
    }
    // Each block holds two floats per frame, interleaved left and right, so the mean square
    // divides by 2 * frames. The check on frames avoids dividing by zero when nothing played.
    r.rms = r.frames ? std::sqrt(sum / double(2 * r.frames)) : 0;
    return r;
}

// Each test gets a fresh library over a null output. init() stays separate so a test can act
// before it is called.
class AudioLibraryTest : public ::testing::Test {
protected:
    AudioLibraryTest()
    {
        auto output = std::make_unique<NullAudioOutput>();
        out = output.get();
        lib = std::make_unique<AudioLibrary>(std::move(output));
    }
    void init() { ASSERT_TRUE(lib->init(kRate, 128, 0)) << lib->errorText(); }

    NullAudioOutput *out;
    std::unique_ptr<AudioLibrary> lib;
    // Memory data that plays once. Looping tests build their own mode.
    const unsigned memoryMode = audio::kModeLoadMemory | audio::kModeLoopOff;
};

TEST_F(AudioLibraryTest, ModuleDecodesToSoundOfItsLength)
{
    init();
    const QByteArray mod = testkit::makeTestModule(1);
    ModuleHandle m = lib->loadSong(mod.constData(), 0, int(mod.size()), memoryMode);
    ASSERT_NE(m, nullptr) << lib->errorText();
    EXPECT_EQ(lib->getType(m), AudioModule::Mod);
    ASSERT_TRUE(lib->playSong(m));
    // The lambda is checked before every pull, so r.frames counts only what was pulled while the
    // song played.
    const Rendered r = playToEnd(*out, [&] { return lib->isSongPlaying(m); });
    // libopenmpt lets the last row ring out a little past the song's 1.28 s.
    EXPECT_GE(double(r.frames) / kRate, 1.27);
    EXPECT_LE(double(r.frames) / kRate, 1.45);
    EXPECT_GT(r.peak, 0.05f);
    EXPECT_GT(r.rms, 0.01);
    EXPECT_TRUE(lib->freeSong(m));
    // Freeing a handle twice must fail with InvalidParam rather than touch released memory.
    EXPECT_FALSE(lib->freeSong(m)); // a freed handle is refused, not used
    EXPECT_EQ(lib->getError(), int(AudioError::InvalidParam));
}

TEST_F(AudioLibraryTest, Mp3StreamDecodesToSoundOfItsLength)
{
    init();
    struct Case {
        const char *file;
        double seconds;
    };
    for (const Case &c : {Case{"tone-440-500ms.mp3", 0.5}, Case{"tone-660-300ms.mp3", 0.3},
                          Case{"stereo-44k-400ms.mp3", 0.4}}) {
        SCOPED_TRACE(c.file);
        const QByteArray mp3 = testkit::readSoundFixture(c.file);
        ASSERT_FALSE(mp3.isEmpty());
        StreamHandle s = lib->streamOpen(mp3.constData(), memoryMode, 0, int(mp3.size()));
        ASSERT_NE(s, nullptr) << lib->errorText();
        const int channel = lib->streamPlay(audio::kFreeChannel, s);
        ASSERT_GE(channel, 0);
        const Rendered r = playToEnd(*out, [&] { return lib->isChannelPlaying(channel); });
        // 0.03 s is about 661 frames, more than the 256 frames one block can overshoot.
        EXPECT_NEAR(double(r.frames) / kRate, c.seconds, 0.03);
        EXPECT_GT(r.peak, 0.3f); // the fixtures are sines at half scale
        EXPECT_TRUE(lib->streamClose(s));
    }
}

TEST_F(AudioLibraryTest, DataThatIsNeitherModuleNorStreamIsRefused)
{
    init();
    const QByteArray junk = QByteArray("this is not music at all, just text").repeated(50);
    EXPECT_EQ(lib->loadSong(junk.constData(), 0, int(junk.size()), memoryMode), nullptr);
    EXPECT_EQ(lib->streamOpen(junk.constData(), memoryMode, 0, int(junk.size())), nullptr);
    // The error code and text reflect the last failure, here the stream open, since the song load
    // failed the same way just before.
    EXPECT_EQ(lib->getError(), int(AudioError::FileFormat));
    EXPECT_EQ(lib->errorText(), "Unknown file format");
    // With the memory bit set, a null pointer is refused as a bad parameter before any format
    // check.
    EXPECT_EQ(lib->streamOpen(nullptr, memoryMode, 0, 10), nullptr);
    EXPECT_EQ(lib->getError(), int(AudioError::InvalidParam));
}

TEST_F(AudioLibraryTest, WithoutTheMemoryBitTheDataNamesAFile)
{
    init();
    // Without kModeLoadMemory the pointer is read as a file path, encoded with QFile::encodeName,
    // and the length argument is 0.
    const QByteArray file = QFile::encodeName(testkit::soundFixturePath("tone-660-300ms.mp3"));
    StreamHandle s = lib->streamOpen(file.constData(), audio::kModeLoopOff, 0, 0);
    ASSERT_NE(s, nullptr) << lib->errorText();
    const int channel = lib->streamPlay(audio::kFreeChannel, s);
    const Rendered r = playToEnd(*out, [&] { return lib->isChannelPlaying(channel); });
    EXPECT_NEAR(double(r.frames) / kRate, 0.3, 0.03);

    // A path to a file that does not exist gives the file-not-found error rather than a format
    // error.
    EXPECT_EQ(lib->loadSong("/nonexistent/song.mod", 0, 0, audio::kModeLoopOff), nullptr);
    EXPECT_EQ(lib->errorText(), "File not found");
}

TEST_F(AudioLibraryTest, SetUpOnlyBeforeInitAndPlayOnlyAfter)
{
    const QByteArray mp3 = testkit::readSoundFixture("tone-660-300ms.mp3");
    StreamHandle s = lib->streamOpen(mp3.constData(), memoryMode, 0, int(mp3.size()));
    ASSERT_NE(s, nullptr);
    // Streams can be opened before init, but playing one fails until init is called.
    EXPECT_LT(lib->streamPlay(audio::kFreeChannel, s), 0);
    EXPECT_EQ(lib->errorText(), "This command failed because FSOUND_Init was not called");

    EXPECT_TRUE(lib->setOutput(audio::kOutputSystem));
    EXPECT_TRUE(lib->setDriver(audio::kDriverDefault));
    EXPECT_TRUE(lib->setMixer(audio::kMixerQuality));
    EXPECT_TRUE(lib->setWindow(0));
    // Only the default device exists, so driver 3 is refused even before init.
    EXPECT_FALSE(lib->setDriver(3)); // there is only the default device
    init();
    // After init, setup calls fail with Busy, while a stream opened before init now plays.
    EXPECT_FALSE(lib->setOutput(audio::kOutputSystem));
    EXPECT_EQ(lib->getError(), int(AudioError::Busy));
    EXPECT_GE(lib->streamPlay(audio::kFreeChannel, s), 0);
}

// Twelve 300 ms streams and one module of about 1.3 s play together, 13 active sources in the
// mixer.
TEST_F(AudioLibraryTest, ManySoundsMixAtOnceAndEachEnds)
{
    init();
    const QByteArray mp3 = testkit::readSoundFixture("tone-660-300ms.mp3");
    const QByteArray mod = testkit::makeTestModule(1);
    std::vector<int> channels;
    for (int i = 0; i < 12; ++i) {
        StreamHandle s = lib->streamOpen(mp3.constData(), memoryMode, 0, int(mp3.size()));
        ASSERT_NE(s, nullptr);
        channels.push_back(lib->streamPlay(audio::kFreeChannel, s));
        ASSERT_GE(channels.back(), 0);
    }
    ModuleHandle m = lib->loadSong(mod.constData(), 0, int(mod.size()), memoryMode);
    ASSERT_TRUE(lib->playSong(m));
    EXPECT_EQ(lib->mixer().activeCount(), 13u);

    // advance renders the given time through the mixer. At 100 ms every stream is still playing,
    // and by 400 ms all have ended.
    out->advance(std::chrono::milliseconds(100));
    for (int c : channels)
        EXPECT_TRUE(lib->isChannelPlaying(c));
    out->advance(std::chrono::milliseconds(300));
    for (int c : channels)
        EXPECT_FALSE(lib->isChannelPlaying(c));
    EXPECT_TRUE(lib->isSongPlaying(m));
    // At 1400 ms in total the module, about 1.28 s long, has ended too, and the mixer holds
    // nothing.
    out->advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(lib->isSongPlaying(m));
    EXPECT_EQ(lib->mixer().activeCount(), 0u);
}

TEST_F(AudioLibraryTest, VolumeZeroPlaysSilentlyAndVolumeBackIsHeard)
{
    init();
    const QByteArray mp3 = testkit::readSoundFixture("tone-440-500ms.mp3");
    StreamHandle s = lib->streamOpen(mp3.constData(), memoryMode, 0, int(mp3.size()));
    // Starting paused lets the volume be set to 0 before any sample is mixed, so the first block
    // is exactly silent.
    const int channel = lib->streamPlayPaused(audio::kFreeChannel, s);
    ASSERT_GE(channel, 0);
    ASSERT_TRUE(lib->setVolume(channel, 0));
    ASSERT_TRUE(lib->setPaused(channel, false));
    std::vector<float> block = out->pull(2048);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(lib->isChannelPlaying(channel));

    ASSERT_TRUE(lib->setVolume(channel, 255));
    // Pan 0 sends everything left, so every right sample (odd index) must be exactly zero.
    ASSERT_TRUE(lib->setPan(channel, 0)); // hard left
    block = out->pull(2048);
    float left = 0, right = 0;
    for (size_t i = 0; i < block.size(); i += 2) {
        left = std::max(left, std::fabs(block[i]));
        right = std::max(right, std::fabs(block[i + 1]));
    }
    EXPECT_GT(left, 0.3f);
    EXPECT_EQ(right, 0.0f);
    // Volume runs from 0 to 255, so 256 is refused.
    EXPECT_FALSE(lib->setVolume(channel, 256));
}

TEST_F(AudioLibraryTest, LoopingStreamRunsOnUntilLoopIsSwitchedOff)
{
    init();
    const QByteArray mp3 = testkit::readSoundFixture("tone-660-300ms.mp3");
    // A looping 300 ms tone is still playing after 1000 ms. Once the stream mode is switched to
    // loop off, it ends within the next 400 ms.
    StreamHandle s = lib->streamOpen(mp3.constData(), audio::kModeLoadMemory | audio::kModeLoopNormal,
                                     0, int(mp3.size()));
    const int channel = lib->streamPlay(audio::kFreeChannel, s);
    out->advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(lib->isChannelPlaying(channel));
    ASSERT_TRUE(lib->streamSetMode(s, audio::kModeLoopOff));
    out->advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(lib->isChannelPlaying(channel));
}

TEST_F(AudioLibraryTest, StaleChannelHandleNeverReachesALaterSound)
{
    init();
    const QByteArray short1 = testkit::readSoundFixture("tone-660-300ms.mp3");
    const QByteArray long1 = testkit::readSoundFixture("tone-440-500ms.mp3");
    StreamHandle a = lib->streamOpen(short1.constData(), memoryMode, 0, int(short1.size()));
    StreamHandle b = lib->streamOpen(long1.constData(), memoryMode, 0, int(long1.size()));
    const int first = lib->streamPlay(audio::kFreeChannel, a);
    out->advance(std::chrono::milliseconds(400));
    // The first 300 ms sound ended at 400 ms, freeing its slot. The new handle must still differ
    // from the old one, so calls with the old handle fail instead of reaching the new sound.
    const int second = lib->streamPlay(audio::kFreeChannel, b); // reuses the freed slot
    EXPECT_NE(first, second);
    EXPECT_TRUE(lib->isChannelPlaying(second));
    EXPECT_FALSE(lib->isChannelPlaying(first));
    EXPECT_FALSE(lib->setVolume(first, 10));
}

TEST_F(AudioLibraryTest, LoadedSoundsSurviveCloseAndPlayAfterInitAgain)
{
    init();
    const QByteArray mp3 = testkit::readSoundFixture("tone-660-300ms.mp3");
    StreamHandle s = lib->streamOpen(mp3.constData(), memoryMode, 0, int(mp3.size()));
    const int channel = lib->streamPlay(audio::kFreeChannel, s);
    // close stops every channel and closes the output, but the stream handle s stays valid for the
    // next init.
    lib->close();
    EXPECT_FALSE(lib->isChannelPlaying(channel));
    EXPECT_FALSE(out->isOpen());
    init();
    const int again = lib->streamPlay(audio::kFreeChannel, s);
    ASSERT_GE(again, 0);
    // Channel handles from before close stay stale after init, even though they may name the same
    // slot.
    EXPECT_NE(again, channel) << "a handle from before the re-init stays stale";
    EXPECT_FALSE(lib->isChannelPlaying(channel));
    const Rendered r = playToEnd(*out, [&] { return lib->isChannelPlaying(again); });
    EXPECT_NEAR(double(r.frames) / kRate, 0.3, 0.03);
}

TEST(AudioErrorTextTest, CodesGiveTheirTexts)
{
    // Each known code has its own text; 19 and -1 both fall back to "Unknown error".
    const std::pair<int, const char *> cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first"},
        {9, "File not found"},
        {16, "Failed to allocate a new channel"},
        {18, "Required Mediaplayer codec is not installed"},
        {19, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(audioErrorText(code), text) << code;
}

// On a machine without a sound device SDL falls back to its dummy driver,
// which still consumes sound at the pace of real time.
TEST(SdlAudioOutputTest, OpensAndPlaysSoundsToTheirEnd)
{
    // This one uses the real SDL output, so the wait below is real time.
    AudioLibrary lib(std::make_unique<SdlAudioOutput>());
    ASSERT_TRUE(lib.init(kRate, 16, 0)) << lib.errorText();
    EXPECT_FALSE(lib.output().driverName().empty());
    const QByteArray mp3 = testkit::readSoundFixture("tone-660-300ms.mp3");
    StreamHandle s = lib.streamOpen(mp3.constData(), audio::kModeLoadMemory, 0, int(mp3.size()));
    const int channel = lib.streamPlay(audio::kFreeChannel, s);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(lib.isChannelPlaying(channel));
    QElapsedTimer timer;
    timer.start();
    // Polls every 10 ms for up to 10 s, well past the 300 ms tone, so a tone that never ends fails
    // rather than hangs.
    while (lib.isChannelPlaying(channel) && timer.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_FALSE(lib.isChannelPlaying(channel));
    lib.close();
}

} // namespace
} // namespace qor
