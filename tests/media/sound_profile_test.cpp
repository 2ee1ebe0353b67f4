// The profile's sound operations: music packs followed from run to run, the
// tracks of a newly dropped pack added once, volumes and mute switches
// turned into the two scales.
#include "media/AudioNullOutput.h"
#include "media/PackageWriter.h"
#include "media/ProfileSound.h"
#include "media/Sounds.h"
#include "media/ZPackage.h"
#include "profile/UserProfile.h"
#include "support/profile_fakes.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace qor {
namespace {

// Each test gets a profile in a temporary folder and an AudioLibrary over the null output; packs
// are written under music/ as in a user's data folder.
class ProfileSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        profile = testing::makeTestProfile(dir.path());
        library = std::make_shared<AudioLibrary>(std::make_unique<NullAudioOutput>());
    }

    void writePack(const QString &relative, const QStringList &entries)
    {
        PackageWriter writer;
        for (const QString &entry : entries)
            writer.addEntry(entry, testkit::readSoundFixture("tone-660-300ms.mp3"));
        const QString file = dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        writer.write(file);
    }

    // One program start: scan the music folder, follow the packs, add the
    // new packs' tracks.
    void startProgram()
    {
        // A new TSounds per call, so each call behaves like a separate program run.
        TSounds sounds(library);
        sounds.LoadPacks(dir.filePath("music/"), "*.dat", true);
        SyncMusicPacks(*profile, sounds);
        // Copied before AddNewMusicPackTracks, which empties NewMusicPacks after it has added
        // their tracks.
        newPacksSeen = profile->NewMusicPacks;
        AddNewMusicPackTracks(*profile, sounds);
    }

    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile;
    std::shared_ptr<AudioLibrary> library;
    QStringList newPacksSeen;
};

// Only a pack missing from MusicPacks counts as new; its entries are appended to Tracks in the
// pack's order, duplicates included, and on the next run the pack is known and nothing is added.
TEST_F(ProfileSoundTest, TracksOfANewPackAreAddedOnce)
{
    writePack("music/base.dat", {"theme.mod", "lobby.mp3"});
    profile->MusicPacks = {"base.dat"};
    profile->Tracks = {"lobby.mp3"};

    startProgram();
    EXPECT_TRUE(newPacksSeen.isEmpty());
    EXPECT_EQ(profile->Tracks, QStringList({"lobby.mp3"}));

    // A pack dropped into the music folder (here in a subfolder) between runs.
    writePack("music/extra/new.dat", {"waltz.mod", "lobby.mp3"});
    startProgram();
    EXPECT_EQ(newPacksSeen, QStringList({"new.dat"}));
    EXPECT_EQ(profile->MusicPacks, QStringList({"base.dat", "new.dat"}));
    // In directory order, and a name already in the playlist comes again.
    EXPECT_EQ(profile->Tracks, QStringList({"lobby.mp3", "waltz.mod", "lobby.mp3"}));
    EXPECT_TRUE(profile->NewMusicPacks.isEmpty());

    startProgram();
    EXPECT_TRUE(newPacksSeen.isEmpty());
    EXPECT_EQ(profile->Tracks.size(), 3);
}

// Pack names are compared exactly, so "Base.dat" is new while "base.dat" and the missing
// "gone.dat" are dropped from MusicPacks.
TEST_F(ProfileSoundTest, SyncMusicPacksComparesNamesExactlyAndForgetsRemovedPacks)
{
    writePack("music/Base.dat", {"a.mp3"});
    profile->MusicPacks = {"base.dat", "gone.dat"};
    TSounds sounds(library);
    sounds.LoadPacks(dir.filePath("music/"), "*.dat", true);
    SyncMusicPacks(*profile, sounds);
    EXPECT_EQ(profile->NewMusicPacks, QStringList({"Base.dat"}));
    EXPECT_EQ(profile->MusicPacks, QStringList({"Base.dat"}));
}

// Pack names with commas or blanks must survive Save and Load unchanged; otherwise a later run
// would treat them as new again and add their tracks a second time, giving more than three.
TEST_F(ProfileSoundTest, PackNamesWithCommasOrBlanksAreKnownAgainAfterARestart)
{
    writePack("music/rock, roll.dat", {"a.mp3"});
    writePack("music/ spaced .dat", {"b.mp3"});
    writePack("music/plain.dat", {"c.mp3"});
    profile->Load(TUserProfile::kFileName);
    for (int run = 0; run < 3; ++run) {
        startProgram();
        profile->Save(TUserProfile::kFileName, false);
        profile = testing::makeTestProfile(dir.path());
        profile->Load(TUserProfile::kFileName);
    }
    QStringList tracks = profile->Tracks;
    tracks.sort();
    EXPECT_EQ(tracks, QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    QStringList packs = profile->MusicPacks;
    packs.sort();
    EXPECT_EQ(packs, QStringList({" spaced .dat", "plain.dat", "rock, roll.dat"}));
}

// A null pack leaves the playlist as it was.
TEST_F(ProfileSoundTest, AddPackTracksWithoutAPackDoesNothing)
{
    profile->Tracks = {"x.mp3"};
    AddPackTracks(*profile, nullptr);
    EXPECT_EQ(profile->Tracks, QStringList({"x.mp3"}));
}

// Each scale is volume / 255 unless a mute applies: 51 / 255 = 0.2, 156 / 255 ≈ 0.61; MuteSound
// zeroes only the sound scale, MuteMusic only the music scale, and MuteAll zeroes both.
TEST_F(ProfileSoundTest, ApplyVolumesTurnsVolumesAndMutesIntoScales)
{
    struct Case {
        int sound, music;
        bool muteSound, muteMusic, muteAll;
        float soundScale, musicScale;
    };
    const Case cases[] = {
        {255, 156, false, false, false, 1.0f, 156 / 255.0f},
        {51, 0, false, false, false, 0.2f, 0.0f},
        {255, 255, true, false, false, 0.0f, 1.0f},
        {255, 255, false, true, false, 1.0f, 0.0f},
        {255, 255, false, false, true, 0.0f, 0.0f},
    };
    TSounds sounds(library);
    for (const Case &c : cases) {
        profile->SoundVolume = c.sound;
        profile->MusicVolume = c.music;
        profile->MuteSound = c.muteSound;
        profile->MuteMusic = c.muteMusic;
        profile->MuteAll = c.muteAll;
        ApplyVolumes(*profile, sounds);
        EXPECT_FLOAT_EQ(sounds.SoundScale(), c.soundScale) << c.sound << c.muteSound << c.muteAll;
        EXPECT_FLOAT_EQ(sounds.MusicScale(), c.musicScale) << c.music << c.muteMusic << c.muteAll;
    }
}

} // namespace
} // namespace qor
