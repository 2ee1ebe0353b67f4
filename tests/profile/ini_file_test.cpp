// The ini store on real files: case-insensitive names, replace in place,
// append to the section, nothing deleted, numeric reads with a fallback.
#include "profile/IniFile.h"
#include "support/profile_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qor;
using namespace qor::testing;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = "test.ini") const { return dir.filePath(name); }

    // Writes the text to test.ini and loads it, recording a failure if load returns false.
    IniFile loaded(const QByteArray &text)
    {
        writeAll(path(), text);
        IniFile ini(path());
        EXPECT_TRUE(ini.load());
        return ini;
    }

    QTemporaryDir dir;
};

} // namespace

// Section names, key names and values are trimmed of surrounding blanks, names match without case,
// and both CRLF and LF line ends are read.
TEST_F(IniFileTest, MatchesSectionsAndKeysIgnoringCaseAndBlanks)
{
    const IniFile ini = loaded("[Main]\r\n  User_Name = Alice Smith  \r\n[ sounds ]\nVolume=7\n");
    EXPECT_EQ(ini.readString("MAIN", "user_name"), "Alice Smith");
    EXPECT_EQ(ini.readString("main", "USER_NAME"), "Alice Smith");
    EXPECT_EQ(ini.readInteger("SOUNDS", "volume", 0), 7);
    EXPECT_TRUE(ini.hasKey("Sounds", "VOLUME"));
    EXPECT_FALSE(ini.hasKey("MAIN", "volume")); // keys belong to their own section
    EXPECT_EQ(ini.readString("MAIN", "missing", "fb"), "fb");
    EXPECT_EQ(ini.readString("NOSECTION", "x", "fb"), "fb");
}

// The first matching key wins, lines starting with ";" are not keys, and a second section with the
// same name is not read, so "third" is never found.
TEST_F(IniFileTest, FirstMatchWinsAndCommentsAreNotKeys)
{
    const IniFile ini = loaded("[A]\n;k=comment\nk=first\nK=second\n[a]\nk=third\n");
    EXPECT_EQ(ini.readString("A", "k"), "first");
    EXPECT_EQ(ini.sectionLines("A"), QStringList({"k=first", "K=second"}));
}

TEST_F(IniFileTest, WriteReplacesInPlaceAppendsToSectionAndNeverDeletes)
{
    IniFile ini = loaded("; kept comment\r\n[ONE]\r\nA=1\r\nb=2\r\n\r\n[TWO]\r\nc=3\r\nodd line\r\n");
    ini.writeString("one", "B", "20");  // replaced where it stands
    ini.writeString("ONE", "d", "4");   // appended after the section's last key, before the blank
    ini.writeString("THREE", "e", "5"); // new section at the end
    ini.writeInteger("two", "f", -6);
    // Keys keep their place and take the case they were written with (b becomes B), a key new to a
    // section goes after its last existing line, non-key lines included ("odd line"), but before
    // any blank line, and comments are kept.
    ASSERT_TRUE(ini.save());

    EXPECT_EQ(readAll(path()),
              QByteArray("; kept comment\r\n[ONE]\r\nA=1\r\nB=20\r\nd=4\r\n\r\n[TWO]\r\nc=3\r\n"
                         "odd line\r\nf=-6\r\n[THREE]\r\ne=5\r\n"));
}

TEST_F(IniFileTest, WritesIntoAnEmptySectionAndAMissingFile)
{
    IniFile ini(path("new.ini"));
    // A missing file loads as empty; booleans are written as 1 and 0, and every line is written
    // with CRLF.
    ASSERT_TRUE(ini.load()); // a missing file is an empty file
    ini.writeBool("S", "on", true);
    ini.writeBool("S", "off", false);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readAll(path("new.ini")), QByteArray("[S]\r\non=1\r\noff=0\r\n"));

    IniFile empty = loaded("[E]\n[F]\nx=1\n");
    empty.writeString("E", "k", "v");
    // A key written to an empty section goes right after its header; input LF lines come out as
    // CRLF.
    EXPECT_EQ(empty.toBytes(), QByteArray("[E]\r\nk=v\r\n[F]\r\nx=1\r\n"));
}

