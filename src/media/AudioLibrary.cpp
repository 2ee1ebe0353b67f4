/*
 * Carries out the library's calls with three tables: modules and streams keyed by their own object
 * pointer, and a channel table sized at init. Playback is forwarded to the mixer by voice id.
 * Loading goes through readSource, which yields either the caller's memory block or a file read
 * into a local vector, and then hands the bytes to AudioModule::load or AudioStream::open. A
 * failing call records its code through fail and returns false, null or -1. Stream playback
 * returns a channel handle made of a serial and a slot index, and findChannel rejects a handle
 * whose serial or voice no longer matches its slot.
 */
#include "media/AudioLibrary.h"

#include "media/AudioModule.h"
#include "media/AudioOutput.h"
#include "media/AudioSdlOutput.h"
#include "media/AudioStream.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qor {

namespace {

// kMaxChannels bounds init's maxChannels and is the divisor that packs a slot index into a channel
// handle. kSerialLimit keeps serial * kMaxChannels + index below 2^31: 2^31 / 4096 = 524288
// serials, so the largest handle is 524287 * 4096 + 4095 = 2^31 - 1, still a positive int.
constexpr int kMaxChannels = 4096;
constexpr uint32_t kSerialLimit = (1u << 31) / kMaxChannels;

// The data of a load call: the memory block itself, or the file it names.
bool readSource(const void *data, int offset, int length, unsigned mode,
                std::vector<uint8_t> &file, const uint8_t *&begin, size_t &size, AudioError &error)
{
    // A null pointer or a negative offset or length is rejected before the mode is looked at.
    if (!data || offset < 0 || length < 0) {
        error = AudioError::InvalidParam;
        return false;
    }
    // In memory mode the block is used in place and `file` stays empty. A length of 0 is refused
    // because it is the only size the block has.
    if (mode & audio::kModeLoadMemory) {
        if (length == 0) {
            error = AudioError::InvalidParam;
            return false;
        }
        begin = static_cast<const uint8_t *>(data) + offset;
        size = size_t(length);
        return true;
    }
    // Without the memory bit, `data` is taken as a NUL-terminated file name.
    std::ifstream in(static_cast<const char *>(data), std::ios::binary);
    if (!in) {
        error = AudioError::FileNotFound;
        return false;
    }
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An offset equal to the file size passes and leaves zero bytes; only an offset past the end
    // is FileBad.
    if (size_t(offset) > file.size()) {
        error = AudioError::FileBad;
        return false;
    }
    file.erase(file.begin(), file.begin() + offset);
    // A length of 0, or one past the end, keeps the rest of the file. For example, a 1000-byte
    // file with offset 200 and length 300 keeps bytes 200..499, so size is 300.
    if (length > 0 && size_t(length) < file.size())
        file.resize(size_t(length));
    begin = file.data();
    size = file.size();
    return true;
}

} // namespace

// Nothing is opened here; the output is opened only by init.
AudioLibrary::AudioLibrary(std::unique_ptr<AudioOutput> output, float version)
    : m_output(std::move(output)), m_version(version)
{
}

AudioLibrary::~AudioLibrary()
{
    // close returns at once when init never succeeded, so destroying an uninitialised library
    // touches no output.
    close();
}

std::shared_ptr<AudioLibrary> AudioLibrary::createSystem()
{
    return std::make_shared<AudioLibrary>(std::make_unique<SdlAudioOutput>());
}

// Only fail writes m_error, so a successful call leaves the previous code in place. Returning
// false lets bool calls end with `return fail(...)`.
bool AudioLibrary::fail(AudioError error)
{
    m_error = int(error);
    return false;
}

// Both accepted values lead to the same output; nothing is stored.
bool AudioLibrary::setOutput(int output)
{
    if (m_initialised)
        return fail(AudioError::Busy);
    if (output != audio::kOutputSystem && output != audio::kOutputAutodetect)
        return fail(AudioError::InvalidParam);
    return true;
}

bool AudioLibrary::setDriver(int driver)
{
    if (m_initialised)
        return fail(AudioError::Busy);
    // Only the system's default device is offered.
    if (driver != audio::kDriverDefault)
        return fail(AudioError::InvalidParam);
    return true;
}

bool AudioLibrary::setMixer(int)
{
    // There is one mixer; every mixer choice gets it.
    if (m_initialised)
        return fail(AudioError::Busy);
    return true;
}

