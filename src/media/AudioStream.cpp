#include "media/AudioStream.h"

#include "media/SoundLibraries.h"

#include <algorithm>

namespace qor {

namespace {

constexpr size_t kFeedChunk = 16 * 1024;
constexpr int kProbeRate = 22050;

// Valid once open() has found the library: streams exist only after that.
const Mpg123Calls &mpg() { return *mpg123Calls(); }

} // namespace

std::shared_ptr<AudioStream> AudioStream::open(const uint8_t *data, size_t size)
{
    if (!data || size == 0)
        return nullptr;
    if (!mpg123Calls())
        return nullptr;
    std::shared_ptr<AudioStream> stream(new AudioStream(data, size));
    if (!stream->m_handle || !stream->rewind(kProbeRate) || !stream->decodeMore())
        return nullptr;
    return stream;
}

std::shared_ptr<AudioStream> AudioStream::open(std::vector<uint8_t> data)
{
    if (data.empty())
        return nullptr;
    if (!mpg123Calls())
        return nullptr;
    std::shared_ptr<AudioStream> stream(new AudioStream(nullptr, 0));
    stream->m_owned = std::move(data);
    stream->m_data = stream->m_owned.data();
    stream->m_size = stream->m_owned.size();
    if (!stream->m_handle || !stream->rewind(kProbeRate) || !stream->decodeMore())
        return nullptr;
    return stream;
}

AudioStream::AudioStream(const uint8_t *data, size_t size) : m_data(data), m_size(size)
{
    int error = 0;
    m_handle = mpg().mpg123_new(nullptr, &error);
    if (m_handle)
        mpg().mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
}

AudioStream::~AudioStream()
{
    if (m_handle) {
        mpg().mpg123_close(m_handle);
        mpg().mpg123_delete(m_handle);
    }
}

bool AudioStream::rewind(int rate)
{
    mpg().mpg123_close(m_handle);
    m_fed = 0;
    m_pcm = nullptr;
    m_pcmFrames = m_pcmPos = 0;
    // Decode straight to float at the mix rate: the mixer then only scales
    // and adds. libmpg123 resamples when the track has another rate.
    mpg().mpg123_param(m_handle, MPG123_FORCE_RATE, rate, 0.0);
    mpg().mpg123_format_none(m_handle);
    if (mpg().mpg123_format(m_handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
        return false;
    if (mpg().mpg123_open_feed(m_handle) != MPG123_OK)
        return false;
    // Knowing the size lets the decoder honour the encoder's gapless
    // information, so a sound lasts what was encoded, without padding.
    mpg().mpg123_set_filesize(m_handle, off_t(m_size));
    m_rate = rate;
    return true;
}

bool AudioStream::decodeMore()
{
    // mpg123_read, unlike the frame-by-frame calls, trims the encoder's delay
    // and padding, so the sound is exactly as long as what was encoded.
    for (;;) {
        size_t bytes = 0;
        const int result = mpg().mpg123_read(m_handle, m_buffer.data(), m_buffer.size() * sizeof(float),
                                       &bytes);
        if (bytes > 0) {
            m_pcm = m_buffer.data();
            m_pcmFrames = bytes / (sizeof(float) * size_t(m_channels));
            m_pcmPos = 0;
            if (m_pcmFrames > 0)
                return true;
        }
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg().mpg123_getformat(m_handle, &rate, &channels, &encoding);
            m_channels = channels == 1 ? 1 : 2;
        } else if (result == MPG123_NEED_MORE) {
            if (m_fed >= m_size)
                return false;
            const size_t n = std::min(kFeedChunk, m_size - m_fed);
            if (mpg().mpg123_feed(m_handle, m_data + m_fed, n) != MPG123_OK)
                return false;
            m_fed += n;
        } else if (result != MPG123_OK) {
            return false; // MPG123_DONE or a decoding error
        }
    }
}

size_t AudioStream::render(float *out, size_t frames, int rate)
{
    if (rate != m_rate && !rewind(rate))
        return 0;
    size_t done = 0;
    bool restartedEmpty = false;
    while (done < frames) {
        if (m_pcmPos >= m_pcmFrames) {
            if (decodeMore()) {
                restartedEmpty = false;
                continue;
            }
            // The end. A looping stream starts over, unless it just did and
            // still had nothing to give.
            if (!m_loop || restartedEmpty || !rewind(m_rate))
                break;
            restartedEmpty = true;
            continue;
        }
        const size_t n = std::min(frames - done, m_pcmFrames - m_pcmPos);
        const float *src = m_pcm + m_pcmPos * size_t(m_channels);
        float *dst = out + 2 * done;
        if (m_channels == 1) {
            for (size_t i = 0; i < n; ++i)
                dst[2 * i] = dst[2 * i + 1] = src[i];
        } else {
            std::copy(src, src + 2 * n, dst);
        }
        m_pcmPos += n;
        done += n;
    }
    return done;
}

} // namespace qor
