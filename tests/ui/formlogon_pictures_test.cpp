// The wizard's pictures: drawn once and shared, however many pages and
// wizards show them.
#include "ui/FormLogon.h"
#include "ui/FormLogonHooks.h"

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