bool AudioLibrary::setWindow(uintptr_t)
{
    // The output needs no window.
    if (m_initialised)
        return fail(AudioError::Busy);
    return true;
}

// The parameters are checked before anything is closed. Calling init while initialised closes and
// reopens instead of failing with Busy. If open fails, the library stays uninitialised, but the
// mixer keeps the new rate.
bool AudioLibrary::init(int mixRate, int maxChannels, unsigned)
{
    if (mixRate < 4000 || mixRate > 192000 || maxChannels < 1 || maxChannels > kMaxChannels)
        return fail(AudioError::InvalidParam);
    if (m_initialised)
        close();
    m_mixer.setRate(mixRate);
    std::string reason;
    if (!m_output || !m_output->open(m_mixer, mixRate, reason))
        return fail(AudioError::Init);
    m_mixRate = mixRate;
    // A fresh table has voice 0 in every slot, so findChannel rejects every handle from before
    // this init.
    m_channels.assign(size_t(maxChannels), Channel{});
    m_initialised = true;
    return true;
}

void AudioLibrary::close()
{
    if (!m_initialised)
        return;
    // The output is closed before the mixer's voices are dropped. The module voices and stream
    // channels are cleared so that later stop and play calls do not reach voices that are gone.
    m_output->close();
    m_mixer.stopAll();
    for (auto &[handle, entry] : m_modules)
        entry.voice = 0;
    for (auto &[handle, entry] : m_streams)
        entry.channel = -1;
    m_channels.clear();
    m_initialised = false;
}

// Modules ------------------------------------------------------------------

ModuleHandle AudioLibrary::loadSong(const void *data, int offset, int length, unsigned mode)
{
    std::vector<uint8_t> file;
    const uint8_t *begin = nullptr;
    size_t size = 0;
    AudioError error = AudioError::None;
    if (!readSource(data, offset, length, mode, file, begin, size, error)) {
        fail(error);
        return nullptr;
    }
    // The module copies the bytes, so `file` may be destroyed when this call returns.
    std::shared_ptr<AudioModule> module = AudioModule::load(begin, size);
    if (!module) {
        fail(AudioError::FileFormat);
        return nullptr;
    }
    module->setLooping(mode & audio::kModeLoopNormal);
    // The object's address is the handle, and each load creates a new object, so each load yields
    // its own map entry.
    ModuleHandle handle = module.get();
    m_modules[handle].module = std::move(module);
    return handle;
}

AudioLibrary::ModuleEntry *AudioLibrary::findModule(ModuleHandle module)
{
    auto it = m_modules.find(module);
    if (it == m_modules.end()) {
        fail(AudioError::InvalidParam);
        return nullptr;
    }
    return &it->second;
}

bool AudioLibrary::freeSong(ModuleHandle module)
{
    ModuleEntry *entry = findModule(module);
    if (!entry)
        return false;
    // A module that never played has voice 0, which matches no mixer id, so stop does nothing.
    m_mixer.stop(entry->voice);
    m_modules.erase(module);
    return true;
}

bool AudioLibrary::playSong(ModuleHandle module)
{
    ModuleEntry *entry = findModule(module);
    if (!entry)
        return false;
    // The handle is looked up first, so an unknown handle reports InvalidParam even before init.
    if (!m_initialised)
        return fail(AudioError::Uninitialized);
    // Stopping the old voice first keeps at most one voice per module. The gain comes from the
    // stored 0..255 volume; 128 gives about 0.502.
    m_mixer.stop(entry->voice);
    entry->module->rewind();
    const float gain = float(entry->volume) / 255.0f;
    entry->voice = m_mixer.start(entry->module, gain, gain);
    return true;
}

bool AudioLibrary::stopSong(ModuleHandle module)
{
    ModuleEntry *entry = findModule(module);
    if (!entry)
        return false;
    m_mixer.stop(entry->voice);
    entry->voice = 0;
    return true;
}

bool AudioLibrary::stopAllSongs()
{
    for (auto &[handle, entry] : m_modules) {
        m_mixer.stop(entry.voice);
        entry.voice = 0;
    }
    return true;
}

bool AudioLibrary::setLooping(ModuleHandle module, bool loop)
{
    ModuleEntry *entry = findModule(module);
    if (!entry)
        return false;
    // The loop flag is changed under the mixer's lock because the output's thread may be rendering
    // the module.
    m_mixer.withLock([&] { entry->module->setLooping(loop); });
    return true;
}

