// One loaded sound of the sound manager: a tracker module or a stream made
// from a package entry, with its own volume, its category's volume scale and
// its loop mode. It owns the copy of the entry's data that the library reads
// and frees module, stream and data together. Main thread only.
#pragma once

#include "media/AudioLibrary.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace qor {

enum TSoundCategory { scNone = 0, scEffect = 1, scMusic = 2 };

class TSound {
public:
    enum Kind { kindModule = 1, kindStream = 2 };

    TSound(AudioLibrary &library, const QString &name = {});
    // Stops the sound and releases module, stream and data; errors are ignored.
    ~TSound();
    TSound(const TSound &) = delete;
    TSound &operator=(const TSound &) = delete;

    // Opens `data` as a module, or else as a stream; raises "...Load error".
    // In-memory data (fromFile false) must stay valid while the sound lives;
    // LoadFromStream and LoadFromData see to that.
    int Load(const void *data, int size, bool fromFile);
    // Drops what was loaded, copies the whole of `stream` (from its start,
    // whatever its position) into the sound's own buffer and loads from memory.
    int LoadFromStream(QIODevice &stream);
    int LoadFromData(QByteArray data);

    // A playing sound is never restarted. volume -1 = the sound's own volume.
    void Play(bool loop, int volume);
    void Stop();
    bool IsPlaying();

    void SetVolume(int volume);
    void SetScale(float scale);
    void SetLoop(bool loop);
    // Remembered for a deferred start (the queue) by PlayDefault.
    void SetPlayParams(bool loop, int volume);
    void PlayDefault();

    const QString &Name() const { return m_name; }
    TSoundCategory Category() const { return m_category; }
    void SetCategory(TSoundCategory category) { m_category = category; }
    int Volume() const { return m_volume; }
    float Scale() const { return m_scale; }
    bool Loop() const { return m_loop; }
    int PendingVolume() const { return m_pendingVolume; }
    int Channel() const { return m_channel; }
    bool IsModule() const { return m_module != nullptr; }
    bool IsStream() const { return m_stream != nullptr; }
    // What the library receives for `volume`: volume x scale, rounded half
    // to even, within 0..255.
    int ScaledVolume(int volume) const;

private:
    void Release();
    void ApplyVolume(int volume);
    [[noreturn]] void Raise(const char *what) const;

    AudioLibrary &m_library;
    QString m_name;
    ModuleHandle m_module = nullptr;
    StreamHandle m_stream = nullptr;
    int m_channel = -1;
    int m_volume = 255;
    float m_scale = 1.0f;
    bool m_loop = false;
    int m_pendingVolume = -1;
    QByteArray m_data;
    TSoundCategory m_category = scNone;
};

} // namespace qor
