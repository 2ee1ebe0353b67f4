#include "media/AudioModule.h"

#include "media/SoundLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qor {

namespace {

// Valid once load() has found the library: modules exist only after that.
const OpenmptCalls &mpt() { return *openmptCalls(); }

} // namespace

std::shared_ptr<AudioModule> AudioModule::load(const void *data, size_t size)
{
    if (!data || size == 0 || !openmptCalls())
        return nullptr;
    // Data that is not a module is an ordinary outcome here (the caller then
    // tries it as a stream), so libopenmpt must not print about it.
    openmpt_module *module = mpt().openmpt_module_create_from_memory2(
        data, size, mpt().openmpt_log_func_silent, nullptr, mpt().openmpt_error_func_ignore, nullptr,
        nullptr, nullptr, nullptr);
    if (!module)
        return nullptr;
    return std::shared_ptr<AudioModule>(new AudioModule(module));
}

AudioModule::AudioModule(openmpt_module *module) : m_module(module)
{
    if (const char *kind = mpt().openmpt_module_get_metadata(m_module, "type")) {
        const std::string k = kind;
        mpt().openmpt_free_string(kind);
        if (k == "mod")
            m_type = Mod;
        else if (k == "s3m")
            m_type = S3m;
        else if (k == "xm")
            m_type = Xm;
        else if (k == "it")
            m_type = It;
    }
    mpt().openmpt_module_set_repeat_count(m_module, 0);
}

AudioModule::~AudioModule()
{
    mpt().openmpt_module_destroy(m_module);
}

double AudioModule::durationSeconds() const
{
    return mpt().openmpt_module_get_duration_seconds(m_module);
}

void AudioModule::rewind()
{
    mpt().openmpt_module_set_position_order_row(m_module, 0, 0);
}

void AudioModule::setLooping(bool loop)
{
    mpt().openmpt_module_set_repeat_count(m_module, loop ? -1 : 0);
}

void AudioModule::setPanSeparation(float separation)
{
    const int percent = int(std::lround(std::clamp(separation, 0.0f, 2.0f) * 100.0f));
    mpt().openmpt_module_set_render_param(m_module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                    percent);
}

size_t AudioModule::render(float *out, size_t frames, int rate)
{
    size_t done = 0;
    // libopenmpt may return fewer frames than asked before the end; only a
    // zero return means the song is over.
    while (done < frames) {
        const size_t got = mpt().openmpt_module_read_interleaved_float_stereo(
            m_module, int32_t(rate), frames - done, out + 2 * done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace qor
