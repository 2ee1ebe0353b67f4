// The program's windows joined as at start-up: the wizard logs on against
// the scripted server and hands over to the main window; Back in the lobby
// returns to the wizard, a new logon opens a new main window, and quitting
// the main window closes the wizard, which ends the program.
#include "app/WindowHooks.h"
#include "ui/FormLogonActionButton.h"
#include "ui/FormMain.h"
#include "protocol/QorRecords.h"
#include "ui/formlogon_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using namespace qor;
using namespace qor::test;

namespace {

class ProgramHandOver : public FormLogonFixture {
protected:
    ProgramHandOver()
    {
        installWindowHooks();
        // The guard is keyed on the program's name: test processes running
        // side by side would take each other for a second copy.
        formLogonHooks().CreateInstanceGuard = nullptr;
    }

    void logOn()
    {
        wizard->cbUserName->setEditText("alice");
        wizard->ePassword->setText("pw");
        QTest::mouseClick(wizard->btLogin, Qt::LeftButton);
    }
    bool roomsListRequested() const
    {
        return std::find(received.begin(), received.end(), uint8_t(ClientCode::RequestRoomsList)) != received.end();
    }
};

TEST_F(ProgramHandOver, LogonBackAndQuitThroughTheMainWindow)
{
    startWizard();
    logOn();
    QPointer<TFormMain> main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(WizardActive);
    EXPECT_TRUE(waitUntil([&] { return roomsListRequested(); }));

    // Back in the lobby: the main window goes, the wizard comes back.
    main->aBack->trigger();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(WizardActive);
    EXPECT_EQ(page(), "tsStep1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(wizard->MainWindow(), nullptr);

    // A new logon, a new main window.
    peer.close();
    logOn();
    EXPECT_EQ(logons, 2);
    main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());

    // Quitting there closes the wizard: the program ends.
    bool closed = false;
    QObject::connect(wizard.get(), &TFormLogon::WizardClosed, [&] { closed = true; });
    main->close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(ProgramHandOver, WhileTheMainWindowIsUpTheWizardHoldsNoWindow)
{
    // Its window and backing store (a picture of the whole wizard) would
    // sit in memory for the whole session.
    startWizard();
    ASSERT_NE(wizard->windowHandle(), nullptr);
    logOn();
    QPointer<TFormMain> main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(waitUntil([&] { return wizard->windowHandle() == nullptr; }));

    // Back in the lobby: the wizard shows again, whole.
    main->aBack->trigger();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_NE(wizard->windowHandle(), nullptr);
    EXPECT_EQ(page(), "tsStep1");
    const QImage shown = wizard->grab().toImage();
    EXPECT_EQ(shown.size(), wizard->size() * shown.devicePixelRatio());
    EXPECT_EQ(wizard->cbUserName->currentText(), "alice");
}

TEST_F(ProgramHandOver, LostConnectionBringsTheWizardBackSayingDisconnected)
{
    startWizard();
    logOn();
    QPointer<TFormMain> main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    peer.closeReset();
    ASSERT_TRUE(waitUntil([&] { return wizard->isVisible(); }));
    EXPECT_TRUE(WizardActive);
    EXPECT_EQ(wizard->lStep1->text(), "Disconnected");
    EXPECT_EQ(http.hits("/qor/hostsa.txt"), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
}

TEST_F(ProgramHandOver, AKickShowsTheServersReasonOnTheDisconnectedPage)
{
    startWizard();
    logOn();
    QPointer<TFormMain> main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    const QString kicked = QStringLiteral("You were kicked from the server by admin");
    peer.send(serverFrame(ServerCode::ServerError, MakeCountedText(kicked)));
    peer.close();
    ASSERT_TRUE(waitUntil([&] { return wizard->isVisible(); }));
    EXPECT_EQ(wizard->lStep1->text(), "Disconnected");
    EXPECT_EQ(wizard->lStep1Descr->text(), kicked);

    // Going back by choice names no reason.
    logOn();
    main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    main->aBack->trigger();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_NE(wizard->lStep1Descr->text(), kicked);
}

} // namespace
