// The connection drops while a dialog of the main window is open: the
// window, made as the program makes it (it deletes itself once closed),
// stays until the dialog has ended and only then closes towards the wizard.
// A change accepted in the settings dialog is in "qor.ini" at once.
#include "ui/FormAbout.h"
#include "ui/FormEnterPassword.h"
#include "ui/FormSettings.h"
#include "ui/FormUserInfo.h"
#include "ui/formmain_fixture.h"

#include "support/dialogs_modal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace qor;
using namespace qor::test;

namespace
{

class FormMainDialogDrop : public FormMainFixture
{
  protected:
    // Logged on, with the real dialogs, deleting itself when closed.
    void openOwnWindow()
    {
        logOn();
        window = new TFormMain(&client, profile.get());
        window->RestartWizard = [this] { ++wizardRestarts; };
        window->show();
    }

    // Closes the connection while a dialog is open and lets everything run
    // that would close the window: the engine's report, the heartbeat and
    // the deletion of closed windows. Notes whether the window survived.
    void dropConnectionInDialog()
    {
        peer.close();
        ASSERT_TRUE(waitUntil([&] { return window && window->CloseToLogon(); }));
        window->tmIfaceTimer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        windowOutlivedDrop = !window.isNull() && window->isVisible() && wizardRestarts == 0;
    }

    // Once the dialog has ended, the window goes back to the wizard and is freed.
    void expectClosedTowardsTheWizard()
    {
        EXPECT_TRUE(windowOutlivedDrop);
        ASSERT_TRUE(waitUntil([&] { return wizardRestarts > 0; }));
        EXPECT_EQ(wizardRestarts, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(FormMain, nullptr);
    }

    QPointer<TFormMain> window;
    bool windowOutlivedDrop = false;
};

TEST_F(FormMainDialogDrop, SettingsDialog)
{
    openOwnWindow();
    ASSERT_FALSE(profile->ShowConnectedTime);
    onNextModal<TFormSettings>([&](TFormSettings *dialog) {
        dialog->cbShowConnectedTime->setChecked(true);
        dropConnectionInDialog();
        dialog->btOK->click();
    });
    window->aSettings->trigger();
    expectClosedTowardsTheWizard();

    // OK wrote the change: a profile read from the folder now has it.
    auto reread = qor::testing::makeTestProfile(dir.path());
    reread->Load(QString::fromLatin1(TUserProfile::kFileName));
    EXPECT_TRUE(reread->ShowConnectedTime);
}

TEST_F(FormMainDialogDrop, AboutBox)
{
    openOwnWindow();
    onNextModal<TFormAbout>([&](TFormAbout *box) {
        dropConnectionInDialog();
        box->accept();
    });
    window->aAbout->trigger();
    expectClosedTowardsTheWizard();
}

TEST_F(FormMainDialogDrop, UserInfoDialog)
{
    openOwnWindow();
    TUserInfoRecord record{};
    record.Id = 7;
    record.AccountType = atRegistered;
    record.Name.Set("ann");
    client.OnUserInfo(&client, &record);
    onNextModal<TFormUserInfo>([&](TFormUserInfo *dialog) {
        dropConnectionInDialog();
        dialog->done(QDialog::Rejected);
    });
    window->tmIfaceTimer(); // the heartbeat opens the dialog
    expectClosedTowardsTheWizard();
}

TEST_F(FormMainDialogDrop, PasswordPromptOfTheUserInfoDialog)
{
    openOwnWindow();
    TUserInfoRecord record{};
    record.Id = kOwnId;
    record.AccountType = atRegistered;
    record.Name.Set("me");
    client.OnUserInfo(&client, &record);
    onNextModal<TFormUserInfo>([&](TFormUserInfo *dialog) {
        dialog->eFullName->setText("Me Myself");
        onNextModal<TFormEnterPassword>([&](TFormEnterPassword *prompt) {
            dropConnectionInDialog();
            QTest::keyClicks(prompt->findChild<QLineEdit *>("ePassword"), "secret");
            QTest::keyClick(prompt, Qt::Key_Return);
        });
        dialog->aSubmit->trigger();
        dialog->done(QDialog::Rejected);
    });
    window->tmIfaceTimer();
    expectClosedTowardsTheWizard();
}

} // namespace
