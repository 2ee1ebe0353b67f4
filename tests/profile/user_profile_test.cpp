// Loading and saving "qor.ini" on real files: the created defaults, the read
// fallbacks, the list encodings and the skin colour file.
#include "profile/IniFile.h"
#include "support/profile_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qor;
using namespace qor::testing;

namespace {

// Tests TUserProfile's Load and Save on real ini files in a temporary folder. It covers what a
// first run writes, which values missing keys yield, how lists and the skin colour file are read,
// and what a save leaves in the file. kDefaultText pins the exact bytes a first Load creates,
// including CRLF line ends and section order. loadFrom writes a given text as qor.ini before
// loading. Several tests save through one profile and load through a second made on the same
// folder to check what reached the disk, while savedIni re-reads the file independently through
// IniFile.
const QByteArray kDefaultText =
    "[MAIN]\r\n[PROXY_PARAMS]\r\nuse_proxy=0\r\nproxy_server=\r\nproxy_port=3128\r\nproxy_username=\r\n"
    "proxy_password=\r\n[TCP_PARAMS]\r\nconnect_timeout=0\r\nread_timeout=-1\r\n[FONTS]\r\n"
    "font_chat_name=Arial\r\nfont_chat_size=10\r\nfont_chat_color=0\r\nfont_chat_style=\r\n"
    "font_userslist_name=Arial\r\nfont_userslist_size=10\r\nfont_userslist_color=0\r\n"
    "font_userslist_style=\r\nfont_away_color=8388608\r\nfont_joinleave_color=8421504\r\n"
    "font_private_to_color=16744576\r\nfont_private_from_color=32768\r\nfont_me_color=10223772\r\n"
    "font_server_color=8421504\r\nfont_errors_color=255\r\nfont_me_italic=0\r\n[GUI]\r\nhide_taskbar=0\r\n"
    "include_time_before_name=0\r\nshow_connected_time=0\r\nalways_on_top=0\r\nshow_send_button=1\r\n"
    "auto_height_game_area=0\r\nauto_jump_caret=1\r\n[SOUNDS]\r\nmusic_volume=156\r\nsound_volume=255\r\n"
    "mute_music=0\r\nmute_sound=0\r\nmute_all=0\r\n[LOGIN]\r\n[LOGINNAMES]\r\n[SERVERIPS]\r\n";

// Every profile built within one test shares the fixture's folder and vault state.
class UserProfileTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir.path() + "/qor.ini"; }
    // Overwrites any earlier qor.ini, so a loop can call it once per case with a fresh profile.
    std::unique_ptr<TUserProfile> loadFrom(const QByteArray &text)
    {
        writeAll(iniPath(), text);
        auto p = makeTestProfile(dir.path(), vault);
        p->Load("qor.ini");
        return p;
    }
    // Uses EXPECT rather than ASSERT so it can return a value. A failed load is reported but the
    // IniFile is still returned.
    IniFile savedIni() const
    {
        IniFile ini(iniPath());
        EXPECT_TRUE(ini.load());
        return ini;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakePasswordVault::State> vault = std::make_shared<FakePasswordVault::State>();
};

} // namespace

TEST_F(UserProfileTest, ConstructsWithTheDocumentedDefaults)
{
    // These are the constructor's values before any Load. A first Load changes several of them,
    // such as MusicVolume from 255 to 156 and ShowSendButton to true.
    auto p = makeTestProfile(dir.path(), vault);
    EXPECT_EQ(p->StoreFolder, dir.path() + "/");
    EXPECT_TRUE(p->MeItalic);
    EXPECT_FALSE(p->ShowSendButton);
    EXPECT_TRUE(p->AutoHeightGameArea);
    EXPECT_EQ(p->MusicVolume, 255);
    EXPECT_EQ(p->AwayColor, 0);
    EXPECT_EQ(p->PanelColor, TUserProfile::HexToColor("#D4D2D1"));
    EXPECT_EQ(p->WinnerColor, 0xDDFFFF); // red in the low byte
    EXPECT_EQ(p->TextColor, 0);
    EXPECT_FALSE(p->ChatFont.Name.isEmpty());
}

