// A compressed stream (MPEG audio: MP3, MP2) as a voice of the mixer, decoded
// by libmpg123 while it plays, so a long track costs its compressed size in
// memory and not its length in samples. The stream reads the caller's buffer
// in place: that buffer must outlive the stream (the sound manager keeps it
// for the life of the sound). Created and configured on the main thread;
// rendered on the output's thread under the mixer's lock.
#pragma once

#include "media/AudioVoice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct mpg123_handle_struct;

namespace qor {

class AudioStream final : public AudioVoice {
public:
    // Null when the data holds no decodable audio.
    static std::shared_ptr<AudioStream> open(const uint8_t *data, size_t size);
    // The same over a buffer the stream keeps itself.
    static std::shared_ptr<AudioStream> open(std::vector<uint8_t> data);
    ~AudioStream() override;
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;

    void setLooping(bool loop) { m_loop = loop; }
    bool looping() const { return m_loop; }
    // Back to the start, decoding at `rate` frames per second.
    bool rewind(int rate);

    size_t render(float *out, size_t frames, int rate) override;

private:
    AudioStream(const uint8_t *data, size_t size);
    bool decodeMore();

    mpg123_handle_struct *m_handle = nullptr;
    std::vector<uint8_t> m_owned;
    const uint8_t *m_data;
    size_t m_size;
    size_t m_fed = 0;
    int m_rate = 0;
    int m_channels = 2;
    std::vector<float> m_buffer = std::vector<float>(4096);
    const float *m_pcm = nullptr; // decoded and not yet rendered, in m_buffer
    size_t m_pcmFrames = 0;
    size_t m_pcmPos = 0;
    bool m_loop = false;
};

} // namespace qor
