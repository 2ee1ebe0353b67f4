// The settings dialog on a real profile in a temporary folder, a sound
// manager over the null output, and music packs and skins on disk.
#include "ui/FormSettings.h"
#include "ui/FormSettingsColorBox.h"

#include "media/AudioLibrary.h"
#include "media/AudioNullOutput.h"
#include "media/PackageWriter.h"
#include "media/ProfileSound.h"
#include "media/Sounds.h"
#include "support/dialogs_modal.h"
#include "support/engine_wait.h"
#include "support/engine_event_log.h" // readable QString in failures
#include "support/profile_fakes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qor;

namespace
{

// Each test gets a fresh track cache and a real profile loaded from its own temporary folder. It
// also gets a sound manager over the null output, so volume scales can be read without any audio
// device.
class SettingsDialog : public ::testing::Test
{
  protected:
    SettingsDialog()
    {
        // TrackCache is shared by every settings dialog. Resetting it here makes Scans count from
        // zero in each test.
        TrackCache() = TrackScanCache{};
        folder = dir.path();
        profile = qor::testing::makeTestProfile(folder);
        profile->StoreFolder = folder + "/";
        profile->Load(TUserProfile::kFileName);
        sounds =
            std::make_unique<TSounds>(std::make_shared<AudioLibrary>(std::make_unique<NullAudioOutput>()));
    }

    // writePack creates any missing parent folders and writes a package whose entries hold "data
    // of <name>".
    void writePack(const QString &relativePath, const QStringList &entries)
    {
        PackageWriter writer;
        for (const QString &e : entries)
            writer.addEntry(e, QByteArray("data of ") + e.toLatin1());
        QDir().mkpath(QFileInfo(folder + "/" + relativePath).absolutePath());
        writer.write(folder + "/" + relativePath);
    }

    std::unique_ptr<TFormSettings> makeDialog()
    {
        auto d = std::make_unique<TFormSettings>(nullptr, profile.get(), sounds.get(), folder);
        // AskYesNo is replaced so no question box opens. Each question is recorded, and the test
        // decides the reply through answer.
        d->AskYesNo = [this](const QString &q) {
            questions << q;
            return answer;
        };
        return d;
    }

    // Each pack line reads "name: track1,track2". " (collapsed)" is added only when the pack has
    // tracks and is not expanded, and a pack without tracks reads "name: ".
    static QStringList treeText(QTreeWidget *tree)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *pack = tree->topLevelItem(i);
            QStringList children;
            for (int j = 0; j < pack->childCount(); ++j)
                children << pack->child(j)->text(0);
            out << pack->text(0) + ": " + children.join(",") +
                       (pack->childCount() == 0 || pack->isExpanded() ? "" : " (collapsed)");
        }
        return out;
    }

    // listText returns the visible text of each playlist row, in order.
    static QStringList listText(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TUserProfile> profile;
    std::unique_ptr<TSounds> sounds;
    // questions gathers every AskYesNo text, and answer is the reply to all of them until a test
    // changes it.
    QStringList questions;
    bool answer = true;
};

