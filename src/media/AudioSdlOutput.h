// The sound device through SDL2 audio. SDL's device thread pulls from the
// mixer. Unless SDL_AUDIODRIVER names a driver, the sound servers come first
// (PipeWire, then PulseAudio), then ALSA, but only where the machine has an
// ALSA playback device: asking ALSA without a card fills the terminal with
// its error lines. When no device opens the output falls back to SDL's
// "dummy" driver, which consumes sound in real time and plays nothing, so
// the program runs silently and sounds still take their time to finish.
#pragma once

#include "media/AudioOutput.h"

#include <cstdint>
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
    bool isOpen() const override { return m_device != 0; }
    std::string driverName() const override;

    // The drivers tried in turn when SDL_AUDIODRIVER names none.
    static std::vector<std::string> driverOrder(bool alsaDevice);
    // True when the folder (normally /dev/snd) holds an ALSA playback device.
    static bool hasAlsaPlayback(const std::string &deviceFolder = "/dev/snd");

private:
    static void callback(void *userdata, uint8_t *stream, int length);
    bool openDevice(int rate, std::string &error);
    bool openDriver(const char *driver, int rate, std::string &error);

    AudioMixer *m_mixer = nullptr;
    uint32_t m_device = 0;
    bool m_subsystemStarted = false; // SDL_InitSubSystem succeeded
    bool m_driverStarted = false;    // SDL_AudioInit(driver) was called directly
};

} // namespace qor