bool AudioLibrary::setMasterVolume(ModuleHandle module, int volume)
{
    ModuleEntry *entry = findModule(module);
    if (!entry)
        return false;
    if (volume < 0 || volume > 255)
        return fail(AudioError::InvalidParam);
    // The volume is stored so that the next playSong uses it. setGains on voice 0, or on a voice
    // that has ended, changes nothing.
    entry->volume = volume;
    const float gain = float(volume) / 255.0f;
    m_mixer.setGains(entry->voice, gain, gain);
    return true;
}

int AudioLibrary::getType(ModuleHandle module)
{
    ModuleEntry *entry = findModule(module);
    // An unknown handle gives Unknown and also leaves InvalidParam as the error.
    return entry ? int(entry->module->type()) : int(AudioModule::Unknown);
}

bool AudioLibrary::setPanSeparation(ModuleHandle module, float separation)
{
    ModuleEntry *entry = findModule(module);
    if (!entry)
        return false;
    m_mixer.withLock([&] { entry->module->setPanSeparation(separation); });
    return true;
}

bool AudioLibrary::isSongPlaying(ModuleHandle module)
{
    ModuleEntry *entry = findModule(module);
    // The voice is 0 after stopSong or close. The mixer drops a voice when its song has rendered
    // its last frame.
    return entry && entry->voice != 0 && m_mixer.isActive(entry->voice);
}

// Streams ------------------------------------------------------------------

StreamHandle AudioLibrary::streamOpen(const void *data, unsigned mode, int offset, int length)
{
    std::vector<uint8_t> file;
    const uint8_t *begin = nullptr;
    size_t size = 0;
    AudioError error = AudioError::None;
    if (!readSource(data, offset, length, mode, file, begin, size, error)) {
        fail(error);
        return nullptr;
    }
    // In memory mode the stream reads the caller's block in place. In file mode the vector is
    // moved into the stream, which then owns the bytes.
    std::shared_ptr<AudioStream> stream = (mode & audio::kModeLoadMemory)
                                              ? AudioStream::open(begin, size)
                                              : AudioStream::open(std::move(file));
    if (!stream) {
        fail(AudioError::FileFormat);
        return nullptr;
    }
    stream->setLooping(mode & audio::kModeLoopNormal);
    StreamHandle handle = stream.get();
    m_streams[handle].stream = std::move(stream);
    return handle;
}

AudioLibrary::StreamEntry *AudioLibrary::findStream(StreamHandle stream)
{
    auto it = m_streams.find(stream);
    if (it == m_streams.end()) {
        fail(AudioError::InvalidParam);
        return nullptr;
    }
    return &it->second;
}

int AudioLibrary::streamPlay(int channel, StreamHandle stream)
{
    return startStream(channel, stream, false);
}

int AudioLibrary::streamPlayPaused(int channel, StreamHandle stream)
{
    return startStream(channel, stream, true);
}

int AudioLibrary::startStream(int channel, StreamHandle stream, bool paused)
{
    StreamEntry *entry = findStream(stream);
    if (!entry)
        return -1;
    if (!m_initialised) {
        fail(AudioError::Uninitialized);
        return -1;
    }
    // A stream has one playing position: playing it again starts it over.
    if (Channel *old = findChannel(entry->channel))
        stopChannel(*old);
    entry->channel = -1;

    size_t index = 0;
    // A slot is free when it has no voice or when its voice has ended in the mixer. A full table
    // is ChannelAlloc.
    if (channel == audio::kFreeChannel) {
        while (index < m_channels.size() && m_channels[index].voice != 0 &&
               m_mixer.isActive(m_channels[index].voice))
            ++index;
        if (index == m_channels.size()) {
            fail(AudioError::ChannelAlloc);
            return -1;
        }
    } else if (channel >= 0 && size_t(channel % kMaxChannels) < m_channels.size()) {
        index = size_t(channel % kMaxChannels);
    } else {
        fail(AudioError::InvalidParam);
        return -1;
    }

    Channel &slot = m_channels[index];
    stopChannel(slot);
    // If rewind fails, the slot stays empty and the stream keeps no channel.
    if (!entry->stream->rewind(m_mixRate)) {
        fail(AudioError::Play);
        return -1;
    }
    // One counter for every channel, kept across close and init: a handle
    // from before a re-init never names a sound started after it.
    slot.serial = m_nextSerial;
    // The serial wraps to 0 after kSerialLimit - 1, which keeps every handle within int range.
    m_nextSerial = (m_nextSerial + 1) % kSerialLimit;
    slot.volume = 255;
    slot.pan = audio::kPanCentre;
    // The voice always starts paused so that the default gains are in place before its first
    // frame. It is unpaused afterwards only for streamPlay.
    slot.voice = m_mixer.start(entry->stream, 1.0f, 1.0f, true);
    applyChannelGains(slot);
    if (!paused)
        m_mixer.setPaused(slot.voice, false);
    // With serial 5 and slot 3 the handle is 5 * 4096 + 3 = 20483.
    entry->channel = int(slot.serial) * kMaxChannels + int(index);
    return entry->channel;
}