TEST_F(UserProfileTest, FirstRunCreatesTheDefaultTextAndReadsTheCreatedDefaults)
{
    auto p = makeTestProfile(dir.path(), vault);
    p->Load("qor.ini");
    // The file written and DefaultText must both match the pinned text byte for byte.
    EXPECT_EQ(readAll(iniPath()), kDefaultText);
    EXPECT_EQ(TUserProfile::DefaultText(), kDefaultText);

    // These values come from the file just created, not from the constructor.
    EXPECT_EQ(p->MusicVolume, 156);
    EXPECT_EQ(p->SoundVolume, 255);
    EXPECT_TRUE(p->ShowSendButton);
    EXPECT_FALSE(p->AutoHeightGameArea);
    EXPECT_FALSE(p->MeItalic);
    EXPECT_TRUE(p->AutoJumpCaret);
    EXPECT_EQ(p->ChatFont, (TProfileFont{"Arial", 10, 0, {}}));
    EXPECT_EQ(p->UsersListFont, (TProfileFont{"Arial", 10, 0, {}}));
    EXPECT_EQ(p->AwayColor, 8388608);
    EXPECT_EQ(p->JoinLeaveColor, 8421504);
    EXPECT_EQ(p->PrivateToColor, 16744576);
    EXPECT_EQ(p->PrivateFromColor, 32768);
    EXPECT_EQ(p->MeColor, 10223772);
    EXPECT_EQ(p->ServerColor, 8421504);
    EXPECT_EQ(p->ErrorsColor, 255);
    EXPECT_TRUE(p->UserName.isEmpty());
    EXPECT_TRUE(p->LoginNames.isEmpty());
    EXPECT_TRUE(p->ServerNames.isEmpty());
    EXPECT_TRUE(p->Tracks.isEmpty());
    EXPECT_TRUE(p->MusicPacks.isEmpty());
    // The default text has no web_host key, so this is the read fallback.
    EXPECT_EQ(p->WebHost, "127.0.0.1:8080");
    // The created file is owner-only.
    EXPECT_EQ(fileMode(iniPath()), 0600);
}

TEST_F(UserProfileTest, MissingKeysGiveTheReadFallbacks)
{
    // The sections exist but hold no keys, so every value is a read fallback. Several differ from
    // the created defaults, such as JoinLeaveColor 0 against 8421504 and AutoHeightGameArea true
    // against 0.
    auto p = loadFrom("[MAIN]\r\n[GUI]\r\n[SOUNDS]\r\n");
    EXPECT_EQ(p->MusicVolume, 255);
    EXPECT_EQ(p->SoundVolume, 255);
    EXPECT_EQ(p->JoinLeaveColor, 0);
    EXPECT_EQ(p->PrivateToColor, 0);
    EXPECT_EQ(p->PrivateFromColor, 0);
    EXPECT_EQ(p->MeColor, 0);
    EXPECT_EQ(p->ServerColor, 0);
    EXPECT_EQ(p->ErrorsColor, 0);
    EXPECT_EQ(p->AwayColor, 8388608);
    EXPECT_TRUE(p->AutoHeightGameArea);
    EXPECT_TRUE(p->MeItalic);
    EXPECT_FALSE(p->ShowSendButton);
    EXPECT_TRUE(p->AutoJumpCaret);
    EXPECT_TRUE(p->AttentionCue) << "the call for attention is on unless turned off";
    EXPECT_FALSE(p->RememberPassword);
    EXPECT_EQ(p->ChatFont, (TProfileFont{"Arial", 10, 0, {}}));
    EXPECT_TRUE(p->Skin.isEmpty());
    EXPECT_EQ(p->WebHost, "127.0.0.1:8080");
}

TEST_F(UserProfileTest, ReadsEveryKeyOfAFullFile)
{
    // Section names match in any case, and remember_password=5 reads as true.
    auto p = loadFrom(
        "[main]\r\nweb_host=games.example:9000\r\n[login]\r\nUserName=Bob\r\nremember_password=5\r\n"
        "current_server_ipname=Europe\r\n[Fonts]\r\nfont_chat_name=Liberation Sans\r\n"
        "font_chat_size=12\r\nfont_chat_color=255\r\nfont_chat_style=0,1\r\n"
        "font_userslist_style=3\r\nfont_me_italic=0\r\n[gui]\r\nalways_on_top=1\r\n"
        "show_connected_time=1\r\n[sounds]\r\nmute_all=1\r\nmusic_volume=300\r\nsound_volume=-4\r\n");
    EXPECT_EQ(p->WebHost, "games.example:9000");
    EXPECT_EQ(p->UserName, "Bob");
    EXPECT_TRUE(p->RememberPassword);
    EXPECT_EQ(p->CurrentServer, "Europe");
    EXPECT_EQ(p->ChatFont, (TProfileFont{"Liberation Sans", 12, 255, {fsBold, fsItalic}}));
    EXPECT_EQ(p->UsersListFont.Style, TFontStyles{fsStrikeOut});
    EXPECT_FALSE(p->MeItalic);
    EXPECT_TRUE(p->AlwaysOnTop);
    EXPECT_TRUE(p->ShowConnectedTime);
    EXPECT_TRUE(p->MuteAll);
    EXPECT_EQ(p->MusicVolume, 255); // volumes are kept to 0..255
    EXPECT_EQ(p->SoundVolume, 0);
}

