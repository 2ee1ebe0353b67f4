// An output with no device and no clock of its own: time moves only when the
// owner pulls frames, so tests and benchmarks drive playback exactly and as
// fast as the machine allows. Used from one thread.
#pragma once

#include "media/AudioOutput.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace qor {

class NullAudioOutput final : public AudioOutput {
public:
    bool open(AudioMixer &mixer, int rate, std::string &error) override;
    void close() override;
    bool isOpen() const override { return m_mixer != nullptr; }
    std::string driverName() const override { return "null"; }

    int rate() const { return m_rate; }
    // Mixes `frames` stereo frames and returns them interleaved (left, right).
    // Empty while the output is closed.
    std::vector<float> pull(size_t frames);
    // Lets `duration` of sound play, mixing in blocks like a device would.
    void advance(std::chrono::milliseconds duration);

private:
    AudioMixer *m_mixer = nullptr;
    int m_rate = 0;
};

} // namespace qor
