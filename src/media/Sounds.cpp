/*
 * TSounds owns the audio library, the opened packages and the loaded TSound objects. A sound is
 * found by its trimmed lower-case name; on a miss it is extracted from the first package holding
 * it, and a failed name is remembered until another package opens. Effects and music have separate
 * scales, applied through Categorise and SetSoundScale/SetMusicScale. Tick, called repeatedly,
 * advances the queue, moves the playlist on when the current track stops, and frees finished
 * music. m_currentMusic and m_queue hold raw pointers into m_sounds, so anything erasing from
 * m_sounds must first clear those pointers.
 */
#include "media/Sounds.h"

#include "media/SoundError.h"
#include "media/ZPackage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace qor {

// Starts null; this file never assigns it.
TSounds *Sounds = nullptr;

namespace {

// InitSound refuses any library whose reported version is below this.
constexpr float kRequiredVersion = 3.75f;
constexpr int kMixRate = 22050;
constexpr int kChannels = 128;

// Files under `folder` matching `mask`, the folder's own first, then each
// subfolder's, every level in name order so the result does not depend on
// the file system.
void findFiles(const QString &folder, const QString &mask, QStringList &found)
{
    const QDir dir(folder);
    for (const QFileInfo &file :
         dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        found.append(file.filePath());
    // NoSymLinks keeps the recursion from following linked folders, so a link back to a parent
    // cannot make it loop forever.
    for (const QFileInfo &sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        findFiles(sub.filePath(), mask, found);
}

} // namespace

TSounds::TSounds(std::shared_ptr<AudioLibrary> library) : m_library(std::move(library)) {}

TSounds::~TSounds()
{
    // Pointers into m_sounds are dropped before the sounds, and the sounds before the packs. Any
    // exception from CloseSound is swallowed, since this is a destructor.
    m_queue.clear();
    m_playlist.clear();
    m_currentMusic = nullptr;
    m_sounds.clear();
    m_packs.clear();
    try {
        CloseSound();
    } catch (...) {
    }
}

// Output -------------------------------------------------------------------

void TSounds::InitSound(uintptr_t windowHandle, bool force)
{
    // A second call does nothing unless forced; ReinitSound forces it after closing the library.
    if (m_initialised && !force)
        return;
    AudioLibrary &lib = *m_library;
    const float version = lib.getVersion();
    if (version < kRequiredVersion)
        throw SoundError(QString::asprintf("API version %3.2f is newer than DLL version %3.2f",
                                           double(kRequiredVersion), double(version))
                             .toStdString() +
                         "Version mismatch");
    // Whichever set-up call fails, the user sees the library's reason.
    if (!lib.setOutput(audio::kOutputSystem) || !lib.setDriver(audio::kDriverDefault) ||
        !lib.setMixer(audio::kMixerQuality) || !lib.setWindow(windowHandle))
        throw SoundError(lib.errorText() + "Initialization");
    if (!lib.init(kMixRate, kChannels, 0))
        throw SoundError(lib.errorText() + "FSOUND_Init");
    m_initialised = true;
}

void TSounds::ReinitSound(uintptr_t windowHandle)
{
    // The library is closed even when it was never initialised.
    m_library->close();
    InitSound(windowHandle, true);
}

void TSounds::CloseSound()
{
    if (m_initialised) {
        m_library->stopAllSongs();
        m_library->close();
    }
    m_initialised = false;
}

// Packages -----------------------------------------------------------------

TZPackage *TSounds::OpenPack(const QString &fileName, bool onDemand)
{
    // A package is matched by its full file name, so opening the same path again reuses it without
    // reloading.
    for (const auto &pack : m_packs)
        if (pack->FileName() == fileName)
            return pack.get();
    auto pack = std::make_unique<TZPackage>();
    pack->Load(fileName, onDemand);
    m_packs.push_back(std::move(pack));
    m_failedSounds.clear(); // the new pack may hold a good copy
    return m_packs.back().get();
}

void TSounds::LoadPacks(const QString &folder, const QString &mask, bool onDemand)
{
    QStringList files;
    findFiles(folder, mask, files);
    for (const QString &file : files) {
        // Files already open or refused earlier are skipped. A refused file is not retried by
        // later LoadPacks calls on this object.
        const bool open = std::any_of(m_packs.begin(), m_packs.end(),
                                      [&](const auto &pack) { return pack->FileName() == file; });
        if (open || m_refusedPacks.contains(file))
            continue;
        // One damaged pack dropped into the folder must not cost the others.
        try {
            OpenPack(file, onDemand);
        } catch (const std::exception &e) {
            m_refusedPacks.insert(file);
            m_packErrors.append(QString::fromStdString(e.what()));
            continue;
        }
        // Only newly opened packages are named, by base name. With two packages of the same base
        // name, FindPack returns the one opened first.
        m_packNames.append(QFileInfo(file).fileName());
    }
}

TZPackage *TSounds::FindPack(const QString &bareName) const
{
    for (const auto &pack : m_packs)
        if (QFileInfo(pack->FileName()).fileName() == bareName)
            return pack.get();
    return nullptr;
}

// Sounds -------------------------------------------------------------------

TSound *TSounds::Find(const QString &name) const
{
    // Example: " Click.WAV " and "click.wav" give the same key.
    const QString key = name.trimmed().toLower();
    for (const auto &sound : m_sounds)
        if (sound->Name().trimmed().toLower() == key)
            return sound.get();
    return nullptr;
}

TSound *TSounds::FindOrLoad(const QString &name)
{
    if (TSound *sound = Find(name))
        return sound;
    // Extracting and decoding a bad entry again on every heartbeat would keep
    // the main thread busy for nothing.
    const QString key = name.trimmed().toLower();
    if (m_failedSounds.contains(key))
        return nullptr;
    try {
        for (const auto &pack : m_packs) {
            QByteArray data;
            // Packages are tried in opening order with the caller's name as given; the first
            // successful Extract wins.
            if (!pack->Extract(name, data))
                continue;
            auto sound = std::make_unique<TSound>(*m_library, name);
            sound->LoadFromData(std::move(data));
            m_sounds.push_back(std::move(sound));
            return m_sounds.back().get();
        }
    } catch (...) {
        m_failedSounds.insert(key);
        throw;
    }
    // A name no package holds is not recorded, so the search runs again next time.
    return nullptr;
}

void TSounds::Categorise(TSound &sound, TSoundCategory category) const
{
    sound.SetCategory(category);
    // scNone keeps whatever scale the sound already had.
    if (category == scEffect)
        sound.SetScale(m_effectsScale);
    else if (category == scMusic)
        sound.SetScale(m_musicScale);
}

TSound *TSounds::Play(const QString &name, TSoundCategory category, bool loop, int volume)
{
    TSound *sound = FindOrLoad(name);
    if (sound) {
        Categorise(*sound, category);
        sound->Play(loop, volume);
    }
    // This runs even when the lookup found nothing. Passing the sound as the spare keeps the one
    // just returned to the caller from being freed here.
    FreeFinishedMusic(sound);
    return sound;
}

TSound *TSounds::Queue(const QString &name, TSoundCategory category, bool loop, int volume)
{
    TSound *sound = FindOrLoad(name);
    if (!sound)
        return nullptr;
    Categorise(*sound, category);
    // Only the first queued sound starts at once; later ones keep their parameters until Tick
    // reaches them.
    if (m_queue.empty())
        sound->Play(loop, volume);
    else
        sound->SetPlayParams(loop, volume);
    m_queue.push_back(sound);
    return sound;
}

TSound *TSounds::Stop(const QString &name)
{
    TSound *sound = Find(name);
    if (sound)
        sound->Stop();
    return sound;
}

void TSounds::StopAll()
{
    for (const auto &sound : m_sounds)
        sound->Stop();
}

bool TSounds::IsPlaying(const QString &name) const
{
    TSound *sound = Find(name);
    return sound && sound->IsPlaying();
}

bool TSounds::IsQueued(const TSound *sound) const
{
    return std::find(m_queue.begin(), m_queue.end(), sound) != m_queue.end();
}

void TSounds::FreeFinishedMusic(const TSound *spare)
{
    // Walks backwards: erase returns the element after the removed one, and the next --it steps to
    // the one before it.
    for (auto it = m_sounds.end(); it != m_sounds.begin();) {
        --it;
        TSound *sound = it->get();
        // A queued sound waits for its turn and must survive until then.
        if (sound->Category() != scMusic || sound == spare || sound->IsPlaying() ||
            IsQueued(sound))
            continue;
        sound->Stop();
        if (sound == m_currentMusic)
            m_currentMusic = nullptr;
        it = m_sounds.erase(it);
    }
}

// Music --------------------------------------------------------------------

bool TSounds::IsMusicPlaying() const
{
    return m_currentMusic && m_currentMusic->IsPlaying();
}

void TSounds::ClearPlaylist()
{
    m_playlist.clear();
    m_playlistIndex = -1;
}

void TSounds::AddTrack(const QString &name)
{
    m_playlist.append(name);
}

void TSounds::PlayMusic()
{
    m_musicStopped = false;
    if (m_playlist.isEmpty())
        return;
    // Example: after ClearPlaylist the index is -1, and after the playlist shrinks it may point
    // past the end; either way playback restarts at the first track.
    if (m_playlistIndex < 0 || m_playlistIndex >= m_playlist.size())
        m_playlistIndex = 0;
    m_currentMusic = Play(m_playlist.at(m_playlistIndex), scMusic, false, -1);
}

void TSounds::StopMusic()
{
    if (m_currentMusic)
        m_currentMusic->Stop();
    m_currentMusic = nullptr;
    // m_musicStopped keeps Tick from moving on to the next track until PlayMusic clears it.
    m_musicStopped = true;
}

void TSounds::SetSoundScale(float scale)
{
    m_effectsScale = scale;
    for (const auto &sound : m_sounds)
        if (sound->Category() == scEffect)
            sound->SetScale(scale);
}

void TSounds::SetMusicScale(float scale)
{
    m_musicScale = scale;
    for (const auto &sound : m_sounds)
        if (sound->Category() == scMusic)
            sound->SetScale(scale);
    if (m_currentMusic)
        m_currentMusic->SetScale(scale);
}

void TSounds::Tick()
{
    // When the front sound has finished it is removed and stopped (which also forgets a stream's
    // channel), and the next one starts with its stored parameters.
    if (!m_queue.empty() && !m_queue.front()->IsPlaying()) {
        TSound *finished = m_queue.front();
        m_queue.erase(m_queue.begin());
        finished->Stop();
        if (!m_queue.empty())
            m_queue.front()->PlayDefault();
    }
    if (!m_musicStopped && !m_playlist.isEmpty() &&
        (!m_currentMusic || !m_currentMusic->IsPlaying())) {
        // Wraps round: with 3 tracks, index 2 becomes 0, and -1 becomes 0. A track that failed to
        // load leaves m_currentMusic null, so the next Tick moves past it.
        m_playlistIndex = (m_playlistIndex + 1) % int(m_playlist.size());
        m_currentMusic = Play(m_playlist.at(m_playlistIndex), scMusic, false, -1);
    }
    // This runs after the playlist step, so the newly started track is not treated as finished.
    FreeFinishedMusic(nullptr);
}

} // namespace qor
