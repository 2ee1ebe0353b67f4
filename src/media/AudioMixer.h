// The mixer: plays any number of voices at once, each with its own left and
// right gain, and renders their sum into a buffer of interleaved stereo float
// frames. The output device's thread (or a test) calls render(); the main
// thread starts, stops and adjusts voices. One mutex guards both sides.
#pragma once

#include "media/AudioVoice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qor {

class AudioMixer {
public:
    using VoiceId = uint64_t; // 0 is never a valid id

    explicit AudioMixer(int rate = 22050);

    int rate() const;
    void setRate(int rate);

    // Starts a voice and returns its id. A paused voice renders nothing until
    // setPaused(id, false).
    VoiceId start(std::shared_ptr<AudioVoice> voice, float leftGain, float rightGain,
                  bool paused = false);
    void stop(VoiceId id);
    void stopAll();
    // True until the voice is stopped or has rendered its last frame.
    bool isActive(VoiceId id) const;
    void setGains(VoiceId id, float leftGain, float rightGain);
    void setPaused(VoiceId id, bool paused);
    size_t activeCount() const;

    // Renders `frames` stereo frames into `out` (2 * frames floats), clipped
    // to -1..1. Voices that end are dropped.
    void render(float *out, size_t frames);
    // Frames rendered since construction: the mixer's clock.
    uint64_t framesRendered() const;

    // Runs `change` with the mixer locked, for changes to a voice's own state
    // (loop mode, position) that must not race with its rendering.
    template <typename F> void withLock(F &&change)
    {
        std::lock_guard lock(m_mutex);
        change();
    }

private:
    struct Slot {
        VoiceId id;
        std::shared_ptr<AudioVoice> voice;
        float left;
        float right;
        bool paused;
    };

    Slot *findLocked(VoiceId id);
    const Slot *findLocked(VoiceId id) const;

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots;
    std::vector<float> m_scratch;
    VoiceId m_nextId = 1;
    int m_rate;
    uint64_t m_framesRendered = 0;
};

} // namespace qor
