// The value encodings: skin colours, font styles, the music pack list.
#include "profile/UserProfile.h"

#include <gtest/gtest.h>

using namespace qor;

// Checks the static text encodings of TUserProfile as pure functions, with no file or profile
// object. Hex colour strings become TColor values with red in the low byte. Font-style sets
// convert to and from comma-separated indices, and music pack lists convert to and from a
// comma-separated line written in reverse order. Round-trip loops check that every style subset
// and every tested pack name survives encoding and decoding.
TEST(ProfileFormats, HexToColor)
{
    struct Case {
        const char *text;
        TColor expected;
    };
    for (const Case &c : {
             // The first hex pair lands in the low byte, so red FF with zero green and blue gives
             // 255.
             Case{"#ff0000", 255},
             {"#FF0000", 255},
             {"  #fF0000 ", 255},   // trimmed first
             {"x00FF00", 65280},    // the first character may be anything
             {"#0000ff", 0xFF0000}, // blue in the third byte
             {"#D4D2D1", 0xD1D2D4},
             {"#FFFFFF", 0xFFFFFF},
             {"#FF000", 0},   // too short
             {"#FF00000", 0}, // too long
             {"", 0},
             {"#GG10ZZ", 0x1000}, // non-hex digits count as 0
             {"#F-0000", 0xF0},
             // The length counts before upper-casing: "ß" stays one character.
             {"#aaaaa\u00df", 0xA0AAAA},
             {"#aaaa\u00df", 0},
         })
        EXPECT_EQ(TUserProfile::HexToColor(c.text), c.expected) << c.text;
}

TEST(ProfileFormats, FontStyleTextRoundTrip)
{
    EXPECT_EQ(TUserProfile::FontStyleToText({}), "");
    // Indices are written in ascending order whatever the order of the set literal. fsBold is 0,
    // fsItalic 1, fsUnderline 2 and fsStrikeOut 3.
    EXPECT_EQ(TUserProfile::FontStyleToText({fsBold, fsItalic}), "0,1");
    EXPECT_EQ(TUserProfile::FontStyleToText({fsUnderline, fsBold}), "0,2");
    EXPECT_EQ(TUserProfile::FontStyleToText({fsStrikeOut, fsItalic, fsUnderline, fsBold}), "0,1,2,3");

    // Unknown numbers and non-numbers are skipped singly rather than rejecting the whole text.
    EXPECT_EQ(TUserProfile::TextToFontStyle("1,x,9"), TFontStyles{fsItalic});
    EXPECT_EQ(TUserProfile::TextToFontStyle(""), TFontStyles{});
    EXPECT_EQ(TUserProfile::TextToFontStyle("3,,0,-1"), (TFontStyles{fsBold, fsStrikeOut}));

    // All 16 subsets of the four styles, with bit s standing for style s, must come back
    // unchanged.
    for (int bits = 0; bits < 16; ++bits) {
        TFontStyles styles;
        for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (bits & (1 << s))
                styles.Include(s);
        EXPECT_EQ(TUserProfile::TextToFontStyle(TUserProfile::FontStyleToText(styles)), styles) << bits;
    }
}

TEST(ProfileFormats, MusicPackText)
{
    // The list is written last to first.
    EXPECT_EQ(TUserProfile::MusicPacksToText({"a.dat", "b.dat", "c.dat"}), "c.dat, b.dat, a.dat");
    EXPECT_EQ(TUserProfile::MusicPacksToText({}), "");
    EXPECT_EQ(TUserProfile::TextToMusicPacks(" c.dat, b.dat,a.dat "),
              QStringList({"c.dat", "b.dat", "a.dat"}));
    EXPECT_EQ(TUserProfile::TextToMusicPacks("   "), QStringList());
    // Empty entries between or after commas are kept, while text of only spaces gives an empty
    // list.
    EXPECT_EQ(TUserProfile::TextToMusicPacks("a,,b"), QStringList({"a", "", "b"}));
    EXPECT_EQ(TUserProfile::TextToMusicPacks("a,"), QStringList({"a", ""}));
}

TEST(ProfileFormats, MusicPackNamesOfAnyKindSurviveTheText)
{
    // Commas, edge spaces, quotes and the empty name are the cases a plain comma split would lose.
    const QStringList names = {"rock, roll.dat", " spaced .dat", "\"quoted\".dat", "plain.dat", "", "a\"b.dat",
                               "\"", ","};
    for (const QString &name : names) {
        const QStringList one = {name, "other.dat"};
        const QString text = TUserProfile::MusicPacksToText(one);
        // The pair is written reversed, so other.dat must come back first and the tested name
        // second.
        EXPECT_EQ(TUserProfile::TextToMusicPacks(text), QStringList({"other.dat", name}))
            << text.toStdString();
    }
    const QString all = TUserProfile::MusicPacksToText(names);
    QStringList reversed(names.crbegin(), names.crend());
    EXPECT_EQ(TUserProfile::TextToMusicPacks(all), reversed) << all.toStdString();
    // Plain names are written as before.
    EXPECT_EQ(TUserProfile::MusicPacksToText({"a.dat", "b c.dat"}), "b c.dat, a.dat");
}

TEST(ProfileFormats, ColourConversions)
{
    // 8388608 is 0x800000, a value in the third byte only, which maps to blue 128.
    EXPECT_EQ(ColorToQColor(8388608), QColor(0, 0, 128));
    EXPECT_EQ(QColorToColor(QColor(255, 0, 0)), 255);
    EXPECT_EQ(RgbToColor(0x10, 0x20, 0x30), 0x302010);
}
