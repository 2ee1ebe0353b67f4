// Every dialog drawn offscreen, with content, as a user would see it. Set
// QOR_SCREENSHOTS_DIR to keep the pictures for a look.
#include "ui/FormAbout.h"
#include "ui/FormEnterPassword.h"
#include "ui/FormSettings.h"
#include "ui/FormUserInfo.h"

#include "media/PackageWriter.h"
#include "protocol/DateTime.h"
#include "support/profile_fakes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qor;

namespace
{

// keep shows the widget and processes pending events so layout and painting are done before it is
// grabbed. The picture must not be null and must be wider than 100 pixels. A PNG named
// dialogs-<name>.png is saved only when QOR_SCREENSHOTS_DIR is set, and that folder is created
// first if needed.
void keep(QWidget &w, const QString &name)
{
    w.show();
    QApplication::processEvents();
    const QPixmap shot = w.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 100);
    const QString folder = qEnvironmentVariable("QOR_SCREENSHOTS_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(folder + "/dialogs-" + name + ".png");
    }
}

TEST(DialogScreenshots, EveryDialog)
{
    QTemporaryDir dir;
    auto profile = qor::testing::makeTestProfile(dir.path());
    // The trailing slash matters because StoreFolder is used as a prefix; Load then reads the
    // profile file from this folder.
    profile->StoreFolder = dir.path() + "/";
    profile->Load(TUserProfile::kFileName);
    profile->Tracks = {"intro.mod", "lounge.mp3", "finale.it"};
    // Each package gets two entries: finale.it plus either intro.mod or lounge.mp3. This gives the
    // settings tree real packs and tracks to show.
    for (const char *pack : {"music/qor_music_a.dat", "music/qor_music_b.dat", "skins/Night.dat"}) {
        PackageWriter writer;
        writer.addEntry(QString(pack).contains("music_a") ? "intro.mod" : "lounge.mp3", "x");
        writer.addEntry("finale.it", "x");
        QDir().mkpath(QFileInfo(dir.path() + "/" + pack).absolutePath());
        writer.write(dir.path() + "/" + pack);
    }

    // The track cache is reset so the settings dialog scans the packs written here, not any left
    // from earlier tests.
    TrackCache() = TrackScanCache{};
    {
        TFormSettings settings(nullptr, profile.get(), nullptr, dir.path());
        settings.LoadFromProfile();
        keep(settings, "settings-fonts");
        settings.pcMain->setCurrentWidget(settings.tsInterface);
        keep(settings, "settings-interface");
        settings.pcMain->setCurrentWidget(settings.tsSounds);
        // The first track of the first pack is selected so the sound page picture shows a current
        // item.
        settings.tvTracks->setCurrentItem(settings.tvTracks->topLevelItem(0)->child(0));
        keep(settings, "settings-sound");
    }
    {
        // The Night skin and a set of dark colours produce a skinned picture. The skin is cleared
        // afterwards so the later dialogs are drawn with the default look.
        profile->Skin = "Night";
        profile->PanelColor = RgbToColor(40, 44, 60);
        profile->DarkPanelColor = RgbToColor(20, 22, 30);
        profile->ContentColor = RgbToColor(60, 66, 90);
        profile->TextColor = RgbToColor(230, 230, 240);
        profile->Text2Color = RgbToColor(255, 200, 80);
        TFormSettings skinned(nullptr, profile.get(), nullptr, dir.path());
        skinned.LoadFromProfile();
        skinned.pcMain->setCurrentWidget(skinned.tsSounds);
        keep(skinned, "settings-sound-skinned");
        profile->Skin.clear();
    }

    // The record starts value-initialized, and only the fields that the user info dialog shows are
    // filled in.
    TUserInfoRecord r{};
    r.Id = 7;
    r.AccountType = atRegistered;
    r.Name.Set("ann");
    r.FullName.Set("Ann Example");
    r.ContactInfo.Set("ann@example.org");
    r.About.Set("Captions for breakfast.\r\nLikes puns.");
    r.Tokens = 25;
    r.Points = 310;
    r.RankIndex = 0;
    r.RankName.Set("Mortal");
    r.Online = 1;
    r.CaptionsSent = 77;
    r.CaptionsWon = 9;
    // Registered is a fixed date in wire form and LastLogged is now. TimeZoneBias is 120 away from
    // the local bias, so the dialog has a time zone difference to show.
    r.Registered = toWireDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    r.LastLogged = wireNow();
    r.TimeZoneBias = localTimeZoneBias() - 120;
    QPixmap icon(20, 20);
    icon.fill(Qt::darkGreen);
    const QList<QPixmap> icons{icon};
    {
        TFormUserInfo own(nullptr, nullptr, profile.get());
        // The record is opened with true and eFullName is then edited, so the picture includes an
        // edited field.
        own.Open(r, &icons, true);
        own.findChild<QLineEdit *>("eFullName")->setText("Ann B. Example");
        keep(own, "userinfo-own");
    }
    {
        // The same record is reused as an offline guest and opened with false, for the second user
        // info picture.
        r.AccountType = atGuest;
        r.Online = 0;
        TFormUserInfo guest(nullptr, nullptr, profile.get());
        guest.Open(r, &icons, false);
        keep(guest, "userinfo-other");
    }
    {
        TFormAbout about(nullptr, profile.get(), dir.path());
        about.ShowGuest();
        keep(about, "about-guest");
    }
    {
        TFormEnterPassword prompt;
        keep(prompt, "password");
    }
}

} // namespace
