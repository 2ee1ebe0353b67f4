// The sound device through SDL2 audio. SDL's device thread pulls from the
// mixer. Unless SDL_AUDIODRIVER names a driver, the sound servers come first
// (PipeWire, then PulseAudio), then ALSA, but only where the machine has an
// ALSA playback device: asking ALSA without a card fills the terminal with
// its error lines. When no device opens the output falls back to SDL's
// "dummy" driver, which consumes sound in real time and plays nothing, so
// the program runs silently and sounds still take their time to finish.
// Where no sound server answers and no card exists, nothing could play: the
// output then pulls the mix silently by itself and SDL is never loaded.
#pragma once

#include "media/AudioOutput.h"
#include "media/AudioSilentOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor {

class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput &) = delete;
    SdlAudioOutput &operator=(const SdlAudioOutput &) = delete;

    bool open(AudioMixer &mixer, int rate, std::string &error) override;
    void close() override;
    bool isOpen() const override;
    std::string driverName() const override;

    // The drivers tried in turn when SDL_AUDIODRIVER names none.
    static std::vector<std::string> driverOrder(bool alsaDevice);
    // True when the folder (normally /dev/snd) holds an ALSA playback device.
    static bool hasAlsaPlayback(const std::string &deviceFolder = "/dev/snd");
    // True when a PipeWire or PulseAudio server may answer: one is named in
    // the environment or has its socket in the user's runtime folder (or in
    // PulseAudio's system-wide one). Without a runtime folder, who knows.
    static bool soundServerReachable();

private:
    static void callback(void *userdata, uint8_t *stream, int length);
    bool openDevice(int rate, std::string &error);
    bool openDriver(const char *driver, int rate, std::string &error);

    AudioMixer *m_mixer = nullptr;
    uint32_t m_device = 0;
    std::unique_ptr<SilentAudioOutput> m_silent; // in place of SDL: nowhere to play
    bool m_subsystemStarted = false; // SDL_InitSubSystem succeeded
    bool m_driverStarted = false;    // SDL_AudioInit(driver) was called directly
};

} // namespace qor