bool AudioLibrary::streamStop(StreamHandle stream)
{
    StreamEntry *entry = findStream(stream);
    if (!entry)
        return false;
    // The stream's remembered handle is checked first, because the slot may since have been taken
    // by another stream.
    if (Channel *channel = findChannel(entry->channel))
        stopChannel(*channel);
    entry->channel = -1;
    return true;
}

bool AudioLibrary::streamClose(StreamHandle stream)
{
    // streamStop does the lookup, so an unknown handle fails here with InvalidParam and nothing is
    // erased.
    if (!streamStop(stream))
        return false;
    m_streams.erase(stream);
    return true;
}

bool AudioLibrary::streamSetMode(StreamHandle stream, unsigned mode)
{
    StreamEntry *entry = findStream(stream);
    if (!entry)
        return false;
    const bool loop = mode & audio::kModeLoopNormal;
    m_mixer.withLock([&] { entry->stream->setLooping(loop); });
    return true;
}

// Channels -----------------------------------------------------------------

AudioLibrary::Channel *AudioLibrary::findChannel(int handle)
{
    // findChannel sets no error; each caller decides whether a miss is a failure.
    if (handle < 0)
        return nullptr;
    // This reverses the packing in startStream: 20483 gives slot 3 and serial 5.
    const size_t index = size_t(handle % kMaxChannels);
    const uint32_t serial = uint32_t(handle / kMaxChannels);
    if (index >= m_channels.size())
        return nullptr;
    Channel &channel = m_channels[index];
    // A different serial means the slot was reused; voice 0 means the sound was stopped. A voice
    // that ended on its own still passes this check, so isChannelPlaying also asks the mixer.
    if (channel.serial != serial || channel.voice == 0)
        return nullptr;
    return &channel;
}

void AudioLibrary::stopChannel(Channel &channel)
{
    m_mixer.stop(channel.voice);
    channel.voice = 0;
}

void AudioLibrary::applyChannelGains(const Channel &channel)
{
    const float level = float(channel.volume) / 255.0f;
    float left = 1.0f;
    float right = 1.0f;
    if (channel.pan != audio::kStereoPan) {
        // Pan 0 gives left 1 and right 0, and pan 255 gives left 0 and right 1. Pan 128 gives left
        // 127 / 127.5 ≈ 0.996 and right 1 after the min. The volume then scales both sides.
        left = std::min(1.0f, float(255 - channel.pan) / 127.5f);
        right = std::min(1.0f, float(channel.pan) / 127.5f);
    }
    m_mixer.setGains(channel.voice, left * level, right * level);
}

bool AudioLibrary::setPan(int channel, int pan)
{
    Channel *c = findChannel(channel);
    // A stale handle and an out-of-range pan report the same InvalidParam.
    if (!c || (pan != audio::kStereoPan && (pan < 0 || pan > 255)))
        return fail(AudioError::InvalidParam);
    c->pan = pan;
    applyChannelGains(*c);
    return true;
}

bool AudioLibrary::setVolume(int channel, int volume)
{
    Channel *c = findChannel(channel);
    if (!c || volume < 0 || volume > 255)
        return fail(AudioError::InvalidParam);
    c->volume = volume;
    applyChannelGains(*c);
    return true;
}

bool AudioLibrary::setPaused(int channel, bool paused)
{
    Channel *c = findChannel(channel);
    if (!c)
        return fail(AudioError::InvalidParam);
    m_mixer.setPaused(c->voice, paused);
    return true;
}

bool AudioLibrary::isChannelPlaying(int channel)
{
    Channel *c = findChannel(channel);
    // Unlike the setters, a stale handle here returns false without setting an error.
    return c && m_mixer.isActive(c->voice);
}

} // namespace qor
