// Where the program finds its data and keeps "qor.ini" when nobody chose a
// folder: a build tree, an install below a prefix, a program folder that
// cannot be written. Real folders in a temporary directory.
#include "profile/DataFolder.h"
#include "support/profile_fakes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace qor;
using namespace qor::testing;

namespace {

class DataFolderTest : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return dir.path() + "/" + relative; }
    void makeData(const QString &folder) const { writeAll(path(folder) + "/sfx.dat", "sounds"); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DataFolderTest, TheDataIsFoundBesideTheProgramOrInTheInstalledShareFolder)
{
    // A build tree: the data beside the program wins over an installed copy.
    makeData("build/bin");
    makeData("build/share/qor");
    EXPECT_EQ(FindDataFolder(path("build/bin")), path("build/bin/"));

    // An install below a prefix: bin/ holds only programs.
    QDir().mkpath(path("prefix/bin"));
    makeData("prefix/share/qor");
    EXPECT_EQ(FindDataFolder(path("prefix/bin")), path("prefix/share/qor/"));

    // Installed elsewhere and found through the XDG data folders.
    QDir().mkpath(path("elsewhere/bin"));
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(xdg + "/qor/skins");
    EXPECT_EQ(FindDataFolder(path("elsewhere/bin")), QDir::cleanPath(xdg + "/qor") + "/");
    QDir(xdg + "/qor").removeRecursively();

    // Nowhere: the program's own folder, as before.
    EXPECT_EQ(FindDataFolder(path("elsewhere/bin")), path("elsewhere/bin/"));
    const QStringList candidates = DataFolderCandidates(path("elsewhere/bin"));
    ASSERT_GE(candidates.size(), 3);
    EXPECT_EQ(candidates[0], path("elsewhere/bin/"));
    EXPECT_EQ(candidates[1], path("elsewhere/share/qor/"));
}

TEST_F(DataFolderTest, AnInstalledOrUnwritableProgramKeepsTheProfileInTheUsersDataFolder)
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";

    // A build or a portable copy: the program's folder, as before.
    makeData("portable");
    EXPECT_EQ(DefaultStoreFolder(path("portable")), path("portable/"));

    // Installed: even a user who may write to bin/ (root) keeps nothing there.
    QDir().mkpath(path("prefix/bin"));
    makeData("prefix/share/qor");
    EXPECT_EQ(DefaultStoreFolder(path("prefix/bin")), user);

    // A program folder its user cannot write to (root can write anywhere).
    if (geteuid() != 0) {
        QDir().mkpath(path("readonly"));
        QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(DefaultStoreFolder(path("readonly")), user);
        QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_TRUE(QDir(user).exists());

    // The profile starts there, and its first load creates qor.ini there
    // without asking for a folder.
    auto profile = std::make_unique<TUserProfile>(std::make_unique<QSettingsStore>(path("settings.ini")),
                                                  std::make_unique<FakePasswordVault>(
                                                      std::make_shared<FakePasswordVault::State>()),
                                                  path("prefix/bin"));
    EXPECT_EQ(profile->StoreFolder, user);
    EXPECT_EQ(profile->DataFolder, path("prefix/share/qor/"));
    bool asked = false;
    profile->Prompts.AskYesNo = [&](const QString &) { return asked = true, false; };
    profile->Load(QString::fromLatin1(TUserProfile::kFileName));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QFileInfo::exists(user + "qor.ini"));
    QFile::remove(user + "qor.ini");
}

TEST_F(DataFolderTest, SkinColoursComeFromTheStoreFolderOrElseShipWithTheSkin)
{
    makeData("prefix/share/qor");
    writeAll(path("prefix/share/qor/skins/dusk.ini"), "[COLOURS]\r\npanel=#102030\r\ntext=#FFFFFF\r\n");
    writeAll(path("prefix/share/qor/skins/dawn.ini"), "[COLOURS]\r\npanel=#405060\r\n");
    writeAll(path("store/skins/dawn.ini"), "[COLOURS]\r\ncontent=#010203\r\n");
    QDir().mkpath(path("prefix/bin"));
    auto profile = makeTestProfile(path("prefix/bin"));
    profile->StoreFolder = path("store/");
    ASSERT_EQ(profile->DataFolder, path("prefix/share/qor/"));

    struct Case {
        const char *skin;
        TColor panel, content, text;
    };
    const TColor defaultPanel = TUserProfile::HexToColor("#D4D2D1");
    const TColor defaultContent = TUserProfile::HexToColor("#EEEDED");
    const Case cases[] = {
        // Only the skin's own file: its colours.
        {"dusk", 0x302010, defaultContent, 0xFFFFFF},
        // The store folder's file replaces the skin's own file as a whole.
        {"dawn", defaultPanel, 0x030201, 0},
        // No file anywhere, no skin, a name that is no plain file name: the defaults.
        {"nosuch", defaultPanel, defaultContent, 0},
        {"", defaultPanel, defaultContent, 0},
        {"../share/qor/skins/dusk", defaultPanel, defaultContent, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skin);
        const TSkinColors colors = profile->SkinColorsOf(QString::fromLatin1(c.skin));
        EXPECT_EQ(colors.Panel, c.panel);
        EXPECT_EQ(colors.Content, c.content);
        EXPECT_EQ(colors.Text, c.text);
    }

    // Taking a skin and then none again leaves nothing of the skin behind.
    profile->Skin = "dusk";
    profile->ReadSkinColors();
    EXPECT_EQ(profile->PanelColor, 0x302010);
    profile->Skin.clear();
    profile->ReadSkinColors();
    EXPECT_EQ(profile->PanelColor, defaultPanel);
    EXPECT_EQ(profile->TextColor, 0);
}
