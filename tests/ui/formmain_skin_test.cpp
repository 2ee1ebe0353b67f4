// Skins: pictures from a skin package beside the program, colours from the
// profile, and every name that is not a plain file name treated as missing.
#include "formmain_fixture.h"

#include "media/PackageKey.h"
#include "media/PackageWriter.h"
#include "support/sound_fixtures.h"
#include "ui/FormMainArt.h"
#include "ui/widgets/ImagePanel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

using namespace qor;
using namespace qor::test;

namespace
{

// Builds a one-colour picture encoded as BMP in memory, to be stored as a package entry; the tests
// later read pixel (5, 5) back and compare it with this colour.
QByteArray bitmap(QSize size, const QColor &color)
{
    // RGB32 has no alpha channel, so the pixel read back from the loaded skin comes out as an
    // opaque colour equal to QColor(Qt::red) or QColor(Qt::green).
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A skin of two pictures: a red top-left panel and a green Back button.
void writeSkin(const QString &path)
{
    // The fresh test directory may lack the package's folder, so mkpath creates "skins/",
    // "skins/sub/" or whatever parent the caller names.
    QDir().mkpath(QFileInfo(path).absolutePath());
    PackageWriter writer;
    writer.addEntry("panel_top_left.bmp", bitmap({186, 100}, Qt::red));
    writer.addEntry("bt_back_inactive.bmp", bitmap({134, 24}, Qt::green));
    // The tests expect the window to show these pictures, so they pass only if the window reads
    // the package with kDefaultSkinPackageKey.
    writer.setEncrypted(true, kDefaultSkinPackageKey);
    writer.write(path);
}

// True when the panel still shows the built-in art, meaning its picture equals what
// DrawSkinPicture draws for that entry with the default palette.
bool builtIn(const TImagePanel *panel, const QString &entry)
{
    return panel->Picture() == DrawSkinPicture(entry, DefaultSkinPalette());
}

} // namespace

TEST_F(FormMainFixture, ASkinPackageReplacesPicturesAndTheProfileGivesTheColours)
{
    writeSkin(dir.path() + "/skins/test.dat");
    // The padded name resolves to "skins/test.dat", so surrounding blanks are dropped before the
    // file is looked up; any error would show up in the check that follows.
    profile->Skin = "  test ";
    // These two profile colours are checked later through the palettes of the rooms list and the
    // user label.
    profile->ContentColor = RgbToColor(10, 20, 30);
    profile->Text2Color = RgbToColor(200, 100, 50);
    openWindow();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // (5, 5) lies inside the 186x100 red picture written by writeSkin.
    EXPECT_EQ(form->imTopLeft->Picture().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(form->btBack->GetPicture(TImageButton::Inactive).pixelColor(5, 5), QColor(Qt::green));
    // Entries the package does not hold keep the built-in pictures.
    EXPECT_TRUE(builtIn(form->imTopRight, "panel_top_right.bmp"));
    EXPECT_EQ(form->lvRooms->palette().color(QPalette::Base), ColorToQColor(profile->ContentColor));
    EXPECT_EQ(form->lUserInfo->palette().color(QPalette::WindowText), ColorToQColor(profile->Text2Color));
}

TEST_F(FormMainFixture, AMissingOrHostileSkinNameShowsTheSkinErrorOnce)
{
    // Where a name that walks out of the skins folder would land.
    writeSkin(dir.path() + "/evil.dat");
    // A real package sits where "sub/evil" and "sub\evil" would lead, so only the refusal of the
    // name, not a missing file, can explain the error.
    writeSkin(dir.path() + "/skins/sub/evil.dat");
    for (const QString &name :
         {QStringLiteral("nosuch"), QStringLiteral("../evil"), QStringLiteral("sub/evil"),
          QStringLiteral(".."), dir.path() + "/evil", QStringLiteral("sub\\evil")}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared on each pass, so the count checked below covers only the window built in that
        // pass.
        errors.clear();
        profile->Skin = name;
        TFormMain window(&client, profile.get(), nullptr, nullptr);
        // Exactly one error per window: the refused name is reported once, with no second error
        // for the pictures or colours.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Error while loading skin with message: \r"))
            << errors[0].toStdString();
        EXPECT_TRUE(builtIn(window.imTopLeft, "panel_top_left.bmp"));
        // The colours fall back to the default palette as well, not only the pictures.
        EXPECT_EQ(window.lvRooms->palette().color(QPalette::Base), DefaultSkinPalette().Content);
    }
}

TEST_F(FormMainFixture, ABlankSkinNameKeepsTheBuiltInLook)
{
    // A name of blanks only counts as no skin: no error is reported and LastSkinError stays empty.
    profile->Skin = "   ";
    openWindow();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(form->LastSkinError.isEmpty());
    EXPECT_TRUE(builtIn(form->imTopLeft, "panel_top_left.bmp"));
}

TEST_F(FormMainFixture, TheGamesOwnSkinsLoad)
{
    for (const QString &skin : {QStringLiteral("midnight"), QStringLiteral("meadow")}) {
        SCOPED_TRACE(skin.toStdString());
        QDir().mkpath(dir.path() + "/skins");
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first
        // for the ASSERT to hold.
        QFile::remove(dir.path() + "/skins/" + skin + ".dat");
        ASSERT_TRUE(QFile::copy(testkit::soundAssetPath("skins/" + skin + ".dat"),
                                dir.path() + "/skins/" + skin + ".dat"));
        profile->Skin = skin;
        TFormMain window(&client, profile.get(), nullptr, nullptr);
        EXPECT_TRUE(window.LastSkinError.isEmpty()) << window.LastSkinError.toStdString();
        // Each shipped picture must have the size the window expects for that entry.
        for (const auto &[entry, panel] :
             {std::pair{"panel_top_left.bmp", window.imTopLeft}, std::pair{"bevel_lt.bmp", window.imBevelLT},
              std::pair{"timer.bmp", window.imTimer}})
            EXPECT_EQ(panel->Picture().size(), SkinPictureSize(entry)) << entry;
        EXPECT_FALSE(builtIn(window.imTopLeft, "panel_top_left.bmp"));
        // The Disabled state of the send button must also have a picture.
        EXPECT_FALSE(window.btSend->GetPicture(TImageButton::Disabled).isNull());
    }
}

TEST_F(FormMainFixture, TheSettingsDialogReloadsTheSkinOnlyWhenItsNameChanged)
{
    writeSkin(dir.path() + "/skins/test.dat");
    int settingsShown = 0;
    QString nextSkin;
    FormMainDialogs dialogs;
    // Counts how often the dialog was shown and puts nextSkin into the profile, as if the user had
    // picked it there.
    dialogs.Settings = [&](QWidget *) {
        ++settingsShown;
        profile->Skin = nextSkin;
        return true;
    };
    openWindow(dialogs);
    ASSERT_TRUE(builtIn(form->imTopLeft, "panel_top_left.bmp"));

    nextSkin = "test";
    form->aSettings->trigger();
    // A new name after the dialog loads the package, so the red test picture replaces the built-in
    // one.
    EXPECT_EQ(form->imTopLeft->Picture().pixelColor(5, 5), QColor(Qt::red));

    // The same skin again: the pictures are not loaded anew.
    form->imTopLeft->SetPicture(QImage());
    // The picture was just cleared; it stays null only if the dialog with an unchanged name loads
    // nothing anew.
    form->aSettings->trigger();
    EXPECT_TRUE(form->imTopLeft->Picture().isNull());
    // Both triggers reached the dialog, so the missing reload comes from the unchanged name and
    // not from a skipped dialog.
    EXPECT_EQ(settingsShown, 2);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FormMainFixture, ChoosingSkinsAppliesEachSkinsPicturesAndColoursAndTheDefaultAgain)
{
    // The game's skins as installed: each package with its own colour file
    // in the data folder, and no colour file in the store folder.
    const QString data = dir.path() + "/data/";
    for (const QString &file : {QStringLiteral("midnight.dat"), QStringLiteral("midnight.ini"),
                                QStringLiteral("meadow.dat"), QStringLiteral("meadow.ini")}) {
        QDir().mkpath(data + "skins");
        ASSERT_TRUE(QFile::copy(testkit::soundAssetPath("skins/" + file), data + "skins/" + file));
    }
    // The program folder and the profile's data folder both point at the copied skins.
    client.ProgramFolder = data;
    profile->DataFolder = data;
    // With no colour file in the store folder, the colours must come from the ".ini" beside each
    // package.
    ASSERT_FALSE(QFileInfo::exists(profile->StoreFolder + "skins/midnight.ini"));

    QString nextSkin;
    FormMainDialogs dialogs;
    dialogs.Settings = [&](QWidget *) {
        profile->Skin = nextSkin;
        return true;
    };
    openWindow(dialogs);
    const auto content = [this] { return form->lvRooms->palette().color(QPalette::Base); };
    const auto panel = [this] { return form->lPrepare->palette().color(QPalette::Window); };

    for (const QString &skin : {QStringLiteral("midnight"), QStringLiteral("meadow")}) {
        SCOPED_TRACE(skin.toStdString());
        nextSkin = skin;
        form->aSettings->trigger();
        const TSkinColors colors = profile->SkinColorsOf(skin);
        // The skin's panel colour must differ from this fixed value, so the panel check below can
        // only pass with the skin's own colour.
        ASSERT_NE(colors.Panel, TUserProfile::HexToColor("#D4D2D1"));
        EXPECT_EQ(content(), ColorToQColor(colors.Content));
        EXPECT_EQ(panel(), ColorToQColor(colors.Panel));
        EXPECT_EQ(form->lUserInfo->palette().color(QPalette::WindowText), ColorToQColor(colors.Text2));
        EXPECT_FALSE(builtIn(form->imTopLeft, "panel_top_left.bmp"));
    }

    // An empty name brings back the default palette and the built-in pictures, with no error on
    // the way.
    nextSkin.clear();
    form->aSettings->trigger();
    EXPECT_EQ(content(), DefaultSkinPalette().Content);
    EXPECT_EQ(panel(), DefaultSkinPalette().Panel);
    for (const auto &[entry, picture] :
         {std::pair{"panel_top_left.bmp", form->imTopLeft}, std::pair{"panel_top_right.bmp", form->imTopRight},
          std::pair{"timer.bmp", form->imTimer}})
        EXPECT_TRUE(builtIn(picture, entry)) << entry;
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
