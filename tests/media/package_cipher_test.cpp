// The enciphered stream: the step rule, the key stream on known values, and
// reads and writes at any offset agreeing with a whole-file reading.
#include "media/CryptedFileStream.h"
#include "media/PackageError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

using namespace qor;

namespace {

// The extreme values, used as edge inputs to CipherStep.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The key stream as written down, restarted from block 0 for every byte, to
// hold the stream's remembered position against.
QByteArray referenceCipher(QByteArray bytes, int64_t key, int64_t seed, int64_t startBlock)
{
    // Register A starts from the seed and B from the key. Each block's key word is A xor B,
    // applied to the block's bytes lowest byte first. After every block A steps once and B steps
    // twice, whether or not that block was enciphered.
    int64_t a = seed, b = key;
    for (qsizetype block = 0; block * 8 < bytes.size(); ++block) {
        // Blocks before startBlock stay plain, but the registers still advance, so later blocks
        // line up with the stream.
        if (block >= startBlock) {
            const auto k = uint64_t(a ^ b);
            // The bound on j handles a last block that is only partly filled: for 4099 bytes,
            // block 512 covers bytes 4096 to 4098, so j stops at 3.
            for (int j = 0; j < 8 && block * 8 + j < bytes.size(); ++j)
                bytes[block * 8 + j] = char(uint8_t(bytes[block * 8 + j]) ^ uint8_t(k >> (8 * j)));
        }
        a = CipherStep(a);
        b = CipherStep(CipherStep(b));
    }
    return bytes;
}

// Seeded, so the same bytes come back on every run and a failure repeats.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions returning
// void.
QByteArray readRaw(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each test gets its own temporary folder, and path names a file inside it.
class CryptedStreamTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

// The cases show that non-negative inputs are rotated right by one bit. Negative inputs are halved
// toward zero, with the old lowest bit moved into bit 63, so -3 gives -1 and -1 gives kMin.
TEST(CipherStep, FollowsTheRuleBitForBit)
{
    struct Case {
        int64_t in, out;
    } const cases[] = {
        {0, 0},
        {1, kMin},                                // non-negative: rotation right
        {2, 1},
        {3, int64_t(0x8000000000000001ULL)},
        {kMax, int64_t(0xBFFFFFFFFFFFFFFFULL)},
        {-3, -1},                                 // not -2, which a rotation gives
        {-1, kMin},                               // rounds to 0, then bit 63
        {-2, -1},
        {-4, -2},
        {-5, -2},
        {kMin, int64_t(0xC000000000000000ULL)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CipherStep(c.in), c.out) << "step(" << c.in << ")";
    // A compile-time check that CipherStep can be evaluated as a constant expression.
    static_assert(CipherStep(-3) == -1);
}

// Deciphering a file of zeros returns the key stream itself, one A xor B word per 8-byte block.
// Comparing whole words relies on a little-endian host, because byte j of a block carries bits 8j
// to 8j+7 of the key word.
TEST_F(CryptedStreamTest, KeyStreamOnKnownValues)
{
    struct Case {
        int64_t key, seed;
        uint64_t block0, block1, block2;
    } const cases[] = {
        // B: 1 -> step(step(1)) = step(kMin) = 0xC000...; A stays 0.
        {1, 0, 1, 0xC000000000000000ULL, 0xF000000000000000ULL},
        // B: -3 -> step(-3) = -1 -> step(-1) = kMin -> ... 0xC0.., 0xF0.. after two more.
        {-3, 0, 0xFFFFFFFFFFFFFFFDULL, 0x8000000000000000ULL, 0xE000000000000000ULL},
        // A alone: 1 -> kMin -> 0xC000...
        {0, 1, 1, 0x8000000000000000ULL, 0xC000000000000000ULL},
    };
    for (const Case &c : cases) {
        writeRaw(path("zeros"), QByteArray(24, '\0'));
        TCryptedFileStream stream(path("zeros"), QIODevice::ReadOnly);
        stream.SetKey(c.key, c.seed);
        uint64_t blocks[3] = {};
        ASSERT_EQ(stream.Read(blocks, 24), 24);
        EXPECT_EQ(blocks[0], c.block0) << c.key << "/" << c.seed;
        EXPECT_EQ(blocks[1], c.block1) << c.key << "/" << c.seed;
        EXPECT_EQ(blocks[2], c.block2) << c.key << "/" << c.seed;
    }
}

TEST_F(CryptedStreamTest, BlocksBelowStartBlockPassButTheRegistersAdvance)
{
    const QByteArray plain = randomBytes(64, 1);
    writeRaw(path("f"), plain);
    TCryptedFileStream stream(path("f"), QIODevice::ReadOnly);
    // With start block 2, blocks 0 and 1 (the first 16 bytes) must come back unchanged, and the
    // rest must match the reference.
    stream.SetStartBlock(2);
    stream.SetKey(0x0123456789ABCDEFLL, -7);
    QByteArray out(64, '\0');
    ASSERT_EQ(stream.Read(out.data(), 64), 64);
    EXPECT_EQ(out.left(16), plain.left(16));
    EXPECT_EQ(out, referenceCipher(plain, 0x0123456789ABCDEFLL, -7, 2));
}

TEST_F(CryptedStreamTest, ReadsAtAnyOffsetEqualSlicesOfAWholeRead)
{
    // A negative key and a large positive seed, so both branches of the step rule are used.
    const int64_t key = -0x5A5A5A5A5A5A5A5BLL, seed = 0x7FEDCBA987654321LL;
    const QByteArray plain = randomBytes(4099, 2);
    writeRaw(path("f"), plain);
    // The reference restarts from block 0, so it does not depend on any position the stream
    // remembers.
    const QByteArray expected = referenceCipher(plain, key, seed, 2);

    TCryptedFileStream stream(path("f"), QIODevice::ReadOnly);
    stream.SetStartBlock(2);
    stream.SetKey(key, seed);
    QByteArray whole(plain.size(), '\0');
    ASSERT_EQ(stream.Read(whole.data(), whole.size()), whole.size());
    ASSERT_EQ(whole, expected);

    // Forward, backward, inside one block, across many, and past the end.
    struct Slice {
        int64_t at, count;
    } const slices[] = {{21, 3}, {0, 1}, {7, 2}, {15, 1}, {16, 8}, {3000, 1000}, {17, 5}, {4090, 100},
                        {8, 8},  {1, 4098}, {4098, 1}, {2000, 7}, {2001, 7}, {2003, 15}};
    for (const Slice &s : slices) {
        ASSERT_TRUE(stream.Seek(s.at));
        QByteArray part(s.count, '\0');
        const int64_t n = stream.Read(part.data(), s.count);
        // For {4090,100} only 4099 - 4090 = 9 bytes remain, so Read must return 9.
        const int64_t expectedCount = std::min<int64_t>(s.count, plain.size() - s.at);
        ASSERT_EQ(n, expectedCount) << s.at;
        EXPECT_EQ(part.left(n), whole.mid(s.at, n)) << "at " << s.at << " count " << s.count;
    }

    // Small sequential reads, each starting where the last one stopped.
    for (int piece : {1, 3, 5, 8, 13}) {
        ASSERT_TRUE(stream.Seek(0));
        QByteArray joined;
        QByteArray part(piece, '\0');
        int64_t n;
        while ((n = stream.Read(part.data(), piece)) > 0)
            joined.append(part.constData(), n);
        EXPECT_EQ(joined, whole) << "pieces of " << piece;
    }
}

TEST_F(CryptedStreamTest, WritesAtAnyOffsetStoreOnlyTheCallersRange)
{
    const int64_t key = 42, seed = -3;
    const QByteArray plain = randomBytes(200, 3);
    {
        TCryptedFileStream stream(path("f"), QIODevice::WriteOnly);
        stream.SetKey(key, seed);
        ASSERT_EQ(stream.Write(plain.constData(), plain.size()), plain.size());
    }
    // No start block was set, so the file is enciphered from block 0 onwards.
    EXPECT_EQ(readRaw(path("f")), referenceCipher(plain, key, seed, 0));

    QByteArray changed = plain;
    const QByteArray patch = "abc";
    // Neither patch is block-aligned: bytes 21 to 23 lie inside block 2, and bytes 101 to 137 span
    // blocks 12 to 17. The later patch is written first, so the stream must find an earlier
    // block's key after a later write.
    changed.replace(21, 3, patch);
    const QByteArray longPatch = randomBytes(37, 4);
    changed.replace(101, 37, longPatch);
    {
        TCryptedFileStream stream(path("f"), QIODevice::ReadWrite);
        stream.SetKey(key, seed);
        ASSERT_TRUE(stream.Seek(101));
        ASSERT_EQ(stream.Write(longPatch.constData(), longPatch.size()), longPatch.size());
        ASSERT_TRUE(stream.Seek(21));
        ASSERT_EQ(stream.Write(patch.constData(), 3), 3);
        // The position ends just after the 3 written bytes: 21 + 3 = 24.
        EXPECT_EQ(stream.Position(), 24);
    }
    // The file must equal the enciphered patched text, so the unwritten parts of partly written
    // blocks keep their old bytes.
    EXPECT_EQ(readRaw(path("f")), referenceCipher(changed, key, seed, 0));
}

TEST_F(CryptedStreamTest, WithoutAKeyItIsAPlainFileStream)
{
    const QByteArray plain = randomBytes(50, 5);
    {
        TCryptedFileStream stream(path("f"), QIODevice::WriteOnly);
        // Without SetKey the stream is disabled with start block 0, and writes pass through
        // unchanged.
        EXPECT_FALSE(stream.Enabled());
        EXPECT_EQ(stream.StartBlock(), 0);
        ASSERT_EQ(stream.Write(plain.constData(), plain.size()), plain.size());
    }
    EXPECT_EQ(readRaw(path("f")), plain);
}

TEST_F(CryptedStreamTest, AnAllOnesSeedDrawsAFreshSeed)
{
    writeRaw(path("f"), QByteArray(8, '\0'));
    TCryptedFileStream first(path("f"), QIODevice::ReadOnly);
    TCryptedFileStream second(path("f"), QIODevice::ReadOnly);
    first.SetKey(0, -1);
    second.SetKey(0, -1);
    // A seed of -1 (all bits set) is replaced by a drawn seed, and two streams draw different
    // ones.
    EXPECT_NE(first.Seed(), -1);
    EXPECT_NE(first.Seed(), second.Seed());
    // The drawn seed is the key stream's register A.
    uint64_t block = 0;
    // With key 0, register B stays 0 because the step maps 0 to 0, so block 0 deciphers to A
    // alone, the drawn seed.
    ASSERT_EQ(first.Read(&block, 8), 8);
    EXPECT_EQ(block, uint64_t(first.Seed()));
}

TEST_F(CryptedStreamTest, AFileThatCannotBeOpenedRaises)
{
    try {
        TCryptedFileStream stream(path("missing"), QIODevice::ReadOnly);
        FAIL() << "opened a missing file";
    } catch (const PackageError &e) {
        // Opening a missing file throws from the constructor, with a message that starts with the
        // quoted path.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open file \"%1\"").arg(path("missing"))))
            << e.what();
    }
}
