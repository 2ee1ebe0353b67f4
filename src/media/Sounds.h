// TSounds: the sound manager. Plays effects and music by entry name from the
// open packages: each sound is loaded on first use and cached, effects and
// music follow their own volume scale, a queue plays announcements one after
// another and a playlist plays music tracks in a loop. Finished music is
// freed at once; effects stay cached.
//
// Owns its sounds, packages, queue and playlist, and shares the audio
// library with whoever created it. Main thread only: Tick runs from the main
// window's heartbeat. The program creates the one global instance `Sounds`;
// tests build their own over a NullAudioOutput.
#pragma once

#include "media/AudioLibrary.h"
#include "media/Sound.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qor {

class TZPackage;

class TSounds {
public:
    explicit TSounds(std::shared_ptr<AudioLibrary> library);
    // Frees every sound and package, then closes the output (errors ignored).
    ~TSounds();
    TSounds(const TSounds &) = delete;
    TSounds &operator=(const TSounds &) = delete;

    // Output set-up. Raise SoundError with the texts the user sees.
    void InitSound(uintptr_t windowHandle, bool force);
    void ReinitSound(uintptr_t windowHandle);
    void CloseSound();
    bool IsInitialised() const { return m_initialised; }

    // Packages. OpenPack and LoadPacks raise PackageError for a pack that
    // cannot be read; LoadPacks skips such a pack, keeps going and records
    // its error text in PackErrors. Scanning a folder again adds only what
    // is new there: a pack already open or already refused counts once.
    TZPackage *OpenPack(const QString &fileName, bool onDemand);
    void LoadPacks(const QString &folder, const QString &mask, bool onDemand);
    TZPackage *FindPack(const QString &bareName) const;
    int PackCount() const { return int(m_packNames.size()); }
    QString PackName(int index) const { return m_packNames.at(index); }
    const QStringList &PackErrors() const { return m_packErrors; }

    // Sounds by entry name. A name found in no package plays nothing and
    // returns none; load and play failures raise SoundError, a package
    // whose file went missing or is damaged raises PackageError. A name
    // that failed to load raises once and then counts as found in no
    // package, until another package is opened.
    TSound *Find(const QString &name) const;
    TSound *Play(const QString &name, TSoundCategory category, bool loop, int volume);
    TSound *Queue(const QString &name, TSoundCategory category, bool loop, int volume);
    TSound *Stop(const QString &name);
    void StopAll();
    bool IsPlaying(const QString &name) const;

    // Music.
    bool IsMusicPlaying() const;
    void ClearPlaylist();
    void AddTrack(const QString &name);
    void PlayMusic();
    void StopMusic();

    // Volume scales, 0..1; 0 silences without stopping.
    void SetSoundScale(float scale);
    void SetMusicScale(float scale);

    // The heartbeat: moves the queue on, starts the next track, frees
    // finished music. Raises like Play; the index has moved on by then, so
    // the next Tick tries the following track.
    void Tick();

    float SoundScale() const { return m_effectsScale; }
    float MusicScale() const { return m_musicScale; }
    const QStringList &Playlist() const { return m_playlist; }
    int PlaylistIndex() const { return m_playlistIndex; }
    TSound *CurrentMusic() const { return m_currentMusic; }
    bool MusicStopped() const { return m_musicStopped; }
    int QueueLength() const { return int(m_queue.size()); }
    int SoundCount() const { return int(m_sounds.size()); }
    AudioLibrary &Library() { return *m_library; }

private:
    TSound *FindOrLoad(const QString &name);
    void Categorise(TSound &sound, TSoundCategory category) const;
    void FreeFinishedMusic(const TSound *spare);
    bool IsQueued(const TSound *sound) const;

    std::shared_ptr<AudioLibrary> m_library;
    std::vector<std::unique_ptr<TZPackage>> m_packs;
    std::vector<std::unique_ptr<TSound>> m_sounds;
    float m_effectsScale = 1.0f;
    float m_musicScale = 1.0f;
    std::vector<TSound *> m_queue; // head first; the head is playing
    QStringList m_playlist;
    TSound *m_currentMusic = nullptr;
    int m_playlistIndex = -1;
    bool m_musicStopped = false;
    QStringList m_packNames;
    QStringList m_packErrors;
    QSet<QString> m_refusedPacks; // files LoadPacks could not open
    QSet<QString> m_failedSounds; // names (as Find compares them) that failed to load
    bool m_initialised = false;
};

// The program's sound manager, created at start-up before any window.
extern TSounds *Sounds;

} // namespace qor
