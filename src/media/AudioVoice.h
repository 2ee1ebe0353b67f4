// One source of sound that the mixer can play: a tracker module or a decoded
// stream. Voices are rendered on the output's thread while the mixer holds its
// lock; everything else that touches a voice's state takes the same lock
// (AudioMixer::withLock).
#pragma once

#include <cstddef>

namespace qor {

class AudioVoice {
public:
    virtual ~AudioVoice() = default;

    // Writes up to `frames` stereo frames (interleaved float, left then right)
    // at `rate` frames per second into `out` and returns how many it wrote.
    // Fewer than asked means the voice has come to its end.
    virtual size_t render(float *out, size_t frames, int rate) = 0;
};

} // namespace qor
