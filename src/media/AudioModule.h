// A tracker module (MOD, S3M, XM, IT and the other formats libopenmpt reads)
// as a voice of the mixer. The module keeps its own copy of the data, so the
// caller's buffer may go once it is loaded. Created and configured on the
// main thread; rendered on the output's thread under the mixer's lock.
#pragma once

#include "media/AudioVoice.h"

#include <cstddef>
#include <memory>

struct openmpt_module;

namespace qor {

class AudioModule final : public AudioVoice {
public:
    // Module kinds as the sound manager knows them.
    enum Type { Unknown = 0, Mod = 1, S3m = 2, Xm = 3, It = 4 };

    // Null when the data is not a module libopenmpt can read.
    static std::shared_ptr<AudioModule> load(const void *data, size_t size);
    ~AudioModule() override;
    AudioModule(const AudioModule &) = delete;
    AudioModule &operator=(const AudioModule &) = delete;

    Type type() const { return m_type; }
    double durationSeconds() const;

    // Back to the first order, ready to play from the start.
    void rewind();
    void setLooping(bool loop);
    // 0..1 of full stereo separation.
    void setPanSeparation(float separation);

    size_t render(float *out, size_t frames, int rate) override;

private:
    explicit AudioModule(openmpt_module *module);

    openmpt_module *m_module;
    Type m_type = Unknown;
};

} // namespace qor
