/*
 * Free functions that carry state between TUserProfile and TSounds: the list of music packs, the
 * tracks of newly seen packs, and the two volume scales. SyncMusicPacks must run before
 * AddNewMusicPackTracks, because the latter reads and then empties the NewMusicPacks list the
 * former fills.
 */
#include "media/ProfileSound.h"

#include "media/Sounds.h"
#include "media/ZPackage.h"
#include "profile/UserProfile.h"

namespace qor {

void SyncMusicPacks(TUserProfile &profile, const TSounds &sounds)
{
    // Cleared first, so it lists only packs that are new relative to this call's MusicPacks.
    profile.NewMusicPacks.clear();
    QStringList found;
    for (int i = 0; i < sounds.PackCount(); ++i) {
        const QString name = sounds.PackName(i);
        if (!profile.MusicPacks.contains(name, Qt::CaseSensitive))
            profile.NewMusicPacks.append(name);
        found.append(name);
    }
    profile.MusicPacks = found;
}

void AddPackTracks(TUserProfile &profile, const TZPackage *pack)
{
    if (!pack)
        return;
    for (int i = 0; i < pack->EntryCount(); ++i)
        profile.Tracks.append(pack->EntryName(i));
}

void AddNewMusicPackTracks(TUserProfile &profile, const TSounds &sounds)
{
    // A name whose pack is no longer open gives FindPack null, and AddPackTracks then adds
    // nothing.
    for (const QString &name : profile.NewMusicPacks)
        AddPackTracks(profile, sounds.FindPack(name));
    profile.NewMusicPacks.clear();
}

void ApplyVolumes(const TUserProfile &profile, TSounds &sounds)
{
    const double all = profile.MuteAll ? 0.0 : 1.0;
    // Example: SoundVolume 128 with no mute gives 128 / 255 ≈ 0.502. MuteAll zeroes both products
    // through `all`.
    const double effects = profile.SoundVolume / 255.0 * (profile.MuteSound ? 0.0 : 1.0) * all;
    const double music = profile.MusicVolume / 255.0 * (profile.MuteMusic ? 0.0 : 1.0) * all;
    sounds.SetSoundScale(float(effects));
    sounds.SetMusicScale(float(music));
}

} // namespace qor
