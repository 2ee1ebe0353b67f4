// The wizard and the lobby in every shipped skin on the screen this program
// is started with: ctest runs it on a small screen at 100% (1024 x 600) and on
// a full-HD screen at 200% (tests/scale/*.json). Each window must open fully on the available
// area, its artwork must have the screen's pixel density, and a picture of
// each goes to the build folder (screenshots/) for people to look at.
#include "ui/formlogon_fixture.h"
#include "ui/formmain_fixture.h"

#include "support/sound_fixtures.h"
#include "ui/FormAbout.h"
#include "ui/widgets/ImagePanel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTreeWidget>

#include <cmath>

using namespace qor;
using namespace qor::test;

namespace
{

const QStringList kSkins = {QString(), QStringLiteral("midnight"), QStringLiteral("meadow")};

QString skinLabel(const QString &skin)
{
    return skin.isEmpty() ? QStringLiteral("default") : skin;
}

int screenScale()
{
    return qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
}

QString shotPath(const QString &window, const QString &skin)
{
    QDir().mkpath(QStringLiteral(QOR_SCREENSHOT_DIR));
    return QStringLiteral(QOR_SCREENSHOT_DIR "/%1-%2-%3.png").arg(window, skinLabel(skin)).arg(screenScale());
}

// The shipped skins as installed: each package with its colour file.
QString installSkins(const QString &folder)
{
    const QString data = folder + "/data/";
    QDir().mkpath(data + "skins");
    for (const QString &file : QDir(testkit::soundAssetPath("skins")).entryList(QDir::Files))
        QFile::copy(testkit::soundAssetPath("skins/" + file), data + "skins/" + file);
    return data;
}

::testing::AssertionResult opensFully(const QWidget &window)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (available.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << window.objectName().toStdString() << " at " << frame.x() << "," << frame.y() << " "
           << frame.width() << "x" << frame.height() << " is not inside the available " << available.width()
           << "x" << available.height();
}

} // namespace

class ScaledWizard : public FormLogonFixture
{
};

TEST_F(ScaledWizard, OpensFullyInEverySkin)
{
    const QString data = installSkins(dir.path());
    profile->DataFolder = data;
    client.ProgramFolder = data;
    for (const QString &skin : kSkins) {
        SCOPED_TRACE(skinLabel(skin).toStdString());
        profile->Skin = skin;
        profile->ReadSkinColors();
        wizard.reset();
        startWizard();
        EXPECT_TRUE(opensFully(*wizard));
        EXPECT_TRUE(wizard->grab().save(shotPath(QStringLiteral("wizard"), skin)));
    }
}

class ScaledLobby : public FormMainFixture
{
};

TEST_F(ScaledLobby, OpensFullyWithSharpArtworkInEverySkin)
{
    const QString data = installSkins(dir.path());
    profile->DataFolder = data;
    client.ProgramFolder = data;
    QString nextSkin;
    FormMainDialogs dialogs;
    dialogs.Settings = [&](QWidget *) {
        profile->Skin = nextSkin;
        return true;
    };
    openWindow(dialogs);
    serve({roomsList({{roomRecord(5, "Garden"), gameRecord(gsIdle, 3)},
                      {roomRecord(7, "Night owls"), gameRecord(gsPicture, 6)},
                      {roomRecord(9, "Puns only"), gameRecord(gsVoting, 4)}}),
           serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)});
    const qreal density = std::ceil(QGuiApplication::primaryScreen()->devicePixelRatio() - 0.01);
    for (const QString &skin : kSkins) {
        SCOPED_TRACE(skinLabel(skin).toStdString());
        nextSkin = skin;
        form->aSettings->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(opensFully(*form));
        // As many picture pixels as screen pixels: no blurred upscaling.
        for (const TImagePanel *panel : {form->imTopLeft, form->imTopRight, form->imBevelLT})
            EXPECT_EQ(panel->Picture().devicePixelRatio(), density) << panel->objectName().toStdString();
        EXPECT_EQ(form->btBack->GetPicture(TImageButton::Inactive).devicePixelRatio(), density);
        EXPECT_TRUE(form->grab().save(shotPath(QStringLiteral("lobby"), skin)));
    }
}

TEST(ScaledAbout, TheLogoHasTheScreensPixelDensity)
{
    const qreal density = std::ceil(QGuiApplication::primaryScreen()->devicePixelRatio() - 0.01);
    TFormAbout about(nullptr, nullptr);
    const auto *icon = about.findChild<QLabel *>(QStringLiteral("ProgramIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixmap().devicePixelRatio(), density);
    EXPECT_EQ(icon->pixmap().deviceIndependentSize(), QSizeF(100, 100));
}
