// How keys are written, and where the skin key comes from.
#include "media/PackageKey.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace qor;

// Each row pairs a text with what parsePackageKey must return, or nullopt where it must refuse. A
// 0x or 0X prefix reads up to sixteen hex digits as a raw bit pattern, so "0xffffffffffffffff"
// gives -1 and "0X8000000000000000" the int64 minimum. A sign is taken only on decimals, so "-0x1"
// fails, and "9223372036854775808", one past the maximum, overflows to nullopt.
TEST(PackageKey, ParsesHexadecimalAndSignedDecimal)
{
    struct Case {
        const char *text;
        std::optional<int64_t> key;
    } const cases[] = {
        {"0", 0},
        {"-1", -1},
        {"+17", 17},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"0x0", 0},
        {"0x2F6B1D93C4E7A058", 0x2F6B1D93C4E7A058},
        {"0xffffffffffffffff", -1},
        {"0X8000000000000000", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"0x10000000000000000", std::nullopt},
        {"0x", std::nullopt},
        {"0xg1", std::nullopt},
        {"-0x1", std::nullopt},
        {"12ab", std::nullopt},
        {"", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parsePackageKey(QString::fromLatin1(c.text)), c.key) << '"' << c.text << '"';
}

TEST(PackageKey, TheSkinKeySettingFallsBackToTheBuiltInValue)
{
    QTemporaryDir dir;
    QSettingsStore settings(dir.filePath(QStringLiteral("qor.conf")));
    // With nothing stored the built-in key is used, and unparsable text falls back the same way
    // instead of failing; parsable text is taken as it parses, "0x10" giving 16.
    EXPECT_EQ(SkinPackageKey(settings), kDefaultSkinPackageKey);
    settings.setValue(QLatin1String(kSkinPackageKeySetting), QStringLiteral("not a key"));
    EXPECT_EQ(SkinPackageKey(settings), kDefaultSkinPackageKey);
    settings.setValue(QLatin1String(kSkinPackageKeySetting), QStringLiteral("0x10"));
    EXPECT_EQ(SkinPackageKey(settings), 16);
    settings.setValue(QLatin1String(kSkinPackageKeySetting), QStringLiteral("-5"));
    EXPECT_EQ(SkinPackageKey(settings), -5);
}
