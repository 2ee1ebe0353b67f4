// The wizard's pictures: drawn once and shared, however many pages and
// wizards show them.
#include "ui/FormLogon.h"
#include "ui/FormLogonHooks.h"
#include "support/loaded_libraries.h"

#include <QGroupBox>
#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

using namespace qor;

namespace {

// The cache keys of the page-title logos (64 x 64) in the wizard.
QList<qint64> titleLogoKeys(const TFormLogon &wizard)
{
    QList<qint64> keys;
    for (const QLabel *label : wizard.findChildren<QLabel *>()) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull() && pixmap.size() == QSize(64, 64))
            keys << pixmap.cacheKey();
    }
    return keys;
}

} // namespace

TEST(FormLogonPictures, TheFirstPagePaintsWithoutLoadingImagePlugins)
{
    // Every plugin comes with its libraries (libtiff, libwebp, libmng, ...):
    // the first page, proxy settings and all, is drawn from code alone.
    if (testkit::libraryLoaded("/imageformats/"))
        GTEST_SKIP() << "an earlier test of this process loaded the plugins";
    formLogonHooks() = FormLogonHooks(); // no instance guard
    TFormLogon wizard;
    ASSERT_TRUE(wizard.gbProxy->isVisibleTo(&wizard));
    const QImage painted = wizard.grab().toImage();
    ASSERT_FALSE(painted.isNull());
    EXPECT_FALSE(testkit::libraryLoaded("/imageformats/"));
}

TEST(FormLogonPictures, EveryPageTitleSharesOneDrawnLogo)
{
    formLogonHooks() = FormLogonHooks(); // no instance guard
    TFormLogon first;
    const QList<qint64> keys = titleLogoKeys(first);
    ASSERT_GE(keys.size(), 3) << "the first pages' titles";
    EXPECT_EQ(QSet<qint64>(keys.begin(), keys.end()).size(), 1);

    TFormLogon second; // the wizard of the next logon
    const QList<qint64> again = titleLogoKeys(second);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.first(), keys.first());
}