TEST_F(SettingsDialog, OkWritesEveryControlBackAndReportsTheSkinChange)
{
    writePack("skins/Night.dat", {"logo.bmp"});
    profile->ChatFont = {"Liberation Sans", 11, 0x112233, {fsBold}};
    profile->JoinLeaveColor = RgbToColor(0, 128, 0);
    profile->MeItalic = false;
    profile->AlwaysOnTop = false;
    profile->ShowSendButton = true;
    profile->MusicVolume = 100;
    profile->Tracks = {"a.mod", "b.mod"};
    profile->Skin.clear();

    // The callback runs inside Run's modal loop. It first checks what was loaded from the profile,
    // then makes the user's changes, and then clicks OK.
    test::onNextModal<TFormSettings>([](TFormSettings *d) {
        // What the dialog shows of the profile.
        EXPECT_EQ(d->pcMain->currentWidget(), d->tsFonts);
        EXPECT_EQ(d->eFontChat->text(), "Liberation Sans");
        EXPECT_TRUE(d->eFontChat->isReadOnly());
        // The colour box names the join and leave colour (0, 128, 0) "Green".
        EXPECT_EQ(d->tFontColorJoin->Caption(), "Green");
        EXPECT_FALSE(d->cbFontMeItalic->isChecked());
        EXPECT_TRUE(d->cbShowSendButton->isChecked());
        EXPECT_EQ(d->slMusic->value(), 100);
        EXPECT_EQ(d->PlaylistNames(), QStringList({"a.mod", "b.mod"}));
        EXPECT_EQ(d->cbSkin->currentText(), "<default>");

        // The user's changes.
        d->ChooseColor = [](const QColor &) { return std::optional<QColor>(QColor(255, 0, 0)); };
        // The font chooser returns Liberation Serif at 14 point, italic and not bold. The test
        // expects these to replace the name, size and style of the chat font.
        d->ChooseFont = [](const QFont &current) {
            QFont f = current;
            f.setFamily("Liberation Serif");
            f.setPointSize(14);
            f.setItalic(true);
            f.setBold(false);
            return std::optional<QFont>(f);
        };
        QTest::mouseClick(d->tFontColorErrors, Qt::LeftButton);
        QTest::mouseClick(d->btFontChat, Qt::LeftButton);
        d->cbFontMeItalic->click();
        d->cbAlwaysOnTop->click();
        d->cbShowSendButton->click();
        d->slMusic->setValue(200);
        d->btMuteSound->click();
        // Choosing Night over the empty skin is what makes Run report SkinChanged.
        d->cbSkin->setCurrentText("Night");
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    const SettingsResult result = TFormSettings::Run(nullptr, profile.get(), sounds.get(), folder);

    EXPECT_TRUE(result.Accepted);
    EXPECT_TRUE(result.SkinChanged);
    EXPECT_EQ(profile->Skin, "Night");
    EXPECT_EQ(profile->ErrorsColor, RgbToColor(255, 0, 0));
    EXPECT_EQ(profile->JoinLeaveColor, RgbToColor(0, 128, 0));
    EXPECT_EQ(profile->ChatFont.Name, "Liberation Serif");
    EXPECT_EQ(profile->ChatFont.Size, 14);
    EXPECT_EQ(profile->ChatFont.Color, 0x112233); // the font dialog edits no colour
    // The style must now be exactly italic: the bold flag from the profile is dropped.
    EXPECT_TRUE(profile->ChatFont.Style == TFontStyles({fsItalic}));
    EXPECT_TRUE(profile->MeItalic);
    EXPECT_TRUE(profile->AlwaysOnTop);
    EXPECT_FALSE(profile->ShowSendButton);
    EXPECT_EQ(profile->MusicVolume, 200);
    EXPECT_TRUE(profile->MuteSound);
    // The playlist was not touched, so the tracks are written back unchanged.
    EXPECT_EQ(profile->Tracks, QStringList({"a.mod", "b.mod"}));
}

TEST_F(SettingsDialog, CancelPutsTheProfileVolumesBackAndKeepsTheProfile)
{
    profile->MusicVolume = 100;
    profile->SoundVolume = 60;
    profile->MuteMusic = false;
    // ApplyVolumes sets the manager's scales from the profile as volume/255. For example, 100
    // becomes 100/255, about 0.392, and 60 becomes 60/255.
    ApplyVolumes(*profile, *sounds);

    test::onNextModal<TFormSettings>([this](TFormSettings *d) {
        // Moving the slider changes the heard volume at once, before OK: 252 gives a scale of
        // 252/255.
        d->slMusic->setValue(252);
        EXPECT_FLOAT_EQ(sounds->MusicScale(), 252 / 255.0f); // heard at once
        d->btMuteSound->click();
        EXPECT_FLOAT_EQ(sounds->SoundScale(), 0.0f);
        d->aCancel->trigger();
    });
    // Cancel must put back the scales the profile had, 100/255 for music and 60/255 for sound, and
    // must leave the profile unchanged.
    const SettingsResult result = TFormSettings::Run(nullptr, profile.get(), sounds.get(), folder);

    EXPECT_FALSE(result.Accepted);
    EXPECT_FLOAT_EQ(sounds->MusicScale(), 100 / 255.0f);
    EXPECT_FLOAT_EQ(sounds->SoundScale(), 60 / 255.0f);
    EXPECT_EQ(profile->MusicVolume, 100);
    EXPECT_FALSE(profile->MuteSound);

    // Esc undoes the same way.
    test::onNextModal<TFormSettings>([this](TFormSettings *d) {
        // Mute all sets the music scale to 0 at once, and Escape must undo it just as Cancel does.
        d->btMuteAll->click();
        EXPECT_FLOAT_EQ(sounds->MusicScale(), 0.0f);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(TFormSettings::Run(nullptr, profile.get(), sounds.get(), folder).Accepted);
    EXPECT_FLOAT_EQ(sounds->MusicScale(), 100 / 255.0f);
    EXPECT_FALSE(profile->MuteAll);
}

TEST_F(SettingsDialog, MuteAllSilencesBothAndReleasingHonoursASingleMute)
{
    profile->MusicVolume = 128;
    profile->SoundVolume = 64;
    profile->MuteSound = true;
    profile->MuteAll = false;
    auto d = makeDialog();
    // Loading applies the profile at once: music plays at 128/255, while sound is 0 because
    // MuteSound is set, and its slider is disabled.
    d->LoadFromProfile();
    EXPECT_FLOAT_EQ(sounds->MusicScale(), 128 / 255.0f);
    EXPECT_FLOAT_EQ(sounds->SoundScale(), 0.0f);
    EXPECT_FALSE(d->slSfx->isEnabled());

    // Mute all sets both scales to 0 and disables both sliders, their labels and both single mute
    // buttons.
    d->btMuteAll->click();
    EXPECT_FLOAT_EQ(sounds->MusicScale(), 0.0f);
    EXPECT_FLOAT_EQ(sounds->SoundScale(), 0.0f);
    for (QWidget *w : std::initializer_list<QWidget *>{d->slMusic, d->slSfx, d->lMusic, d->lSfx,
                                                       d->btMuteMusic, d->btMuteSound})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // Releasing mute all brings music back to 128/255. Sound stays at 0 and its slider stays
    // disabled because MuteSound is still set.
    d->btMuteAll->click();
    EXPECT_FLOAT_EQ(sounds->MusicScale(), 128 / 255.0f);
    EXPECT_FLOAT_EQ(sounds->SoundScale(), 0.0f); // its own mute is still down
    EXPECT_TRUE(d->slMusic->isEnabled());
    EXPECT_FALSE(d->slSfx->isEnabled());

    // Releasing the sound mute restores 64/255. The slider then maps its maximum of 255 to a full
    // scale of 1.0, moving 4 per step.
    d->btMuteSound->click();
    EXPECT_FLOAT_EQ(sounds->SoundScale(), 64 / 255.0f);
    d->slSfx->setValue(255);
    EXPECT_FLOAT_EQ(sounds->SoundScale(), 1.0f);
    EXPECT_EQ(d->slSfx->singleStep(), 4);
    EXPECT_EQ(d->slSfx->maximum(), 255);
}

TEST_F(SettingsDialog, SkinListNamesFilesWithoutExtensionAndMatchesIgnoringCase)
{
    // Ocean.dat lies in a subfolder and must still be listed. readme.txt must not appear in the
    // list.
    writePack("skins/Night.dat", {"logo.bmp"});
    writePack("skins/more/Ocean.dat", {"logo.bmp"});
    qor::testing::writeAll(folder + "/skins/readme.txt", "not a skin");

    struct Case {
        QString profileSkin;
        QString shown;
    };
    for (const Case &c :
         {Case{"night", "Night"}, Case{"OCEAN", "Ocean"}, Case{"", "<default>"}, Case{"Gone", "<default>"}}) {
        profile->Skin = c.profileSkin;
        auto d = makeDialog();
        d->LoadFromProfile();
        QStringList items;
        for (int i = 0; i < d->cbSkin->count(); ++i)
            items << d->cbSkin->itemText(i);
        EXPECT_EQ(items, QStringList({"<default>", "Night", "Ocean"}));
        EXPECT_EQ(d->cbSkin->currentText(), c.shown) << c.profileSkin.toStdString();
    }

    profile->Skin = "Night";
    auto d = makeDialog();
    d->LoadFromProfile();
    // Index 0 is "<default>", and saving it writes an empty skin to the profile.
    d->cbSkin->setCurrentIndex(0);
    d->SaveToProfile();
    EXPECT_EQ(profile->Skin, "");
}

TEST_F(SettingsDialog, ChoosingASkinRestylesTheDialogAtOnceAndTheDefaultUndoesIt)
{
    writePack("skins/Night.dat", {"logo.bmp"});
    // Night.ini's COLOURS section gives the panel colour #102030, which the test then looks for on
    // the skin label.
    qor::testing::writeAll(folder + "/skins/Night.ini",
                           "[COLOURS]\r\npanel=#102030\r\ncontent=#203040\r\ntext=#F0F0F0\r\n");
    profile->Skin.clear();
    auto d = makeDialog();
    d->LoadFromProfile();
    d->show();
    // The label's colour is read at pixel (1, 1) of a fresh grab each time, so each check shows
    // how the dialog looks after the last choice.
    const auto labelBackground = [&] { return d->lSkin->grab().toImage().pixelColor(1, 1); };
    const QColor plain = labelBackground();
    // The default look must differ from Night's panel colour, otherwise the checks below would
    // prove nothing.
    ASSERT_NE(plain, QColor(0x10, 0x20, 0x30));

    d->cbSkin->setCurrentText("Night");
    EXPECT_EQ(labelBackground(), QColor(0x10, 0x20, 0x30));
    d->cbSkin->setCurrentIndex(0);
    // Going back to index 0 restores the default colour at once.
    EXPECT_EQ(labelBackground(), plain);
    // Only OK writes the choice.
    EXPECT_TRUE(profile->Skin.isEmpty());
}

TEST_F(SettingsDialog, TracksAreScannedOnceARunAndAgainOnRescan)
{
    writePack("music/pack_a.dat", {"one.mod", "two.mp3"});
    writePack("music/sub/pack_b.dat", {"three.it"});
    auto d = makeDialog();
    d->LoadFromProfile();
    EXPECT_EQ(TrackCache().Scans, 0); // only the Sound page asks for the tree
    d->pcMain->setCurrentWidget(d->tsSounds);
    // Opening the Sound page runs one scan. Packs in the music folder are listed before those in
    // its subfolder.
    EXPECT_EQ(TrackCache().Scans, 1);
    EXPECT_EQ(treeText(d->tvTracks), QStringList({"pack_a: one.mod,two.mp3", "pack_b: three.it"}));
    // The tree must be visible within the dialog, unless the dialog itself is not shown.
    EXPECT_TRUE(d->tvTracks->isVisibleTo(d.get()) || !d->isVisible());

    // A pack added meanwhile is not seen until Rescan.
    writePack("music/pack_c.dat", {"four.mod"});
    // A new dialog reuses the cached scan. Scans stays at 1 and pack_c is not listed, even though
    // its file now exists.
    d.reset();
    auto again = makeDialog();
    again->LoadFromProfile();
    again->pcMain->setCurrentWidget(again->tsSounds);
    EXPECT_EQ(TrackCache().Scans, 1);
    EXPECT_EQ(treeText(again->tvTracks).size(), 2);

    // Rescan scans the disk again. pack_c is now listed with the other pack of the music folder,
    // ahead of pack_b from the subfolder.
    again->aRefreshTracks->trigger();
    EXPECT_EQ(TrackCache().Scans, 2);
    EXPECT_EQ(treeText(again->tvTracks),
              QStringList({"pack_a: one.mod,two.mp3", "pack_c: four.mod", "pack_b: three.it"}));
}

TEST_F(SettingsDialog, ADamagedPackEndsTheScanWithWhatWasFound)
{
    writePack("music/a_good.dat", {"one.mod"});
    qor::testing::writeAll(folder + "/music/b_bad.dat", QByteArray("not a package at all"));
    writePack("music/c_later.dat", {"two.mod"});
    auto d = makeDialog();
    // FillTracksTree(false) fills the tree straight away, without opening the Sound page.
    d->FillTracksTree(false);
    // The scan stops at the damaged pack. b_bad is listed with no tracks, c_later is never
    // reached, and the cache holds only the two packs seen.
    EXPECT_EQ(treeText(d->tvTracks), QStringList({"a_good: one.mod", "b_bad: "}));
    EXPECT_EQ(TrackCache().Packs.size(), 2u);
    // The scanning label must be hidden again once the scan has ended, even though it stopped
    // early.
    EXPECT_EQ(d->findChild<QLabel *>("lScanning")->isVisibleTo(d.get()), false);
}

TEST_F(SettingsDialog, AddingTracksFromTheTree)
{
    writePack("music/pack_a.dat", {"one.mod", "two.mod"});
    auto d = makeDialog();
    d->LoadFromProfile();
    d->FillTracksTree(false);
    QTreeWidgetItem *pack = d->tvTracks->topLevelItem(0);
    QTreeWidgetItem *two = pack->child(1);

    // The add button stays disabled until something in the tree is selected.
    EXPECT_FALSE(d->btAddToPlaylist->isEnabled());
    d->tvTracks->setCurrentItem(pack);
    // With a pack selected, the menu entry names the pack, and adding puts all its tracks in the
    // playlist in pack order.
    EXPECT_EQ(d->pmiAddToList->text(), "Add all tracks from \"pack_a\" to playlist");
    EXPECT_TRUE(d->btAddToPlaylist->isEnabled());
    d->btAddToPlaylist->click();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"one.mod", "two.mod"}));

    // A double-click on a pack adds nothing; on a track it adds the track again.
    emit d->tvTracks->itemDoubleClicked(pack, 0);
    EXPECT_EQ(d->plUserTracks->count(), 2);
    d->tvTracks->setCurrentItem(two);
    EXPECT_EQ(d->pmiAddToList->text(), "Add track \"two.mod\" to playlist");
    emit d->tvTracks->itemDoubleClicked(two, 0);
    // One double-click on two.mod and one trigger of the menu entry each add it, giving four
    // entries. The rows are numbered from 1 as "n. name".
    d->pmiAddToList->trigger();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"one.mod", "two.mod", "two.mod", "two.mod"}));
    EXPECT_EQ(listText(d->plUserTracks),
              QStringList({"1. one.mod", "2. two.mod", "3. two.mod", "4. two.mod"}));

    d->SaveToProfile();
    // SaveToProfile writes the playlist in order, duplicates included.
    EXPECT_EQ(profile->Tracks, QStringList({"one.mod", "two.mod", "two.mod", "two.mod"}));
}

