// The profile's operations that feed the sound manager: following the music
// packs found in the music folder, adding a new pack's tracks to the
// playlist, and turning volumes and mute switches into the two volume
// scales. They belong to TUserProfile's behaviour, but live here because the
// profile library must not depend on media. Main thread only.
#pragma once

namespace qor {

class TSounds;
class TUserProfile;
class TZPackage;

// NewMusicPacks becomes the packs the sound manager found (LoadPacks) that
// MusicPacks does not name (exact comparison); MusicPacks becomes all found
// packs, in the sound manager's order.
void SyncMusicPacks(TUserProfile &profile, const TSounds &sounds);

// Appends every entry name of `pack`, in directory order, to Tracks (names
// already there are appended again). Nothing happens without a pack.
void AddPackTracks(TUserProfile &profile, const TZPackage *pack);

// The start-up sequence after SyncMusicPacks: the tracks of every new pack
// are added once, then NewMusicPacks is cleared.
void AddNewMusicPackTracks(TUserProfile &profile, const TSounds &sounds);

// Effects scale = SoundVolume / 255, music scale = MusicVolume / 255, each 0
// when its own mute switch or MuteAll is on.
void ApplyVolumes(const TUserProfile &profile, TSounds &sounds);

} // namespace qor
