/*
 * Connects the mixer to a sound device through SDL, or hands it to a SilentAudioOutput when
 * nothing could play. open takes one of three routes: the silent output; the ordered driver list
 * through openDriver when SDL's environment names no driver; or SDL's audio subsystem on the named
 * driver, with "dummy" as the fallback. m_subsystemStarted and m_driverStarted record which of
 * SDL's two start routes is active, so close undoes exactly that one. Once the device is unpaused,
 * SDL's thread calls callback, which renders straight into SDL's buffer through m_mixer.
 */
#include "media/AudioSdlOutput.h"

#include "media/AudioMixer.h"
#include "media/AudioSilentOutput.h"

#include "media/SoundLibraries.h"

#include <cstdlib>
#include <filesystem>

namespace qor {

namespace {

// Valid once open() has found the library: every other call here follows
// an open that did.
const SdlCalls &sdl() { return *sdlCalls(); }

} // namespace

SdlAudioOutput::~SdlAudioOutput()
{
    close();
}

bool SdlAudioOutput::isOpen() const
{
    return m_device != 0 || m_silent;
}

bool SdlAudioOutput::open(AudioMixer &mixer, int rate, std::string &error)
{
    close();
    // With no driver named, no ALSA playback device and no sound server, this route never calls
    // sdlCalls, so the SDL library is not needed at all.
    if (!std::getenv("SDL_AUDIODRIVER") && !hasAlsaPlayback() && !soundServerReachable()) {
        auto silent = std::make_unique<SilentAudioOutput>();
        if (!silent->open(mixer, rate, error))
            return false;
        m_silent = std::move(silent);
        return true;
    }
    if (!sdlCalls()) {
        error = soundLibraryError();
        return false;
    }
    m_mixer = &mixer;

    // SDL starts its event subsystem with audio, which would otherwise take
    // over SIGINT and SIGTERM from the program.
    sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // driverOrder always ends with "dummy", so this loop fails only when even the dummy driver
    // cannot start or open a device.
    if (!sdl().SDL_getenv("SDL_AUDIODRIVER")) {
        for (const std::string &driver : driverOrder(hasAlsaPlayback()))
            if (openDriver(driver.c_str(), rate, error))
                return true;
        m_mixer = nullptr;
        return false;
    }
    // Only reached when SDL_AUDIODRIVER is set, so SDL_InitSubSystem starts the driver that
    // variable names.
    m_subsystemStarted = sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (m_subsystemStarted && openDevice(rate, error))
        return true;

    // No usable device: keep running on the dummy driver. With the subsystem
    // started we swap its driver; otherwise we start the driver ourselves.
    if (m_subsystemStarted)
        sdl().SDL_AudioQuit();
    if (sdl().SDL_AudioInit("dummy") != 0) {
        error = sdl().SDL_GetError();
        if (m_subsystemStarted) {
            sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_subsystemStarted = false;
        }
        m_mixer = nullptr;
        return false;
    }
    // When the subsystem counts as started, SDL_QuitSubSystem in close also ends the dummy driver,
    // so only one of the two teardown flags is set.
    m_driverStarted = !m_subsystemStarted;
    if (openDevice(rate, error))
        return true;
    // close releases whatever was started and clears m_mixer.
    close();
    return false;
}

bool SdlAudioOutput::openDevice(int rate, std::string &error)
{
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // Frames per callback: at 48000 Hz, 1024 frames is about 21 ms of sound.
    want.samples = 1024;
    want.callback = &SdlAudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, so the
    // callback always sees the mixer's own format.
    m_device = sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        error = sdl().SDL_GetError();
        return false;
    }
    // The device opens paused; callbacks begin only after this.
    sdl().SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioOutput::close()
{
    // The device is closed before its subsystem or driver is quit.
    m_silent.reset();
    if (m_device != 0) {
        sdl().SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystemStarted) {
        sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystemStarted = false;
    }
    if (m_driverStarted) {
        sdl().SDL_AudioQuit();
        m_driverStarted = false;
    }
    m_mixer = nullptr;
}

bool SdlAudioOutput::openDriver(const char *driver, int rate, std::string &error)
{
    if (sdl().SDL_AudioInit(driver) != 0) {
        error = sdl().SDL_GetError();
        return false;
    }
    m_driverStarted = true;
    if (openDevice(rate, error))
        return true;
    // The driver is quit on failure, so the next candidate starts on a clean audio state.
    sdl().SDL_AudioQuit();
    m_driverStarted = false;
    return false;
}

std::vector<std::string> SdlAudioOutput::driverOrder(bool alsaDevice)
{
    // With an ALSA device the order is pipewire, pulseaudio, alsa, dummy; without one it is
    // pipewire, pulseaudio, dummy.
    std::vector<std::string> order = {"pipewire", "pulseaudio"};
    if (alsaDevice)
        order.push_back("alsa");
    order.push_back("dummy");
    return order;
}

bool SdlAudioOutput::hasAlsaPlayback(const std::string &deviceFolder)
{
    // Playback devices are named pcmC<card>D<device>p.
    std::error_code failed;
    // The error_code overloads turn a missing or unreadable folder into false instead of an
    // exception.
    for (std::filesystem::directory_iterator it(deviceFolder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        // "pcmC0D0p" matches; the capture device "pcmC0D0c" does not.
        if (name.rfind("pcmC", 0) == 0 && name.back() == 'p')
            return true;
    }
    return false;
}

bool SdlAudioOutput::soundServerReachable()
{
    auto named = [](const char *variable) {
        const char *value = std::getenv(variable);
        return value && *value;
    };
    if (named("PIPEWIRE_REMOTE") || named("PULSE_SERVER"))
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the sockets cannot be located, so the server is assumed reachable
    // and SDL gets to try.
    if (!runtime || !*runtime)
        return true;
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path pipewire = named("PIPEWIRE_RUNTIME_DIR") ? fs::path(std::getenv("PIPEWIRE_RUNTIME_DIR")) : fs::path(runtime);
    const fs::path pulse = named("PULSE_RUNTIME_PATH") ? fs::path(std::getenv("PULSE_RUNTIME_PATH")) : fs::path(runtime) / "pulse";
    // Each exists call reports false on a filesystem error.
    return fs::exists(pipewire / "pipewire-0", failed) || fs::exists(pulse / "native", failed) ||
           fs::exists("/run/pulse/native", failed);
}

std::string SdlAudioOutput::driverName() const
{
    if (m_silent)
        return m_silent->driverName();
    // Without an open device there is no driver to report, and the result is empty.
    const char *name = m_device != 0 ? sdl().SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "";
}

void SdlAudioOutput::callback(void *userdata, uint8_t *stream, int length)
{
    auto *self = static_cast<SdlAudioOutput *>(userdata);
    // length is in bytes and a stereo float frame takes 8, so 8192 bytes make 1024 frames.
    const size_t frames = size_t(length) / (2 * sizeof(float));
    self->m_mixer->render(reinterpret_cast<float *>(stream), frames);
}

} // namespace qor
