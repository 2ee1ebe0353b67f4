// Where mixed sound goes. An output pulls frames from the mixer at the mix
// rate once it is open: the SDL output from its device thread, the null
// output whenever a test or benchmark asks it to.
#pragma once

#include <string>

namespace qor {

class AudioMixer;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling stereo frames from `mixer` at `rate` frames per second.
    // On failure returns false and sets `error`.
    virtual bool open(AudioMixer &mixer, int rate, std::string &error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The driver actually in use, for diagnostics ("alsa", "pulseaudio", "dummy", "null").
    virtual std::string driverName() const = 0;
};

} // namespace qor
