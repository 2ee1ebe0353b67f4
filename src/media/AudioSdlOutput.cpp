#include "media/AudioSdlOutput.h"

#include "media/AudioMixer.h"

#include <SDL.h>

namespace qor {

SdlAudioOutput::~SdlAudioOutput()
{
    close();
}

bool SdlAudioOutput::open(AudioMixer &mixer, int rate, std::string &error)
{
    close();
    m_mixer = &mixer;

    // SDL starts its event subsystem with audio, which would otherwise take
    // over SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_subsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (m_subsystemStarted && openDevice(rate, error))
        return true;

    // No usable device: keep running on the dummy driver. With the subsystem
    // started we swap its driver; otherwise we start the driver ourselves.
    if (m_subsystemStarted)
        SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0) {
        error = SDL_GetError();
        if (m_subsystemStarted) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_subsystemStarted = false;
        }
        m_mixer = nullptr;
        return false;
    }
    m_dummyStarted = !m_subsystemStarted;
    if (openDevice(rate, error))
        return true;
    close();
    return false;
}

bool SdlAudioOutput::openDevice(int rate, std::string &error)
{
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, so the
    // callback always sees the mixer's own format.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioOutput::close()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystemStarted = false;
    }
    if (m_dummyStarted) {
        SDL_AudioQuit();
        m_dummyStarted = false;
    }
    m_mixer = nullptr;
}

std::string SdlAudioOutput::driverName() const
{
    const char *name = m_device != 0 ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "";
}

void SdlAudioOutput::callback(void *userdata, uint8_t *stream, int length)
{
    auto *self = static_cast<SdlAudioOutput *>(userdata);
    const size_t frames = size_t(length) / (2 * sizeof(float));
    self->m_mixer->render(reinterpret_cast<float *>(stream), frames);
}

} // namespace qor
