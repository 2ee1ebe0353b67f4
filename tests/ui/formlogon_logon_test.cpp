// The wizard's logon: member and guest against the scripted game server,
// the hand-over to the main window, the staff message, the failures the
// user sees (refusal, timeout, cancel), what the profile keeps, and the way
// back from the main window.
#include "formlogon_fixture.h"
#include "ui/FormLogonActionButton.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace qor;
using namespace qor::test;

namespace {

// Adds only a helper that fills the first page. The fixture's reply member decides per test
// whether the scripted server accepts, refuses or stays silent. Each logon runs to its end inside
// the mouse click, because the fixture's serve timer answers while the wizard waits.
class FormLogonLogon : public FormLogonFixture {
protected:
    // Sets the widgets directly, without key events. setEditText fills the combo's edit field
    // without adding an entry to its list.
    void enterLogin(const QString &name, const QString &password, bool remember)
    {
        wizard->cbUserName->setEditText(name);
        wizard->ePassword->setText(password);
        wizard->cbRememberPassword->setChecked(remember);
    }
};

// With the default Accept reply and no staff message, one click runs the whole hand-over. The
// padded input shows trimming: "  alice " arrives as "alice" and " pw1 " as "pw1". The login
// button sends AccountType 1, while the trial button sends 2.
TEST_F(FormLogonLogon, MemberLogonHandsOverToTheMainWindow)
{
    startWizard();
    enterLogin("  alice ", " pw1 ", true);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);

    // logons counts the Logon frames the scripted server read, so 1 means the wizard sent exactly
    // one.
    EXPECT_EQ(logons, 1);
    EXPECT_EQ(lastLogon.AccountType, 1);
    EXPECT_EQ(lastLogon.UserName.Get(), "alice");
    EXPECT_EQ(lastLogon.Password.Get(), "pw1");
    EXPECT_TRUE(client.LoggedOn);
    EXPECT_EQ(page(), "tsStep2");
    EXPECT_EQ(wizard->lStep2Info->text(), "Login successful!");
    EXPECT_EQ(wizard->lStep2ErrorInfo->text(), "Loading QOR client...");
    // No staff message: on to the main window without a click.
    EXPECT_EQ(mainWindowsCreated, 1);
    // ASSERT ends the test here, so the next line never calls isVisible on a null window.
    ASSERT_NE(wizard->MainWindow(), nullptr);
    EXPECT_TRUE(wizard->MainWindow()->isVisible());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(WizardActive);
}

TEST_F(FormLogonLogon, LoginNamesAndRememberedPasswordGoToTheProfileAndKeyring)
{
    // "zed" is stored before the wizard starts, so the later checks show the new name joins the
    // list rather than replacing it.
    profile->AddLoginName("zed");
    startWizard();
    enterLogin("alice", "pw1", true);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    ASSERT_EQ(mainWindowsCreated, 1);
    EXPECT_EQ(profile->UserName, "alice");
    EXPECT_TRUE(profile->LoginNames.contains("alice"));
    EXPECT_TRUE(profile->LoginNames.contains("zed"));
    EXPECT_TRUE(profile->RememberPassword);
    EXPECT_EQ(profile->Password, "pw1");

    // Saving shows where the password goes: the keyring fake holds it under kPasswordKey, and the
    // ini file read back from StoreFolder has the name but not the password text.
    profile->Save(QString::fromLatin1(TUserProfile::kFileName), false);
    EXPECT_EQ(vault->entries.value(TUserProfile::kPasswordKey), "pw1");
    const QByteArray ini = qor::testing::readAll(profile->StoreFolder + TUserProfile::kFileName);
    EXPECT_FALSE(ini.contains("pw1"));
    EXPECT_TRUE(ini.contains("alice"));
}

