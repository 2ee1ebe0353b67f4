// The sound device through SDL2 audio. SDL's device thread pulls from the
// mixer. When no device opens (no sound card, no sound server) the output
// falls back to SDL's "dummy" driver, which consumes sound in real time and
// plays nothing, so the program runs silently and sounds still take their
// time to finish.
#pragma once

#include "media/AudioOutput.h"

#include <cstdint>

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

private:
    static void callback(void *userdata, uint8_t *stream, int length);
    bool openDevice(int rate, std::string &error);

    AudioMixer *m_mixer = nullptr;
    uint32_t m_device = 0;
    bool m_subsystemStarted = false; // SDL_InitSubSystem succeeded
    bool m_dummyStarted = false;     // SDL_AudioInit("dummy") was called directly
};

} // namespace qor