TEST_F(SettingsDialog, EditingThePlaylist)
{
    profile->Tracks = {"a", "b", "c"};
    auto d = makeDialog();
    d->LoadFromProfile();
    d->show();
    QListWidget *list = d->plUserTracks;
    // Delete needs a selection, while Clear only needs a playlist that is not empty.
    EXPECT_FALSE(d->aDeleteTrack->isEnabled());
    EXPECT_TRUE(d->aClearPlaylist->isEnabled());

    // The first item up and the last item down stay where they are.
    list->setCurrentRow(0);
    d->btMoveTrackUp->click();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"a", "b", "c"}));
    // Moving "a" down swaps it with "b", and the current row follows the item to row 1.
    d->btMoveTrackDown->click();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(2);
    d->btMoveTrackDown->click();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(listText(list), QStringList({"1. b", "2. a", "3. c"}));

    // Delete on the last item removes it and leaves no selection.
    list->setFocus();
    // The Delete key on the focused list removes the current item, here the last one "c".
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(d->PlaylistNames(), QStringList({"b", "a"}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(d->aDeleteTrack->isEnabled());

    // Deleting in the middle keeps the selection at the same position.
    d->PlaylistNames();
    list->setCurrentRow(0);
    // After deleting row 0 of {b, a}, "a" moves to row 0 and stays selected there.
    d->aDeleteTrack->trigger();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"a"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());

    answer = false;
    // When the answer is no, the question is recorded and the playlist is kept. When it is yes,
    // the list is emptied and Clear becomes disabled.
    d->btClearList->click();
    EXPECT_EQ(questions, QStringList({"Delete all tracks from playlist?"}));
    EXPECT_EQ(list->count(), 1);
    answer = true;
    d->aClearPlaylist->trigger();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(d->aClearPlaylist->isEnabled());
}

