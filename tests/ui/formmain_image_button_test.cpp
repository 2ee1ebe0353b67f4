// The image button: which picture shows in which state, the mask as the
// button's shape, and following an action.
#include "ui/widgets/ImageButton.h"

#include <QAction>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qor;

namespace
{

// Builds a 40 by 20 picture in one colour, the size every test here gives its button, so each
// picture covers the whole button.
QImage solid(const QColor &color)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Dark on the left half (the button), light on the right (see-through).
QImage leftHalfMask()
{
    // Columns 0 to 19 of all 20 rows are blacked out, so a point such as (10, 10) lies on the
    // button and (30, 10) on the see-through half.
    QImage mask = solid(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            mask.setPixelColor(x, y, Qt::black);
    return mask;
}

} // namespace

// Walks the states in order: idle shows Inactive, an enter event gives Active, holding the button
// down gives Pushed, and release plus leave return to Inactive.
TEST(ImageButton, ShowsThePictureOfItsState)
{
    TImageButton button;
    button.resize(40, 20);
    button.SetPicture(TImageButton::Inactive, solid(Qt::gray));
    button.SetPicture(TImageButton::Active, solid(Qt::white));
    button.SetPicture(TImageButton::Pushed, solid(Qt::black));
    EXPECT_EQ(button.ShownPicture(), TImageButton::Inactive);

    // The enter event is sent straight to the button, so the hover state does not depend on where
    // the real cursor is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(button.ShownPicture(), TImageButton::Active);
    button.setDown(true);
    EXPECT_EQ(button.ShownPicture(), TImageButton::Pushed);
    // The button is released before the leave event, so the final Inactive comes from leaving and
    // not from a press still held.
    button.setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.ShownPicture(), TImageButton::Inactive);

    button.setEnabled(false);
    EXPECT_EQ(button.ShownPicture(), TImageButton::Inactive); // faded: there is no disabled picture
    // Once a Disabled picture exists, a disabled button shows it instead of the faded Inactive
    // one.
    button.SetPicture(TImageButton::Disabled, solid(Qt::darkGray));
    EXPECT_EQ(button.ShownPicture(), TImageButton::Disabled);
    // Checks only that painting in the disabled state produces an image at all.
    EXPECT_FALSE(button.grab().isNull());
}

TEST(ImageButton, TheMaskIsTheShapeThatTakesClicks)
{
    TImageButton button;
    button.resize(40, 20);
    button.SetPicture(TImageButton::Inactive, solid(Qt::blue));
    button.SetPicture(TImageButton::Mask, leftHalfMask());
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // A click on the white half of the mask gives no clicked signal; the same click on the black
    // half gives exactly one.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(30, 10)); // see-through
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);

    // The light half is transparent when drawn.
    QImage drawn(40, 20, QImage::Format_ARGB32);
    // The red background stays wherever the button draws nothing, so (10, 10) must read blue and
    // (30, 10) red.
    drawn.fill(Qt::red);
    button.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(drawn.pixelColor(30, 10), QColor(Qt::red));
}

// Tied to an action, the button triggers it once per click and takes on the action's enabled
// state. A click while the action is disabled leaves the count at 1.
TEST(ImageButton, FollowsItsAction)
{
    QAction action("Back");
    TImageButton button;
    button.resize(40, 20);
    button.SetPicture(TImageButton::Inactive, solid(Qt::gray));
    button.SetAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(triggered.count(), 1);
    action.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(triggered.count(), 1);
    action.setEnabled(true);
    EXPECT_TRUE(button.isEnabled());
}
