// The about box and the password prompt.
#include "ui/FormAbout.h"
#include "ui/FormEnterPassword.h"

#include "media/PackageKey.h"
#include "media/PackageWriter.h"
#include "support/dialogs_modal.h"
#include "support/engine_event_log.h" // readable QString in failures
#include "support/profile_fakes.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qor;

namespace
{

// One prompt object is reused across several exec calls, so the test checks that each opening
// starts with an empty, focused edit and that the text is always masked by Password echo mode.
TEST(EnterPassword, OpensEmptyEveryTimeAndNeverShowsTheText)
{
    TFormEnterPassword prompt;
    auto *edit = prompt.findChild<QLineEdit *>("ePassword");
    ASSERT_TRUE(edit);
    EXPECT_EQ(prompt.windowTitle(), "FormEnterPassword");
    EXPECT_EQ(prompt.findChild<QLabel *>("lPassword")->text(), "Enter current password:");
    EXPECT_EQ(prompt.findChild<QPushButton *>("btOK")->text(), "Submit");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    // Two rounds show that the password typed in the first round does not carry into the next
    // exec. seen is reset each round, so a callback that never ran would leave "not looked at" and
    // fail the empty check.
    for (int round = 0; round < 2; ++round) {
        QString seen = "not looked at";
        bool focused = false;
        // onNextModal runs the callback once the prompt's modal loop is running. Text and focus
        // are therefore read as the user finds them on opening, before any key is typed.
        test::onNextModal<TFormEnterPassword>([&](TFormEnterPassword *p) {
            seen = edit->text();
            // Either the application's focus widget or the edit's own focus flag is accepted as
            // proof that the password field is focused.
            focused = QApplication::focusWidget() == edit || edit->hasFocus();
            QTest::keyClicks(edit, "hunter2");
            // Return pressed in the edit submits the prompt, so exec below returns Accepted and
            // Password() returns what was typed.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        EXPECT_EQ(prompt.exec(), QDialog::Accepted);
        EXPECT_EQ(seen, "");
        EXPECT_TRUE(focused);
        EXPECT_EQ(prompt.Password(), "hunter2");
    }

    // Here Escape goes to the dialog itself after some text was typed. It must reject the prompt,
    // and the typed "abc" is not checked.
    test::onNextModal<TFormEnterPassword>([&](TFormEnterPassword *p) {
        QTest::keyClicks(edit, "abc");
        QTest::keyClick(p, Qt::Key_Escape);
    });
    EXPECT_EQ(prompt.exec(), QDialog::Rejected);
}

// The fixture gives each test a profile kept in its own temporary folder. WebHost includes a port,
// which WebSite must keep when it builds the URL.
class AboutBox : public ::testing::Test
{
  protected:
    AboutBox()
    {
        profile = qor::testing::makeTestProfile(dir.path());
        profile->WebHost = "games.example.org:8080";
    }

    // dir is declared before profile, so it is built first and destroyed last. The profile made
    // from its path never outlives the folder.
    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile;
};

TEST_F(AboutBox, GuestAndMemberLines)
{
    TFormAbout box(nullptr, profile.get(), dir.path());
    // The box is shown first because isVisible is false for every child of a hidden window. Only
    // then do the label checks reflect the labels' own state.
    box.show();
    auto *guest = box.findChild<QLabel *>("lGuestInfo");
    auto *member = box.findChild<QLabel *>("lMemberInfo");
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.findChild<QLabel *>("lVersion")->text(), "1.2");
    // Both info lines start hidden until ShowGuest or ShowMember picks one.
    EXPECT_FALSE(guest->isVisible());
    EXPECT_FALSE(member->isVisible());

    box.ShowGuest();
    EXPECT_TRUE(guest->isVisible());
    EXPECT_FALSE(member->isVisible());
    EXPECT_TRUE(guest->text().startsWith("Stop freeloading! QOR costs money to run."));

    // ShowMember hides the guest line again, so at most one of the two lines is visible at a time.
    box.ShowMember("Ann");
    EXPECT_FALSE(guest->isVisible());
    EXPECT_TRUE(member->isVisible());
    EXPECT_EQ(member->text(), "Member: Ann");
    // Plain text format means tags in the member name are shown literally instead of being
    // rendered.
    box.ShowMember("<b>Ann</b>"); // a name from the server stays plain text
    EXPECT_EQ(member->textFormat(), Qt::PlainText);

    // "games.example.org:8080" becomes scheme http, that host and port, and path "/".
    EXPECT_EQ(box.WebSite(), QUrl("http://games.example.org:8080/"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    box.show();
    // The result is forced to Rejected before Escape. The Accepted that follows therefore comes
    // from the Escape key, which closes the about box as accepted rather than rejected.
    box.setResult(QDialog::Rejected);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(AboutBox, WithoutASkinTheDrawnLogoStays)
{
    // A skin name of spaces only counts as no skin: no error is set and the drawn logo is kept.
    profile->Skin = "  ";
    TFormAbout box(nullptr, profile.get(), dir.path());
    const QImage logo = box.findChild<QLabel *>("ProgramIcon")->pixmap().toImage();
    EXPECT_EQ(logo.size(), QSize(100, 100));
    // The shown logo must match a fresh DrawLogo() pixel for pixel, so DrawLogo must draw the same
    // image every time.
    EXPECT_EQ(logo, TFormAbout::DrawLogo().toImage());
    EXPECT_EQ(box.SkinError(), "");
}

TEST_F(AboutBox, ASkinBringsItsLogoAndAMissingOneKeepsTheBoxUsable)
{
    // 64x48 differs from the drawn logo's 100x100, so the size alone shows which logo was used.
    // The fill colour is then checked at one pixel.
    QImage skinLogo(64, 48, QImage::Format_RGB32);
    skinLogo.fill(QColor(10, 200, 30));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(skinLogo.save(&buffer, "BMP"));
    QDir().mkpath(dir.path() + "/skins");
    PackageWriter writer;
    writer.addEntry("logo.bmp", bmp);
    // The package is encrypted with the skin key and saved as skins/<name>.dat, where the box
    // finds it for profile->Skin "Night".
    writer.setEncrypted(true, SkinPackageKey());
    writer.write(dir.path() + "/skins/Night.dat");

    profile->Skin = "Night";
    {
        TFormAbout box(nullptr, profile.get(), dir.path());
        EXPECT_EQ(box.SkinError(), "");
        const QImage shown = box.findChild<QLabel *>("ProgramIcon")->pixmap().toImage();
        EXPECT_EQ(shown.size(), QSize(64, 48));
        EXPECT_EQ(shown.pixelColor(5, 5), QColor(10, 200, 30));
    }
    // A missing skin, and names that contain path parts, must each set a non-empty SkinError. The
    // box must still build and show the 100x100 drawn logo.
    for (const QString &skin : {QString("Gone"), QString("../Night"), QString("sub/Night")}) {
        profile->Skin = skin;
        TFormAbout box(nullptr, profile.get(), dir.path());
        EXPECT_NE(box.SkinError(), "") << skin.toStdString();
        EXPECT_EQ(box.findChild<QLabel *>("ProgramIcon")->pixmap().size(), QSize(100, 100));
    }
}

TEST(AboutBoxLinks, OnlyWebAddressesAreOpened)
{
    // Each of these addresses uses a non-web scheme or is empty, and OpenWebAddress must return
    // false for every one of them.
    for (const char *address :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "mailto:a@b.c", ""})
        EXPECT_FALSE(TFormAbout::OpenWebAddress(QUrl(address))) << address;
}

} // namespace