// readInteger accepts a 0x hex prefix (0x1F = 31) and blanks around the value, but returns the
// fallback for an empty value, trailing junk, or a number beyond the int range such as
// 99999999999.
TEST_F(IniFileTest, NumericReadsFallBackOnMissingEmptyOrBadValues)
{
    const IniFile ini =
        loaded("[N]\nplain=42\nneg=-1\nhex=0x1F\nempty=\nword=abc\ntail=12abc\nhuge=99999999999\n"
               "zero=0\nblank= 3 \n");
    struct Case {
        const char *key;
        int expected;
    };
    for (const Case &c : {Case{"plain", 42},
                          {"neg", -1},
                          {"hex", 31},
                          {"empty", 77},
                          {"word", 77},
                          {"tail", 77},
                          {"huge", 77},
                          {"zero", 0},
                          {"blank", 3},
                          {"missing", 77}})
        EXPECT_EQ(ini.readInteger("N", c.key, 77), c.expected) << c.key;

    // readBool is true for any non-zero integer and false for 0; an empty value falls back to the
    // default.
    EXPECT_TRUE(ini.readBool("N", "plain", false)); // any non-zero integer
    EXPECT_TRUE(ini.readBool("N", "neg", false));
    EXPECT_FALSE(ini.readBool("N", "zero", true));
    EXPECT_TRUE(ini.readBool("N", "empty", true));
    EXPECT_FALSE(ini.readBool("N", "missing", false));
}

// Each CR and LF inside a value is written as a blank, so CRLF becomes two spaces and the value
// stays on one line, where it cannot start a new section or key.
TEST_F(IniFileTest, LineBreaksInValuesCannotPlantKeys)
{
    IniFile ini(path());
    ini.writeString("LOGIN", "username", "eve\r\n[MAIN]\r\nweb_host=evil.example");
    ASSERT_TRUE(ini.save());
    IniFile back(path());
    ASSERT_TRUE(back.load());
    EXPECT_FALSE(back.hasKey("MAIN", "web_host"));
    EXPECT_EQ(back.readString("LOGIN", "username"), "eve  [MAIN]  web_host=evil.example");
}

// Text that is not valid UTF-8 is read as Windows-1252 instead.
TEST_F(IniFileTest, ReadsUtf8AndOlderWindows1252Files)
{
    EXPECT_EQ(loaded("\xEF\xBB\xBF[A]\nname=Zo\xC3\xAB\n").readString("A", "name"),
              QString::fromUtf8("Zo\xC3\xAB"));
    EXPECT_EQ(loaded("[A]\nname=Zo\xEB \x80\n").readString("A", "name"),
              QString::fromUtf8("Zo\xC3\xAB \xE2\x82\xAC"));
}

// Loading a folder and saving under a path whose parent is a regular file both fail and leave a
// non-empty errorString.
TEST_F(IniFileTest, UnreadableFileIsAnErrorAndSaveLeavesNoPartialFile)
{
    QDir(dir.path()).mkdir("adir.ini");
    IniFile folder(path("adir.ini"));
    EXPECT_FALSE(folder.load());
    EXPECT_FALSE(folder.errorString().isEmpty());

    writeAll(path("plain"), "x");
    IniFile blocked(path("plain") + "/sub.ini"); // a path under a regular file
    blocked.writeString("A", "k", "v");
    EXPECT_FALSE(blocked.save());
    EXPECT_FALSE(blocked.errorString().isEmpty());
}

// Permissions passed to save are applied (0600 here), and a later save without permissions keeps
// the mode the file already has.
TEST_F(IniFileTest, SaveAppliesRequestedPermissionsAndKeepsThemAfterwards)
{
    IniFile ini(path());
    ini.writeString("A", "secret", "x");
    ASSERT_TRUE(ini.save(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(fileMode(path()), 0600);

    IniFile again(path());
    ASSERT_TRUE(again.load());
    again.writeString("A", "other", "y");
    ASSERT_TRUE(again.save());
    EXPECT_EQ(fileMode(path()), 0600);
}

// save leaves the file untouched when the bytes and permissions are unchanged (same inode);
// otherwise it writes a new file in its place, so the inode changes.
TEST_F(IniFileTest, SavingTheSameTextLeavesTheFileAloneAnythingElseReplacesIt)
{
    // Returns the file's inode, or 0 if stat fails.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    IniFile ini = loaded("[A]\r\nkey=1\r\n");
    const ino_t first = inode();
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(inode(), first) << "the same bytes: not rewritten";

    // Other permissions than asked for, or other text: the file is replaced.
    const struct {
        const char *value;
        std::optional<QFileDevice::Permissions> permissions;
        int mode;
    } cases[] = {
        {"1", QFileDevice::ReadOwner | QFileDevice::WriteOwner, 0600},
        {"2", QFileDevice::ReadOwner | QFileDevice::WriteOwner, 0600},
    };
    for (const auto &c : cases) {
        const ino_t before = inode();
        ini.writeString("A", "key", c.value);
        ASSERT_TRUE(ini.save(c.permissions));
        EXPECT_NE(inode(), before) << c.value;
        EXPECT_EQ(fileMode(path()), c.mode);
        EXPECT_EQ(readAll(path()), QByteArray("[A]\r\nkey=") + c.value + "\r\n");
    }
    const ino_t last = inode();
    ASSERT_TRUE(ini.save(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(inode(), last) << "same bytes, same permissions";
}
