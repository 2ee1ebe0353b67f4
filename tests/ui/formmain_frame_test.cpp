// The main window's frame: its keys, showing again after minimising, and
// the about box it opens.
#include "formmain_fixture.h"

#include "support/dialogs_modal.h"
#include "ui/FormAbout.h"

#include <QLineEdit>
#include <QTextBrowser>

using namespace qor;
using namespace qor::test;

namespace
{

TEST_F(FormMainFixture, AltXQuits)
{
    openWindow();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->eMessage->setFocus();
    QTest::keyClick(form->eMessage, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(wizardRestarts, 0);
}

TEST_F(FormMainFixture, ADoubleClickOnTheTitleMaximisesAndOnlyADragMovesTheWindow)
{
    openWindow();
    int moves = 0;
    form->StartSystemMove = [&] { ++moves; };
    const QPoint at(300, 50);
    QTest::mouseClick(form->pTop, Qt::LeftButton, {}, at);
    QTest::mouseDClick(form->pTop, Qt::LeftButton, {}, at);
    EXPECT_EQ(moves, 0);
    EXPECT_TRUE(form->isMaximized() || form->isFullScreen());
    QTest::mouseDClick(form->pTop, Qt::LeftButton, {}, at);
    EXPECT_FALSE(form->isMaximized() || form->isFullScreen());

    // A press that drags hands the window to the window system's move.
    QTest::mousePress(form->pTop, Qt::LeftButton, {}, at);
    QTest::mouseMove(form->pTop, at + QPoint(1, 0));
    EXPECT_EQ(moves, 0);
    QTest::mouseMove(form->pTop, at + QPoint(40, 10));
    EXPECT_EQ(moves, 1);
    QTest::mouseRelease(form->pTop, Qt::LeftButton, {}, at + QPoint(40, 10));
}

TEST_F(FormMainFixture, TheProfileOptionsApplyOncePerShowNotOnRestoreFromMinimised)
{
    openWindow();
    form->tmIfaceTimer(); // the options of this show
    const bool sendShown = profile->ShowSendButton;
    EXPECT_EQ(form->pSend->isVisibleTo(form.get()), sendShown);

    profile->ShowSendButton = !sendShown;
    form->showMinimized();
    form->showNormal();
    form->tmIfaceTimer();
    EXPECT_EQ(form->pSend->isVisibleTo(form.get()), sendShown);

    // Showing the window again is a new show: the options apply.
    form->hide();
    form->show();
    form->tmIfaceTimer();
    EXPECT_EQ(form->pSend->isVisibleTo(form.get()), !sendShown);
}

TEST_F(FormMainFixture, TheAboutBoxLinksToTheWebHostInUse)
{
    profile->WebHost = QStringLiteral("127.0.0.1:8080");
    client.WebHost = QStringLiteral("games.example.org:9000"); // --web-host
    openWindow();
    QUrl shown;
    onNextModal<TFormAbout>([&](TFormAbout *box) {
        shown = box->WebSite();
        box->accept();
    });
    form->aAbout->trigger();
    EXPECT_EQ(shown, QUrl("http://games.example.org:9000/"));
}

} // namespace
