/*
 * TSound wraps one AudioLibrary handle: the data is tried as a module first and as a stream if the
 * module loader refuses it. The bytes are kept in m_data because loading uses the library's
 * in-memory mode. The level sent to the library is the sound's own volume times its category
 * scale, computed by ScaledVolume. SetVolume, SetScale and SetLoop push their changes to a live
 * handle at once. Release drops both handles, the channel and the data; it runs in the destructor
 * and before each LoadFromData.
 */
#include "media/Sound.h"

#include "media/AudioModule.h"
#include "media/SoundError.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace qor {

namespace {

constexpr unsigned kBaseMode = audio::kMode16Bits | audio::kModeSigned | audio::kModeMono;
constexpr float kNarrowPanSeparation = 0.15f;

} // namespace

TSound::TSound(AudioLibrary &library, const QString &name) : m_library(library), m_name(name) {}

TSound::~TSound()
{
    Release();
}

void TSound::Release()
{
    // The library reports failures through return values, so releasing
    // cannot throw; an already gone handle is simply refused.
    if (m_module) {
        m_library.stopSong(m_module);
        m_library.freeSong(m_module);
    }
    if (m_stream) {
        m_library.streamStop(m_stream);
        m_library.streamClose(m_stream);
    }
    m_module = nullptr;
    m_stream = nullptr;
    m_channel = -1;
    m_data.clear();
}

void TSound::Raise(const char *what) const
{
    throw SoundError(m_library.errorText() + what);
}

int TSound::Load(const void *data, int size, bool fromFile)
{
    // Load forgets the old handles without freeing them; LoadFromData calls Release before
    // reaching here.
    m_module = nullptr;
    m_stream = nullptr;
    const unsigned mode = kBaseMode | (m_loop ? audio::kModeLoopNormal : audio::kModeLoopOff) |
                          (fromFile ? 0u : audio::kModeLoadMemory);
    m_module = m_library.loadSong(data, 0, size, mode);
    // The same bytes are retried as a stream only when the module loader returns no handle.
    if (!m_module)
        m_stream = m_library.streamOpen(data, mode, 0, size);
    if (!m_module && !m_stream)
        Raise("Load error");
    if (m_module) {
        m_library.setLooping(m_module, m_loop);
        m_library.setMasterVolume(m_module, 255);
        const int type = m_library.getType(m_module);
        // Only Mod and S3m modules get the narrow pan separation; other module types keep the
        // library's own.
        if (type == AudioModule::Mod || type == AudioModule::S3m)
            m_library.setPanSeparation(m_module, kNarrowPanSeparation);
        return kindModule;
    }
    return kindStream;
}

int TSound::LoadFromStream(QIODevice &stream)
{
    // The whole stream, wherever a reader before left its position.
    if (!stream.isSequential())
        stream.seek(0);
    return LoadFromData(stream.readAll());
}

int TSound::LoadFromData(QByteArray data)
{
    Release();
    m_data = std::move(data);
    // Forces a private buffer, so no other QByteArray sharing the data can change or free the
    // block the library reads.
    m_data.detach(); // the library reads this block in place: it must be ours alone
    return Load(m_data.constData(), int(m_data.size()), false);
}

int TSound::ScaledVolume(int volume) const
{
    // nearbyint follows the current rounding mode, which is half to even by default. With scale
    // 0.5: 101 → 50.5 → 50, and 103 → 51.5 → 52. A negative result or one above 255 is clamped.
    const float scaled = std::nearbyint(float(volume) * m_scale);
    return int(std::clamp(scaled, 0.0f, 255.0f));
}

void TSound::Play(bool loop, int volume)
{
    if (IsPlaying())
        return;
    const int level = ScaledVolume(volume >= 0 ? volume : m_volume);
    if (m_module) {
        // The level goes in before the song starts, so a muted song never
        // sounds for the first mixing block.
        m_library.setMasterVolume(m_module, level);
        const bool played = m_library.playSong(m_module);
        // The loop mode is applied before a failed start is raised, so m_loop matches the request
        // either way.
        SetLoop(loop);
        if (!played)
            Raise(" Play song");
    } else if (m_stream) {
        // Started paused for the same reason, and let go once pan and volume are set.
        m_channel = m_library.streamPlayPaused(audio::kFreeChannel, m_stream);
        SetLoop(loop);
        if (m_channel < 0)
            Raise(" Play stream");
        // Pan and level are set while the channel is still paused.
        m_library.setPan(m_channel, audio::kStereoPan);
        m_library.setVolume(m_channel, level);
        m_library.setPaused(m_channel, false);
    }
}

void TSound::Stop()
{
    if (m_module)
        m_library.stopSong(m_module);
    else if (m_stream)
        m_library.streamStop(m_stream);
    // Forgetting the channel makes IsPlaying false for a stream and stops ApplyVolume and SetLoop
    // from touching a channel that is no longer there.
    m_channel = -1;
}

bool TSound::IsPlaying()
{
    if (m_module)
        return m_library.isSongPlaying(m_module);
    if (m_stream)
        return m_channel >= 0 && m_library.isChannelPlaying(m_channel);
    return false;
}

void TSound::ApplyVolume(int volume)
{
    const int level = ScaledVolume(volume);
    if (m_module)
        m_library.setMasterVolume(m_module, level);
    else if (m_stream && m_channel >= 0)
        m_library.setVolume(m_channel, level);
}

void TSound::SetVolume(int volume)
{
    // Only an unchanged volume is skipped; SetScale always reapplies the level.
    if (volume == m_volume)
        return;
    m_volume = volume;
    ApplyVolume(volume);
}

void TSound::SetScale(float scale)
{
    m_scale = scale;
    ApplyVolume(m_volume);
}

void TSound::SetLoop(bool loop)
{
    m_loop = loop;
    if (m_module)
        m_library.setLooping(m_module, loop);
    else if (m_stream && m_channel >= 0)
        m_library.streamSetMode(m_stream, kBaseMode | (loop ? audio::kModeLoopNormal
                                                            : audio::kModeLoopOff));
}

void TSound::SetPlayParams(bool loop, int volume)
{
    m_loop = loop;
    // PlayDefault later starts the sound with these values; -1 again means the sound's own volume.
    m_pendingVolume = volume;
}

void TSound::PlayDefault()
{
    Play(m_loop, m_pendingVolume);
}

} // namespace qor