TEST_F(UserProfileTest, ListsStopAtTheirGaps)
{
    // track2 holds only spaces and counts as a gap, ending Tracks before track3. In LOGINNAMES
    // user2 is missing, so user3 is never reached.
    auto p = loadFrom("[SOUNDS]\r\ntrack1=intro.mod\r\ntrack2=  \r\ntrack3=later.mod\r\n"
                      "[LOGINNAMES]\r\nuser1=Ann\r\nuser3=Cid\r\n");
    EXPECT_EQ(p->Tracks, QStringList{"intro.mod"});
    EXPECT_EQ(p->LoginNames, QStringList{"Ann"});

    // An empty login name still counts; only a missing key ends the list.
    auto q = loadFrom("[LOGINNAMES]\r\nuser1=Ann\r\nuser2=\r\nuser3=Cid\r\n");
    EXPECT_EQ(q->LoginNames, QStringList({"Ann", "", "Cid"}));
}

TEST_F(UserProfileTest, ServerNamesAreTrimmedAndAddressesFollowThem)
{
    // The line without an equals sign is skipped. Names are trimmed, and the addresses stay in the
    // same order as their names.
    auto p = loadFrom("[SERVERIPS]\r\n  Europe One  =10.0.0.1:7000\r\nno equals sign\r\nAsia=10.0.0.2\r\n");
    EXPECT_EQ(p->ServerNames, QStringList({"Europe One", "Asia"}));
    EXPECT_EQ(p->ServerAddresses, QStringList({"10.0.0.1:7000", "10.0.0.2"}));
}

TEST_F(UserProfileTest, MusicPacksAreSavedLastToFirst)
{
    // Spaces around the whole list and around each name are dropped on read.
    auto p = loadFrom("[SOUNDS]\r\nmusic_packs= first.dat, second.dat \r\n");
    EXPECT_EQ(p->MusicPacks, QStringList({"first.dat", "second.dat"}));
    p->Save("qor.ini", false);
    // The saved text lists the packs last to first.
    EXPECT_EQ(savedIni().readString("SOUNDS", "music_packs"), "second.dat, first.dat");

    auto q = makeTestProfile(dir.path(), vault);
    q->Load("qor.ini");
    // Compared as sets, since the reversed text loads back in the other order.
    EXPECT_EQ(QSet<QString>(q->MusicPacks.begin(), q->MusicPacks.end()),
              QSet<QString>({"first.dat", "second.dat"}));
}

