// Windows on the screens there are: a stored placement from a bigger screen
// is moved and shrunk onto the available area, and the title area's user
// and rank labels show their whole text at the smallest window size.
#include "formmain_fixture.h"

#include "ui/widgets/ScreenFit.h"

#include <QLabel>
#include <QScreen>

using namespace qor;
using namespace qor::test;

TEST(ScreenFit, ARectangleIsMovedAndShrunkOntoTheAvailableArea)
{
    const QRect screen(0, 0, 1280, 720);
    const struct {
        QRect frame, expected;
        const char *what;
    } cases[] = {
        {{100, 50, 890, 634}, {100, 50, 890, 634}, "fits: stays"},
        {{5000, 4000, 890, 634}, {390, 86, 890, 634}, "off to the bottom right: moved in"},
        {{-2000, -50, 890, 634}, {0, 0, 890, 634}, "off to the top left: moved in"},
        {{600, 300, 890, 634}, {390, 86, 890, 634}, "partly off: moved in"},
        {{300, 200, 1780, 1268}, {0, 0, 1280, 720}, "a 2x placement: shrunk and moved"},
        {{0, 0, 890, 900}, {0, 0, 890, 720}, "too tall: only the height shrinks"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::FitRectOnto(c.frame, screen), c.expected) << c.what;
    // A second screen to the right is an area of its own.
    EXPECT_EQ(ui::FitRectOnto({3000, 100, 890, 634}, {1280, 0, 1920, 1080}), QRect(2310, 100, 890, 634));
}

TEST_F(FormMainFixture, AStoredPlacementThatNoLongerFitsOpensFullyOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // Stored on a bigger screen far to the right, with a size larger than
        // the screen there is now.
        QWidget elsewhere;
        elsewhere.setGeometry(available.right() + 2000, available.bottom() + 1000, 2600, 1900);
        QSettings settings(QSettings::UserScope, QStringLiteral("Qor"));
        settings.beginGroup(QStringLiteral("FormMain"));
        settings.setValue(QStringLiteral("Placement"), elsewhere.saveGeometry());
        settings.setValue(QStringLiteral("bFormSize.Width"), available.width() * 2);
        settings.setValue(QStringLiteral("bFormSize.Height"), available.height() * 2);
    }
    openWindow();
    EXPECT_TRUE(available.contains(form->frameGeometry()))
        << "window " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
        << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    EXPECT_GE(form->width(), form->minimumWidth());
}

TEST_F(FormMainFixture, TheTitleLabelsShowTheirWholeTextAtTheSmallestSize)
{
    client.UserInfo.Info.Name = QStringLiteral("WWWWWWWWWWWWWWWWWWWW"); // a long name of wide letters
    openWindow();
    // The guest's rank, and a long one a server may name.
    for (const QString &name :
         {QStringLiteral("Freeloader"), QStringLiteral("Grand Master of the Caption Arts")}) {
        SCOPED_TRACE(name.toStdString());
        client.UserInfo.RankName = name;
        form->aRefresh->setEnabled(true);
        form->aRefresh->trigger(); // shows the user's rank anew
        form->resize(form->minimumSize());
        QCoreApplication::processEvents();
        const QLabel *rank = form->lRankInfo;
        ASSERT_EQ(rank->text(), "Rank: " + name);
        const int textWidth = rank->fontMetrics().horizontalAdvance(rank->text());
        EXPECT_GE(rank->width(), textWidth);
        EXPECT_GE(rank->parentWidget()->width(), textWidth);
        // ... and clear of the navigation buttons.
        const int textRight = rank->mapTo(form.get(), QPoint(textWidth, 0)).x();
        EXPECT_LT(textRight, form->btBack->mapTo(form.get(), QPoint(0, 0)).x());

        const QLabel *user = form->lUserInfo;
        ASSERT_TRUE(user->text().endsWith("WWWWWWWWWWWWWWWWWWWW"));
        EXPECT_GE(user->width(), user->fontMetrics().horizontalAdvance(user->text()));
    }
}
