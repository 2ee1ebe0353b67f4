/*
 * Keeps one vector of voice slots under a single mutex. start appends a slot with the next id, and
 * every other call finds its slot by a linear search on that id; an unknown id is ignored. render
 * zeroes the buffer and mixes in each unpaused voice through a scratch buffer, scaled by that
 * voice's gains. It then drops the voices that came up short, clips the sum and advances the frame
 * clock.
 */
#include "media/AudioMixer.h"

#include <algorithm>
#include <cstring>

namespace qor {

AudioMixer::AudioMixer(int rate) : m_rate(rate) {}

int AudioMixer::rate() const
{
    std::lock_guard lock(m_mutex);
    return m_rate;
}

void AudioMixer::setRate(int rate)
{
    std::lock_guard lock(m_mutex);
    m_rate = rate;
}

AudioMixer::VoiceId AudioMixer::start(std::shared_ptr<AudioVoice> voice, float leftGain,
                                      float rightGain, bool paused)
{
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and only increase, so 0 can stand for "no voice" and the id of a dropped
    // voice matches nothing later.
    const VoiceId id = m_nextId++;
    m_slots.push_back(Slot{id, std::move(voice), leftGain, rightGain, paused});
    return id;
}

void AudioMixer::stop(VoiceId id)
{
    std::lock_guard lock(m_mutex);
    // Stopping an id that is absent, including 0, does nothing.
    std::erase_if(m_slots, [id](const Slot &s) { return s.id == id; });
}

void AudioMixer::stopAll()
{
    std::lock_guard lock(m_mutex);
    m_slots.clear();
}

bool AudioMixer::isActive(VoiceId id) const
{
    std::lock_guard lock(m_mutex);
    return findLocked(id) != nullptr;
}

void AudioMixer::setGains(VoiceId id, float leftGain, float rightGain)
{
    std::lock_guard lock(m_mutex);
    if (Slot *s = findLocked(id)) {
        s->left = leftGain;
        s->right = rightGain;
    }
}

void AudioMixer::setPaused(VoiceId id, bool paused)
{
    std::lock_guard lock(m_mutex);
    if (Slot *s = findLocked(id))
        s->paused = paused;
}

size_t AudioMixer::activeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_slots.size();
}

uint64_t AudioMixer::framesRendered() const
{
    std::lock_guard lock(m_mutex);
    return m_framesRendered;
}

void AudioMixer::render(float *out, size_t frames)
{
    std::lock_guard lock(m_mutex);
    // The buffer is zeroed first, so frames with no voice playing come out as silence.
    std::memset(out, 0, frames * 2 * sizeof(float));
    // The scratch buffer only grows and is reused by later calls.
    if (m_scratch.size() < frames * 2)
        m_scratch.resize(frames * 2);

    // A voice may end in the middle of the buffer; it still contributes what
    // it rendered and is dropped afterwards.
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        // A paused voice is not rendered, so it keeps its position and resumes where it stopped.
        if (it->paused) {
            ++it;
            continue;
        }
        // The min keeps a voice that reports more frames than asked from being read past `frames`.
        const size_t got = std::min(frames, it->voice->render(m_scratch.data(), frames, m_rate));
        const float l = it->left;
        const float r = it->right;
        const float *src = m_scratch.data();
        for (size_t i = 0; i < got; ++i) {
            out[2 * i] += src[2 * i] * l;
            out[2 * i + 1] += src[2 * i + 1] * r;
        }
        // A short render marks the voice's end, so its slot is erased.
        if (got < frames)
            it = m_slots.erase(it);
        else
            ++it;
    }
    // Clipping happens after summing: two voices at 0.8 add up to 1.6, which becomes 1.0.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // The clock advances by every frame asked for, even when no voice plays.
    m_framesRendered += frames;
}

AudioMixer::Slot *AudioMixer::findLocked(VoiceId id)
{
    for (Slot &s : m_slots)
        if (s.id == id)
            return &s;
    return nullptr;
}

const AudioMixer::Slot *AudioMixer::findLocked(VoiceId id) const
{
    for (const Slot &s : m_slots)
        if (s.id == id)
            return &s;
    return nullptr;
}

} // namespace qor