TEST_F(UserProfileTest, SaveWritesEveryPropertyAndLoadReadsItBack)
{
    auto p = makeTestProfile(dir.path(), vault);
    p->Load("qor.ini");
    // SetUserName also puts the name into LoginNames, as the reloaded list shows.
    p->SetUserName("Zoë");
    p->AddLoginName("alice");
    p->CurrentServer = "Main";
    p->ServerNames = {"Main", "Backup"};
    p->ServerAddresses = {"10.1.1.1:7000", "10.1.1.2:7000"};
    p->ChatFont = {"Liberation Serif", 14, 8388608, {fsBold, fsUnderline}};
    p->UsersListFont = {"Liberation Mono", 9, 255, {fsItalic}};
    p->AwayColor = 1;
    p->JoinLeaveColor = 2;
    p->PrivateToColor = 3;
    p->PrivateFromColor = 4;
    p->MeColor = 5;
    p->ServerColor = 6;
    p->ErrorsColor = 7;
    p->MeItalic = true;
    p->Skin = "";
    p->HideTaskbar = p->AlwaysOnTop = p->IncludeTimeBeforeName = p->ShowConnectedTime = true;
    p->ShowSendButton = false;
    p->AutoHeightGameArea = true;
    p->AutoJumpCaret = false;
    p->AttentionCue = false;
    p->MusicVolume = 10;
    p->SoundVolume = 20;
    p->MuteAll = p->MuteMusic = p->MuteSound = true;
    p->Tracks = {"a.mod", "b.mp3"};
    p->MusicPacks = {"one.dat"};
    // NewMusicPacks is never written, so the reloaded profile has none.
    p->NewMusicPacks = {"never-stored.dat"};
    p->Save("qor.ini", true);

    const IniFile ini = savedIni();
    EXPECT_EQ(ini.readString("FONTS", "font_chat_style"), "0,2");
    // After the last track, the next track key is written empty as an end marker, and nothing
    // beyond it.
    EXPECT_EQ(ini.readString("SOUNDS", "track3", "missing"), ""); // the end marker
    EXPECT_FALSE(ini.hasKey("SOUNDS", "track4"));
    EXPECT_EQ(ini.readString("PROXY_PARAMS", "proxy_port"), "3128"); // keys of others untouched

    auto q = makeTestProfile(dir.path(), vault);
    q->Load("qor.ini");
    EXPECT_EQ(q->UserName, "Zoë");
    // Login names come back in the order they were added.
    EXPECT_EQ(q->LoginNames, QStringList({"Zoë", "alice"}));
    EXPECT_EQ(q->CurrentServer, "Main");
    EXPECT_EQ(q->ServerNames, p->ServerNames);
    EXPECT_EQ(q->ServerAddresses, p->ServerAddresses);
    EXPECT_EQ(q->ChatFont, p->ChatFont);
    EXPECT_EQ(q->UsersListFont, p->UsersListFont);
    EXPECT_EQ((std::vector{q->AwayColor, q->JoinLeaveColor, q->PrivateToColor, q->PrivateFromColor,
                           q->MeColor, q->ServerColor, q->ErrorsColor}),
              (std::vector<TColor>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(q->MeItalic);
    EXPECT_TRUE(q->HideTaskbar && q->AlwaysOnTop && q->IncludeTimeBeforeName && q->ShowConnectedTime);
    EXPECT_FALSE(q->ShowSendButton);
    EXPECT_TRUE(q->AutoHeightGameArea);
    EXPECT_FALSE(q->AutoJumpCaret);
    EXPECT_FALSE(q->AttentionCue);
    // attention_cue is written even though the default text has no such key.
    EXPECT_EQ(ini.readString("GUI", "attention_cue"), "0");
    EXPECT_EQ(q->MusicVolume, 10);
    EXPECT_EQ(q->SoundVolume, 20);
    EXPECT_TRUE(q->MuteAll && q->MuteMusic && q->MuteSound);
    EXPECT_EQ(q->Tracks, p->Tracks);
    EXPECT_EQ(q->MusicPacks, p->MusicPacks);
    EXPECT_TRUE(q->NewMusicPacks.isEmpty());
}

TEST_F(UserProfileTest, ShorterPlaylistEndsAtItsMarkerWhileOlderKeysStay)
{
    // Keys the profile does not manage, such as ignoredusers_ entries, must survive a save.
    auto p = loadFrom("[MAIN]\r\nignoredusers_bob=x\r\n[SOUNDS]\r\ntrack1=a\r\ntrack2=b\r\ntrack3=c\r\n");
    p->Tracks = {"z"};
    p->Save("qor.ini", false);
    const IniFile ini = savedIni();
    EXPECT_EQ(ini.readString("SOUNDS", "track1"), "z");
    EXPECT_EQ(ini.readString("SOUNDS", "track2", "missing"), "");
    EXPECT_EQ(ini.readString("SOUNDS", "track3"), "c"); // never deleted, never read
    EXPECT_EQ(ini.readString("MAIN", "ignoredusers_bob"), "x");

    auto q = makeTestProfile(dir.path(), vault);
    q->Load("qor.ini");
    EXPECT_EQ(q->Tracks, QStringList{"z"});
}

TEST_F(UserProfileTest, AddLoginNameIgnoresCaseAndKeepsTheListSorted)
{
    auto p = makeTestProfile(dir.path(), vault);
    p->AddLoginName("charlie");
    p->AddLoginName("Alice");
    // A name already present in another case is not added again.
    p->AddLoginName("ALICE");
    p->AddLoginName("bob");
    // UserName keeps the caller's spelling, but no new login name is added, since a
    // case-insensitive match exists.
    p->SetUserName("CHARLIE");
    EXPECT_EQ(p->UserName, "CHARLIE");
    EXPECT_EQ(p->LoginNameCount(), 3);
    p->AddLoginName("dave"); // sorts the list first, then appends
    EXPECT_EQ(p->LoginNames, QStringList({"Alice", "bob", "charlie", "dave"}));
    EXPECT_EQ(p->LoginName(1), "bob");
}

TEST_F(UserProfileTest, SkinColoursComeFromTheSkinFileWithFallbacks)
{
    // Section and key names match in any case. winner=bad goes through HexToColor to 0, while a
    // missing key keeps that colour's fallback.
    writeAll(dir.path() + "/skins/night.ini", "[colours]\r\nPANEL=#102030\r\ntext=#ff0000\r\nwinner=bad\r\n");
    auto p = loadFrom("[GUI]\r\nskin=night\r\n");
    EXPECT_EQ(p->PanelColor, 0x302010);
    EXPECT_EQ(p->TextColor, 255);
    EXPECT_EQ(p->WinnerColor, 0);                                      // a bad value reads as 0
    EXPECT_EQ(p->DarkPanelColor, TUserProfile::HexToColor("#B7B9BC")); // missing key: the fallback
    // The skin file is looked up as skins/<name>.ini under the store folder.
    EXPECT_EQ(p->SkinColorsPath(), dir.path() + "/skins/night.ini");

    // Without a skin the colours stay as they were; a name that is not a plain
    // file name is a missing skin, whatever lies at the path it points to.
    writeAll(dir.path() + "/outside.ini", "[COLOURS]\r\npanel=#FFFFFF\r\n");
    // An empty skin leaves the colours untouched. Each other name here is rejected, which resets
    // PanelColor to its fallback instead of reading outside.ini.
    for (const char *skin : {"", "../outside", "..", "a/b"}) {
        auto q = loadFrom(QByteArray("[GUI]\r\nskin=") + skin + "\r\n");
        // Setting a marker value before reloading shows whether Load touched the colours at all.
        q->PanelColor = 42;
        q->Load("qor.ini");
        EXPECT_EQ(q->PanelColor, *skin ? TUserProfile::HexToColor("#D4D2D1") : 42) << skin;
    }
}

TEST_F(UserProfileTest, UnreadableSettingsFileIsAnErrorNotAnOverwrite)
{
    // A folder in place of the file makes Load throw ProfileError instead of writing defaults over
    // it.
    QDir(dir.path()).mkdir("qor.ini");
    auto p = makeTestProfile(dir.path(), vault);
    EXPECT_THROW(p->Load("qor.ini"), ProfileError);
    QString asked;
    p->Prompts.AskYesNo = [&](const QString &text) {
        asked = text;
        return false;
    };
    // Save reports its failure through the prompt and leaves the folder where the file should be.
    p->Save("qor.ini", true);
    EXPECT_TRUE(
        asked.startsWith("Error while saving qor.ini to folder " + dir.path() + "/ with message: \n\""))
        << asked.toStdString();
    EXPECT_TRUE(QFileInfo(dir.path() + "/qor.ini").isDir());
}

TEST_F(UserProfileTest, ChatHistoryLinesComeFromTheFileAtLeastOne)
{
    const struct {
        const char *value; // null: no key
        int lines;
    } cases[] = {
        {nullptr, TUserProfile::kDefaultChatHistoryLines},
        {"500", 500},
        {"0", 1},
        {"-20", 1},
        {"lots", TUserProfile::kDefaultChatHistoryLines},
    };
    for (const auto &c : cases) {
        // A null value leaves the key out of the file entirely.
        const QByteArray line = c.value ? QByteArray("chat_history_lines=") + c.value + "\r\n" : QByteArray();
        // Values below 1 are raised to 1, and text that is not a number gives the default.
        auto p = loadFrom("[GUI]\r\n" + line);
        EXPECT_EQ(p->ChatHistoryLines, c.lines) << line.constData();
        // Setting 7 before saving shows that Save does not write ChatHistoryLines back to the
        // file.
        p->ChatHistoryLines = 7;
        p->Save("qor.ini", false);
        // The file keeps what the user wrote there.
        EXPECT_EQ(savedIni().readString("GUI", "chat_history_lines", "none"), c.value ? c.value : "none");
    }
    EXPECT_EQ(TUserProfile::kDefaultChatHistoryLines, 2000);
}
