// Two user names are one name when their keys match: letter case of every
// letter the code page holds, blanks around the name, and characters the code
// page cannot hold (sent as "?").
#include "protocol/NameKey.h"

#include <gtest/gtest.h>

using namespace qor;

TEST(NameKey, NamesThatDifferOnlyInLetterCaseShareOneKey)
{
    const struct {
        const char16_t *a;
        const char16_t *b;
    } same[] = {
        {u"Eve", u"eVE"},     {u"Éve", u"éve"},       {u"ÉVE", u"éve"},     {u"Ærø", u"æRØ"},
        {u"Šárka", u"šÁRKA"}, {u"Œuvre", u"œUVRE"},   {u"Žofie", u"žofie"}, {u"Ÿves", u"ÿves"},
        {u"  Zoë ", u"ZOË"},  {u"Hello☃", u"hello?"},
    };
    for (const auto &c : same)
        EXPECT_EQ(nameKey(QString::fromUtf16(c.a)), nameKey(QString::fromUtf16(c.b)))
            << qPrintable(QString::fromUtf16(c.a)) << " / " << qPrintable(QString::fromUtf16(c.b));
}

TEST(NameKey, DifferentLettersStayDifferent)
{
    const struct {
        const char16_t *a;
        const char16_t *b;
    } different[] = {
        {u"Eve", u"Éve"}, {u"eve", u"eve2"}, {u"Ana", u"Aña"}, {u"o", u"ø"}, {u"s", u"š"},
    };
    for (const auto &c : different)
        EXPECT_NE(nameKey(QString::fromUtf16(c.a)), nameKey(QString::fromUtf16(c.b)))
            << qPrintable(QString::fromUtf16(c.a)) << " / " << qPrintable(QString::fromUtf16(c.b));
}
