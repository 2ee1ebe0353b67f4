// Which sound driver the output asks for: the sound servers first, ALSA only
// where a playback device exists, and a quiet start on a machine without a
// sound card (no ALSA error lines on the terminal).
#include "media/AudioMixer.h"
#include "media/AudioSdlOutput.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace qor
{
namespace
{

TEST(AudioDriver, SoundServersFirstAndAlsaOnlyWithAPlaybackDevice)
{
    EXPECT_EQ(SdlAudioOutput::driverOrder(true),
              (std::vector<std::string>{"pipewire", "pulseaudio", "alsa", "dummy"}));
    EXPECT_EQ(SdlAudioOutput::driverOrder(false), (std::vector<std::string>{"pipewire", "pulseaudio", "dummy"}));

    QTemporaryDir dev;
    const std::string folder = dev.path().toStdString();
    EXPECT_FALSE(SdlAudioOutput::hasAlsaPlayback(folder + "/missing"));
    EXPECT_FALSE(SdlAudioOutput::hasAlsaPlayback(folder));
    for (const char *name : {"controlC0", "timer", "seq", "pcmC0D0c"}) // capture only
        QFile(dev.filePath(name)).open(QIODevice::WriteOnly);
    EXPECT_FALSE(SdlAudioOutput::hasAlsaPlayback(folder));
    QFile(dev.filePath("pcmC0D0p")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(SdlAudioOutput::hasAlsaPlayback(folder));
}

// Runs `work` with the process's standard error going to a file; returns
// what was written there.
template <typename Work> QByteArray capturedStderr(Work work)
{
    QTemporaryFile sink;
    if (!sink.open())
        return "cannot capture";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(sink.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QFile written(sink.fileName());
    written.open(QIODevice::ReadOnly);
    return written.readAll();
}

TEST(AudioDriver, WithoutASoundCardTheOutputStartsQuietlyOnSilence)
{
    if (SdlAudioOutput::hasAlsaPlayback())
        GTEST_SKIP() << "this machine has a sound card";
    // The program's own choice, not the test environment's dummy driver.
    const QByteArray chosen = qgetenv("SDL_AUDIODRIVER");
    qunsetenv("SDL_AUDIODRIVER");
    AudioMixer mixer;
    SdlAudioOutput output;
    std::string error;
    bool opened = false;
    const QByteArray printed = capturedStderr([&] { opened = output.open(mixer, 22050, error); });
    EXPECT_TRUE(opened) << error;
    EXPECT_FALSE(printed.contains("ALSA")) << printed.toStdString();
    EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
    EXPECT_FALSE(output.driverName().empty());
    output.close();
    if (!chosen.isEmpty())
        qputenv("SDL_AUDIODRIVER", chosen);
}

} // namespace
} // namespace qor
