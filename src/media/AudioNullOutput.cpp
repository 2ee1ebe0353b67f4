/*
 * An output with no device. open records the mixer and the rate, and sound is produced only when a
 * caller pulls frames or advances time, which calls the mixer's render directly. After close, both
 * calls do nothing.
 */
#include "media/AudioNullOutput.h"

#include "media/AudioMixer.h"

#include <algorithm>

namespace qor {

bool NullAudioOutput::open(AudioMixer &mixer, int rate, std::string &)
{
    m_mixer = &mixer;
    m_rate = rate;
    return true;
}

void NullAudioOutput::close()
{
    m_mixer = nullptr;
}

std::vector<float> NullAudioOutput::pull(size_t frames)
{
    if (!m_mixer)
        return {};
    // The frames are interleaved stereo, so 2 * frames floats are needed.
    std::vector<float> out(frames * 2);
    m_mixer->render(out.data(), frames);
    return out;
}

void NullAudioOutput::advance(std::chrono::milliseconds duration)
{
    if (!m_mixer)
        return;
    constexpr size_t block = 512;
    std::vector<float> buffer(block * 2);
    // 100 ms at 22050 Hz gives 2205 frames, rendered as four blocks of 512 and a last block of
    // 157.
    size_t left = size_t(duration.count()) * size_t(m_rate) / 1000;
    while (left > 0) {
        const size_t n = std::min(block, left);
        m_mixer->render(buffer.data(), n);
        left -= n;
    }
}

} // namespace qor
