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

} // namespace
