// The sound library the sound manager talks to: the calls of a classic
// channel-based sound API (version, output and driver set-up, init and close,
// tracker modules and compressed streams loaded from memory, play, stop,
// loop, volume 0..255, pan, playing state, a last-error code), carried out
// by libopenmpt (modules), libmpg123 (streams) and our mixer feeding an
// AudioOutput. Failing calls return false / null / a negative channel and
// leave their reason in getError().
//
// Owns the output, the mixer, every loaded module and stream, and the
// channel table. Used from the main thread; only the mixer's rendering runs
// on the output's thread.
#pragma once

#include "media/AudioErrors.h"
#include "media/AudioMixer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor {

class AudioModule;
class AudioOutput;
class AudioStream;

using ModuleHandle = AudioModule *;
using StreamHandle = AudioStream *;

// Set-up codes and mode bits as the sound manager passes them.
namespace audio {
constexpr int kOutputAutodetect = -1;
constexpr int kOutputSystem = 2; // the system's sound output (the sound manager's "DirectSound")
constexpr int kDriverDefault = 0;
constexpr int kMixerQuality = 4;

constexpr unsigned kModeLoopOff = 0x0001;
constexpr unsigned kModeLoopNormal = 0x0002;
constexpr unsigned kMode16Bits = 0x0010;
constexpr unsigned kModeMono = 0x0020;
constexpr unsigned kModeSigned = 0x0100;
constexpr unsigned kModeLoadMemory = 0x8000;

constexpr int kFreeChannel = -1; // streamPlay: any free channel
constexpr int kStereoPan = -1;   // setPan: both sides at full level
constexpr int kPanCentre = 128;

constexpr float kVersion = 3.75f;
} // namespace audio

class AudioLibrary {
public:
    // `version` is what getVersion() reports; only a test has reason to
    // pretend to be another version.
    explicit AudioLibrary(std::unique_ptr<AudioOutput> output, float version = audio::kVersion);
    ~AudioLibrary();
    AudioLibrary(const AudioLibrary &) = delete;
    AudioLibrary &operator=(const AudioLibrary &) = delete;

    // The library on the machine's sound device (SDL2, falling back to its
    // silent "dummy" driver).
    static std::shared_ptr<AudioLibrary> createSystem();

    float getVersion() const { return m_version; }
    int getError() const { return m_error; }
    std::string errorText() const { return audioErrorText(m_error); }

    // Set-up, allowed only before init().
    bool setOutput(int output);
    bool setDriver(int driver);
    bool setMixer(int mixer);
    bool setWindow(uintptr_t window);

    bool init(int mixRate, int maxChannels, unsigned flags);
    // Stops everything and releases the output. Loaded modules and streams
    // stay valid and play again after the next init().
    void close();
    bool isInitialised() const { return m_initialised; }

    // Tracker modules. `data` is the module in memory (kModeLoadMemory) or
    // else a file name; the module keeps its own copy.
    ModuleHandle loadSong(const void *data, int offset, int length, unsigned mode);
    bool freeSong(ModuleHandle module);
    bool playSong(ModuleHandle module); // from the start
    bool stopSong(ModuleHandle module);
    bool stopAllSongs();
    bool setLooping(ModuleHandle module, bool loop);
    bool setMasterVolume(ModuleHandle module, int volume); // 0..255
    int getType(ModuleHandle module);                       // AudioModule::Type
    bool setPanSeparation(ModuleHandle module, float separation);
    bool isSongPlaying(ModuleHandle module);

    // Streams. In-memory data is read in place and must outlive the stream.
    StreamHandle streamOpen(const void *data, unsigned mode, int offset, int length);
    // Plays from the start on `channel` (kFreeChannel: the first free one) and
    // returns the channel handle, or -1. The paused form lets the caller set
    // volume and pan before the first frame sounds.
    int streamPlay(int channel, StreamHandle stream);
    int streamPlayPaused(int channel, StreamHandle stream);
    bool streamStop(StreamHandle stream);
    bool streamClose(StreamHandle stream);
    bool streamSetMode(StreamHandle stream, unsigned mode);

    // Channels, by the handle streamPlay returned. A handle goes stale when
    // its sound ends, so an old handle never reaches a newer sound.
    bool setPan(int channel, int pan);       // 0 left .. 255 right, or kStereoPan
    bool setVolume(int channel, int volume); // 0..255
    bool setPaused(int channel, bool paused);
    bool isChannelPlaying(int channel);

    AudioMixer &mixer() { return m_mixer; }
    AudioOutput &output() { return *m_output; }
    int mixRate() const { return m_mixRate; }

private:
    struct ModuleEntry {
        std::shared_ptr<AudioModule> module;
        AudioMixer::VoiceId voice = 0;
        int volume = 255;
    };
    struct StreamEntry {
        std::shared_ptr<AudioStream> stream;
        int channel = -1;
    };
    struct Channel {
        AudioMixer::VoiceId voice = 0;
        uint32_t serial = 0;
        int volume = 255;
        int pan = audio::kPanCentre;
    };

    bool fail(AudioError error);
    ModuleEntry *findModule(ModuleHandle module);
    StreamEntry *findStream(StreamHandle stream);
    Channel *findChannel(int handle);
    int startStream(int channel, StreamHandle stream, bool paused);
    void applyChannelGains(const Channel &channel);
    void stopChannel(Channel &channel);

    std::unique_ptr<AudioOutput> m_output;
    AudioMixer m_mixer;
    float m_version;
    int m_error = 0;
    bool m_initialised = false;
    int m_mixRate = 0;
    std::map<ModuleHandle, ModuleEntry> m_modules;
    std::map<StreamHandle, StreamEntry> m_streams;
    std::vector<Channel> m_channels;
    uint32_t m_nextSerial = 1;
};

} // namespace qor