TEST_F(SettingsDialog, DefaultPlaylistTakesEveryTrackOfTheTreeInOrder)
{
    writePack("music/pack_a.dat", {"one.mod", "two.mod"});
    writePack("music/pack_b.dat", {"three.mod"});
    profile->Tracks = {"mine"};
    auto d = makeDialog();
    d->LoadFromProfile();
    d->FillTracksTree(false);
    answer = false;
    // A no answer keeps the user's own playlist unchanged.
    d->btDefaultList->click();
    EXPECT_EQ(d->PlaylistNames(), QStringList({"mine"}));
    answer = true;
    // A yes answer replaces the playlist with every track of the tree, pack by pack in tree order.
    d->aDefaultPlaylist->trigger();
    EXPECT_EQ(questions.last(), "Restore playlist to an initial kind?");
    EXPECT_EQ(d->PlaylistNames(), QStringList({"one.mod", "two.mod", "three.mod"}));
}

TEST(SettingsColorBox, NamesAndReadableTextColours)
{
    struct Case {
        TColor color;
        const char *name;
        QColor text;
    };
    // Known colours get their names and any other colour gets #RRGGBB. The text colour switches
    // between white and black, and these two rows pin where the switch falls: (131, 0, 0) gets
    // black and (130, 130, 130) gets white.
    const Case cases[] = {
        {RgbToColor(0, 0, 0), "Black", Qt::white},
        {RgbToColor(0, 0, 128), "Navy", Qt::white},
        {RgbToColor(255, 255, 0), "Yellow", Qt::black},
        {RgbToColor(131, 0, 0), "#830000", Qt::black}, // just above 130
        {RgbToColor(130, 130, 130), "#828282", Qt::white},
        {RgbToColor(0x12, 0x34, 0x56), "#123456", Qt::white},
    };
    for (const Case &c : cases) {
        SettingsColorBox box;
        box.SetColor(c.color);
        EXPECT_EQ(box.Caption(), c.name);
        EXPECT_EQ(box.TextColor(), c.text) << c.name;
    }
}

} // namespace

namespace
{

TEST_F(SettingsDialog, ASecondRescanWhileTheFirstRunsAddsNothing)
{
    writePack("music/pack_a.dat", {"one.mod", "two.mp3"});
    auto d = makeDialog();
    d->show();
    // The second click waits in the queue; the scan lets it through while
    // it shows "Scanning...".
    QTimer::singleShot(0, d.get(), [&] { d->btRescan->click(); });
    // This click starts the scan, and the click queued above arrives while that scan is still
    // running.
    d->btRescan->click();
    // pumpEvents lets the queued click and the scan run to the end before the results are checked.
    test::pumpEvents(20);
    EXPECT_EQ(treeText(d->tvTracks), QStringList({"pack_a: one.mod,two.mp3"}));
    // Only one pack with its two entries may be in the cache, and Rescan must be enabled again
    // once the scan is done.
    ASSERT_EQ(TrackCache().Packs.size(), 1u);
    EXPECT_EQ(TrackCache().Packs[0].Entries, QStringList({"one.mod", "two.mp3"}));
    EXPECT_TRUE(d->aRefreshTracks->isEnabled());
}

} // namespace