TEST_F(FormLogonLogon, UntickedRememberForgetsThePassword)
{
    // The remembered password makes the wizard prefill the field. Unticking the box at logon must
    // clear both the flag and the stored password.
    profile->RememberPassword = true;
    profile->Password = "old";
    startWizard();
    ASSERT_EQ(wizard->ePassword->text(), "old");
    enterLogin("bob", "new", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    ASSERT_EQ(mainWindowsCreated, 1);
    EXPECT_FALSE(profile->RememberPassword);
    EXPECT_TRUE(profile->Password.isEmpty());
}

// Return in the password field starts the same logon as the button; one Logon frame and one main
// window show it ran to the end.
TEST_F(FormLogonLogon, EnterInThePasswordLogsOn)
{
    startWizard();
    enterLogin("alice", "pw", false);
    wizard->ePassword->setFocus();
    QTest::keyClick(wizard->ePassword, Qt::Key_Return);
    EXPECT_EQ(logons, 1);
    EXPECT_EQ(mainWindowsCreated, 1);
}

TEST_F(FormLogonLogon, GuestWithStaffMessageWaitsForNext)
{
    // The markup and ampersand prove the label shows the reply text verbatim. The equality plus
    // the PlainText format rule out any rendering as HTML.
    staffMessage = "Server restart at <b>noon</b> & tea";
    startWizard();
    enterLogin("guesty", "", false);
    QTest::mouseClick(wizard->btTrial, Qt::LeftButton);

    EXPECT_EQ(lastLogon.AccountType, 2);
    EXPECT_EQ(page(), "tsStep2");
    EXPECT_EQ(wizard->lStep2Info->text(), "Important QOR Staff Message:");
    // The server's text as it is, never as markup.
    EXPECT_EQ(wizard->lStep2ErrorInfo->text(), staffMessage);
    EXPECT_EQ(wizard->lStep2ErrorInfo->textFormat(), Qt::PlainText);
    EXPECT_EQ(wizard->btNextCancel->action(), wizard->aNext);
    EXPECT_TRUE(wizard->btNextCancel->isEnabled());
    EXPECT_TRUE(wizard->btBack->isEnabled());
    // No window yet: a staff message holds the hand-over until Next is clicked, after which the
    // count becomes 1.
    EXPECT_EQ(mainWindowsCreated, 0);
    screenshot("step2_staff_message");

    QTest::mouseClick(wizard->btNextCancel, Qt::LeftButton);
    EXPECT_EQ(mainWindowsCreated, 1);
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(FormLogonLogon, FailuresShowTheirTextWithBackOnly)
{
    struct Case {
        Reply reply;
        const char *text;
    };
    // Both rounds share one fixture, so its state is reset first. waitingSilently would otherwise
    // keep moving the clock, and the peer accepted in the earlier round is closed so serve accepts
    // the new wizard's connection. In the Silent round, serve moves the manual clock 1 s per tick
    // until the engine's reply timeout passes.
    for (const Case &c : {Case{Reply::Refuse, "Invalid username or password"},
                          Case{Reply::Silent, "Logon reply timeout"}}) {
        SCOPED_TRACE(c.text);
        reply = c.reply;
        waitingSilently = false;
        if (peer.isAccepted())
            peer.close();
        startWizard();
        enterLogin("alice", "wrong", false);
        QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
        EXPECT_EQ(page(), "tsStep2");
        EXPECT_EQ(wizard->lStep2Info->text(), "Could not connect to server");
        EXPECT_EQ(wizard->lStep2ErrorInfo->text(), c.text);
        EXPECT_EQ(wizard->btNextCancel->action(), wizard->aNext);
        EXPECT_FALSE(wizard->btNextCancel->isEnabled());
        EXPECT_TRUE(wizard->btBack->isEnabled());
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(mainWindowsCreated, 0);
        if (c.reply == Reply::Refuse)
            screenshot("step2_refused");

        QTest::mouseClick(wizard->btBack, Qt::LeftButton);
        EXPECT_EQ(page(), "tsStep1");
        // Destroying the wizard ends the round, so startWizard builds a fresh one on the next
        // pass.
        wizard.reset();
    }
}

TEST_F(FormLogonLogon, CancelWhileConnectingEndsWithUserCancel)
{
    reply = Reply::Silent;
    startWizard();
    // onLogon runs inside serve as soon as the Logon frame is read, while the wizard still waits
    // for the reply. So these checks see the connecting state, and the click cancels from within
    // that wait.
    onLogon = [this] {
        EXPECT_EQ(wizard->lStep2Info->text(), "Connecting...");
        EXPECT_EQ(wizard->btNextCancel->action(), wizard->aCancel);
        EXPECT_FALSE(wizard->btBack->isEnabled());
        screenshot("step2_connecting");
        wizard->btNextCancel->click();
        // The Cancel button is already disabled here, before control returns from the wizard's
        // wait.
        EXPECT_FALSE(wizard->btNextCancel->isEnabled());
    };
    enterLogin("alice", "pw", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    EXPECT_EQ(logons, 1);
    EXPECT_EQ(wizard->lStep2Info->text(), "Could not connect to server");
    EXPECT_EQ(wizard->lStep2ErrorInfo->text(), "User cancel");
    EXPECT_FALSE(wizard->btNextCancel->isEnabled());
    EXPECT_TRUE(wizard->btBack->isEnabled());
}

TEST_F(FormLogonLogon, BackFromStep2AndGuestLogonAfterwards)
{
    // The staff message holds the wizard on step 2 while connected, so Back can be tested there;
    // Back must disconnect. Closing the peer lets serve accept the next connection, and logons
    // reaching 2 shows the trial logon reached the server.
    staffMessage = "Hello";
    startWizard();
    enterLogin("alice", "pw", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    ASSERT_EQ(wizard->lStep2ErrorInfo->text(), "Hello");
    QTest::mouseClick(wizard->btBack, Qt::LeftButton);
    EXPECT_EQ(page(), "tsStep1");
    EXPECT_FALSE(client.IsConnected());

    peer.close();
    staffMessage.clear();
    QTest::mouseClick(wizard->btTrial, Qt::LeftButton);
    EXPECT_EQ(logons, 2);
    EXPECT_EQ(lastLogon.AccountType, 2);
    EXPECT_EQ(wizard->lStep2Info->text(), "Guest Account login successful!");
    EXPECT_EQ(mainWindowsCreated, 1);
}

TEST_F(FormLogonLogon, RestartAfterLostConnectionSaysDisconnectedAndFindsTheServerAgain)
{
    startWizard();
    enterLogin("alice", "pw", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    ASSERT_EQ(mainWindowsCreated, 1);
    QWidget *main = wizard->MainWindow();

    // The connection drops; the main window goes back to the wizard.
    peer.closeReset();
    ASSERT_TRUE(waitUntil([&] { return !client.IsConnected(); }));
    main->hide();
    wizard->RestartWizard();
    EXPECT_TRUE(WizardActive);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->lStep1->text(), "Disconnected");
    EXPECT_EQ(wizard->lStep0->text(), "Disconnected");
    EXPECT_EQ(http.hits("/qor/hostsa.txt"), 2);
    EXPECT_EQ(wizard->cbUserName->currentText(), "alice");
    screenshot("step1_disconnected");

    // Logging on again reuses the main window the wizard owns.
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    // The count stays 1 and the pointer matches, so the wizard reuses the window it created
    // instead of calling the hook again.
    EXPECT_EQ(mainWindowsCreated, 1);
    EXPECT_EQ(wizard->MainWindow(), main);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(FormLogonLogon, ExitDuringTheWaitClosesTheWizardWithoutHandOver)
{
    reply = Reply::Silent;
    startWizard();
    bool closed = false;
    QObject::connect(wizard.get(), &TFormLogon::WizardClosed, [&] { closed = true; });
    // With the Silent reply the wizard is still waiting when the step-2 exit is clicked. The wait
    // ends as a user cancel, WizardClosed fires, both exit buttons are disabled and no main window
    // is made.
    onLogon = [this] { wizard->btExit2->click(); };
    enterLogin("alice", "pw", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(wizard->btExit1->isEnabled());
    EXPECT_FALSE(wizard->btExit2->isEnabled());
    EXPECT_EQ(wizard->lStep2ErrorInfo->text(), "User cancel");
    EXPECT_EQ(mainWindowsCreated, 0);
}

} // namespace

namespace {

TEST_F(FormLogonLogon, EnterOnTheFocusedNextHandsOver)
{
    // After a staff message Next is the default button, so Return on it hands over just like a
    // click.
    staffMessage = "Welcome back";
    startWizard();
    enterLogin("alice", "pw", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    ASSERT_TRUE(wizard->btNextCancel->isEnabled());
    EXPECT_TRUE(wizard->btNextCancel->isDefault());
    QTest::keyClick(wizard->btNextCancel, Qt::Key_Return);
    EXPECT_EQ(mainWindowsCreated, 1);
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(FormLogonLogon, AfterAFailedLogonNextIsDisabledAndLooksIt)
{
    // Under a skin, whose text colour must not paint disabled buttons as live.
    profile->Skin = "night";
    // The skin colours are set before the wizard starts, so its buttons are styled with them. The
    // palette check needs the disabled ButtonText colour to differ from the active one. Return and
    // a click on the disabled Next must then create no window.
    profile->PanelColor = 0x00302010;
    profile->TextColor = 0x000000F0;
    reply = Reply::Refuse;
    startWizard();
    enterLogin("alice", "wrong", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    ASSERT_EQ(wizard->lStep2Info->text(), "Could not connect to server");
    TFormLogonActionButton *next = wizard->btNextCancel;
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(wizard->aNext->isEnabled());
    const QPalette look = next->palette();
    EXPECT_NE(look.color(QPalette::Disabled, QPalette::ButtonText), look.color(QPalette::Active, QPalette::ButtonText));
    QTest::keyClick(next, Qt::Key_Return);
    next->click();
    EXPECT_EQ(mainWindowsCreated, 0);

    // A later logon that succeeds offers Next again.
    reply = Reply::Accept;
    staffMessage = "Welcome back";
    // Back comes first, then closing the peer lets serve accept the wizard's new connection. The
    // same button object, kept in next, is checked again.
    QTest::mouseClick(wizard->btBack, Qt::LeftButton);
    peer.close();
    enterLogin("alice", "right", false);
    QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(wizard->aNext->isEnabled());
}

} // namespace
