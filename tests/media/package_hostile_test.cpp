// Damaged and hostile package directories: every one is refused by Load with
// a clear error, before any memory is sized to a count or size it claims.
#include "media/CryptedFileStream.h"
#include "media/PackageError.h"
#include "media/ZPackage.h"
#include "package_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace qor;
using namespace qor::test;

namespace {

// One damaged directory: a label for failure messages, the file bytes, and the expected end of the
// error text.
struct Hostile {
    const char *what;
    QByteArray bytes;
    const char *reason; // the end of the error text
};

// Most cases build on a good entry named "ok" with 10 payload bytes. Entries are numbered from 1
// in the reasons.
QList<Hostile> hostileDirectories()
{
    const QByteArray payload(10, 'p');
    const QByteArray good = entryRecord(payload.size(), "ok") + payload;
    constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
    // Truncations of the header, the count and a record; counts that are negative or larger than
    // the file can hold; sizes that are negative, one too big, the highest and the lowest; and
    // name lengths over 32.
    return {
        {"empty file", QByteArray(), "the file is too short"},
        {"header cut short", packageHeader().left(9), "the file is too short"},
        {"no count", packageHeader(), "the file is too short"},
        {"count cut short", packageHeader() + int32Bytes(1).left(2), "the file is too short"},
        {"negative count", packageHeader() + int32Bytes(-1), "the entry count -1 does not fit the file"},
        {"count beyond the file", packageHeader() + int32Bytes(2) + good,
         "the entry count 2 does not fit the file"},
        {"huge count", packageHeader() + int32Bytes(std::numeric_limits<int32_t>::max()) + good,
         "the entry count 2147483647 does not fit the file"},
        {"record cut short", packageHeader() + int32Bytes(2) + good + entryRecord(0, "x").left(48),
         "entry 2 runs past the end of the file"},
        {"negative size", packageHeader() + int32Bytes(1) + entryRecord(-1, "neg") + payload,
         "entry 1 runs past the end of the file"},
        {"size one past the end", packageHeader() + int32Bytes(1) + entryRecord(payload.size() + 1, "big") + payload,
         "entry 1 runs past the end of the file"},
        {"huge size", packageHeader() + int32Bytes(2) + good + entryRecord(kHuge, "huge") + payload,
         "entry 2 runs past the end of the file"},
        {"lowest size", packageHeader() + int32Bytes(1) + entryRecord(std::numeric_limits<int64_t>::min(), "low"),
         "entry 1 runs past the end of the file"},
        {"name length 33", packageHeader() + int32Bytes(1) + entryRecord(payload.size(), "n", 33) + payload,
         "entry 1 has a name length of 33"},
        {"name length 255", packageHeader() + int32Bytes(2) + good + entryRecord(payload.size(), "n", 255) + payload,
         "entry 2 has a name length of 255"},
    };
}

class HostilePackage : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("hostile.dat"));

    // Each case is loaded both fully and on demand. Either way Load must throw PackageError with
    // the exact message and leave zero entries, so nothing half-read is kept.
    void expectRefused(const Hostile &h, int64_t key)
    {
        for (bool onDemand : {false, true}) {
            TZPackage package;
            package.SetKey(key);
            try {
                package.Load(file, onDemand);
                ADD_FAILURE() << h.what << " was accepted";
            } catch (const PackageError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("[E] error loading pack \"%1\", %2")
                                           .arg(file, QString::fromLatin1(h.reason)))
                    << h.what;
            }
            EXPECT_EQ(package.EntryCount(), 0) << h.what;
        }
    }
};

} // namespace

TEST_F(HostilePackage, PlainDirectoriesAreRefused)
{
    for (const Hostile &h : hostileDirectories()) {
        writeFile(file, h.bytes);
        expectRefused(h, 0);
    }
}

TEST_F(HostilePackage, EncipheredDirectoriesAreRefused)
{
    constexpr int64_t kKey = 0x0102030405060708;
    // Taken by value, because each case's header byte is changed.
    for (Hostile h : hostileDirectories()) {
        if (h.bytes.size() < 16)
            continue; // no header to say it is enciphered
        // Byte 2 is the encrypted field, which follows the 16-bit version in packageHeader's
        // order.
        h.bytes[2] = 1;
        // The file is emptied first so that a longer earlier case leaves nothing past the new end.
        writeFile(file, QByteArray());
        {
            TCryptedFileStream stream(file, QIODevice::WriteOnly);
            // The whole file goes through the cipher from kPackageStartBlock, so blocks before it
            // stay plain, as the reader expects.
            stream.SetStartBlock(kPackageStartBlock);
            stream.SetKey(kKey, 0);
            ASSERT_EQ(stream.Write(h.bytes.constData(), h.bytes.size()), h.bytes.size());
        }
        // Loading with the same key means each refusal comes from the directory checks, not from a
        // wrong key.
        expectRefused(h, kKey);
    }
}

TEST_F(HostilePackage, AnEntryEndingExactlyAtTheEndIsFine)
{
    const QByteArray payload(10, 'p');
    // Both limits are met exactly: a 32-character name, and a payload that ends on the file's last
    // byte. Both must be accepted.
    writeFile(file, packageHeader() + int32Bytes(1) + entryRecord(payload.size(), QByteArray(32, 'n'), 32) + payload);
    for (bool onDemand : {false, true}) {
        TZPackage package;
        package.Load(file, onDemand);
        ASSERT_EQ(package.EntryCount(), 1);
        EXPECT_EQ(package.EntryName(0), QString(32, u'n'));
    }
}
