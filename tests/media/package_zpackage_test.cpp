// Packages through the writer and back in both load modes, plain and
// enciphered: lookup rules, extraction, the version check and damaged data.
#include "media/PackageError.h"
#include "media/PackageWriter.h"
#include "media/ZPackage.h"
#include "package_fixture.h"
#include "support/file_size_limit.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace qor;
using namespace qor::test;

namespace {

// One combination of write mode and load mode; the four instances below cover every pairing.
struct Mode {
    bool encrypted;
    bool onDemand;
};

// Builds suffixes such as "EncipheredOnDemand" so each instance of the suite has a readable name.
std::string modeName(const ::testing::TestParamInfo<Mode> &info)
{
    return std::string(info.param.encrypted ? "Enciphered" : "Plain") + (info.param.onDemand ? "OnDemand" : "InMemory");
}

class PackageRoundTrip : public ::testing::TestWithParam<Mode> {
protected:
    // Only enciphered writes use this key, but load() always sets it, so plain packages are also
    // read with a key set.
    static constexpr int64_t kKey = -0x1234567890ABCDELL;
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("test.dat"));

    // Each test adds its entries first and then calls this, because the mode is applied here just
    // before the file is written.
    void write(PackageWriter &writer)
    {
        writer.setEncrypted(GetParam().encrypted, kKey);
        writer.write(file);
    }
    void load(TZPackage &package)
    {
        package.SetKey(kKey);
        package.Load(file, GetParam().onDemand);
    }
};

} // namespace

// Covers empty, one-byte, non-ASCII and multi-megabyte payloads. Entry order and names must come
// back exactly as added, not sorted.
TEST_P(PackageRoundTrip, EveryEntryComesBackAsWritten)
{
    const QList<QPair<QString, QByteArray>> entries = {
        {QStringLiteral("click.wav"), sampleBytes(5000, 1)},
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("one"), QByteArray("x")},
        // Compresses to more than one read piece, so on demand it crosses pieces.
        {QStringLiteral("big.mod"), sampleBytes(3 * 1024 * 1024 + 17, 2)},
        {QStringLiteral("Caf\u00e9 \u00e0 la carte_32_characters_"), sampleBytes(777, 3)},
        {QStringLiteral("last"), sampleBytes(64, 4)},
    };
    PackageWriter writer;
    for (const auto &[name, data] : entries)
        writer.addEntry(name, data);
    write(writer);

    TZPackage package;
    load(package);
    EXPECT_EQ(package.FileName(), file);
    EXPECT_EQ(package.OnDemand(), GetParam().onDemand);
    // Only the zero or non-zero state of the header flag is compared, not its exact value.
    EXPECT_EQ(package.Header().Encrypted != 0, GetParam().encrypted);
    ASSERT_EQ(package.EntryCount(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(package.EntryName(i), entries[i].first);
        QByteArray out;
        // ASSERT stops at the first entry that cannot be found, since comparing its output would
        // mean nothing.
        ASSERT_TRUE(package.Extract(entries[i].first, out)) << i;
        EXPECT_EQ(out, entries[i].second) << entries[i].first.toStdString();
    }
}

TEST_P(PackageRoundTrip, ExtractWritesAtTheDestinationsPosition)
{
    PackageWriter writer;
    writer.addEntry(QStringLiteral("a"), QByteArray("payload"));
    write(writer);
    TZPackage package;
    load(package);

    // Extract writes at the device's current position. Seeking to 2 and writing the 7 bytes of
    // "payload" replaces "2345678", keeps the trailing '9' and leaves the position at 2 + 7 = 9.
    QByteArray target("0123456789");
    QBuffer buffer(&target);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(buffer.seek(2));
    ASSERT_TRUE(package.Extract(QStringLiteral("a"), buffer));
    EXPECT_EQ(target, QByteArray("01payload9"));
    EXPECT_EQ(buffer.pos(), 9);
}

// Lookup trims blanks, tabs included, and ignores case on both the stored and the asked name. When
// two stored names collide, the earlier entry wins, so " clock.mp3 " and "OTHER" can never be
// reached.
TEST_P(PackageRoundTrip, NamesMatchIgnoringCaseAndBlanksAndTheFirstWins)
{
    PackageWriter writer;
    writer.addEntry(QStringLiteral("Clock.MP3"), QByteArray("first"));
    writer.addEntry(QStringLiteral(" clock.mp3 "), QByteArray("second"));
    writer.addEntry(QStringLiteral("other"), QByteArray("third"));
    writer.addEntry(QStringLiteral("OTHER"), QByteArray("fourth"));
    write(writer);
    TZPackage package;
    load(package);

    struct Case {
        const char *asked;
        const char *data;
    } const cases[] = {
        {"clock.mp3", "first"}, {"  CLOCK.mp3\t", "first"}, {"Clock.MP3", "first"},
        {"Other", "third"},     {" other", "third"},
    };
    for (const Case &c : cases) {
        QByteArray out;
        ASSERT_TRUE(package.Extract(QString::fromLatin1(c.asked), out)) << c.asked;
        EXPECT_EQ(out, QByteArray(c.data)) << c.asked;
    }
    TZPackageEntry entry{};
    int64_t offset = -1;
    // Lookup returns the entry as stored, with its original spelling, together with a non-negative
    // offset.
    ASSERT_TRUE(package.Lookup(QStringLiteral("CLOCK.MP3"), entry, offset));
    EXPECT_EQ(entry.Name.Get(), QStringLiteral("Clock.MP3"));
    EXPECT_GE(offset, 0);

    QByteArray untouched("keep");
    // Neither a prefix nor a longer name matches, and a failed Extract leaves the destination as
    // it was.
    EXPECT_FALSE(package.Extract(QStringLiteral("clock"), untouched));
    EXPECT_FALSE(package.Extract(QStringLiteral("clock.mp3x"), untouched));
    EXPECT_EQ(untouched, QByteArray("keep"));
    EXPECT_FALSE(package.Lookup(QString(), entry, offset));
}

// A writer with no entries still produces a loadable package whose count is zero.
TEST_P(PackageRoundTrip, ACountOfZeroLoadsAndListsNothing)
{
    PackageWriter writer;
    write(writer);
    TZPackage package;
    load(package);
    EXPECT_EQ(package.EntryCount(), 0);
    QByteArray out;
    EXPECT_FALSE(package.Extract(QStringLiteral("anything"), out));
}

// Each Mode is {encrypted, onDemand}: plain in memory, plain on demand, enciphered in memory,
// enciphered on demand.
INSTANTIATE_TEST_SUITE_P(Modes, PackageRoundTrip,
                         ::testing::Values(Mode{false, false}, Mode{false, true}, Mode{true, false}, Mode{true, true}),
                         modeName);

namespace {

class PackageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Builds zlib-wrapped data at level 6. compressBound sizes the buffer for the worst case, and
// compress2 updates length to the real size, which the resize keeps.
QByteArray zlibBytes(const QByteArray &data)
{
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 6);
    out.resize(qsizetype(length));
    return out;
}

// A negative window size makes zlib emit raw deflate, with no zlib header or Adler-32 trailer.
// deflateBound makes the buffer large enough for a single Z_FINISH call to finish the stream.
QByteArray rawDeflateBytes(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

// The version is read as a little-endian 16-bit value in the first two bytes. 0x0002 is 512 with
// its two bytes swapped, so a byte-order mix-up is refused too.
TEST_F(PackageTest, AVersionOtherThan512IsRefusedNamingTheFile)
{
    PackageWriter writer;
    writer.addEntry(QStringLiteral("a"), QByteArray("a"));
    writer.write(path("good.dat"));
    QByteArray bytes;
    {
        QFile f(path("good.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    for (uint16_t version : {uint16_t(256), uint16_t(0), uint16_t(513), uint16_t(0x0002)}) {
        bytes[0] = char(version & 0xff);
        bytes[1] = char(version >> 8);
        writeFile(path("old.dat"), bytes);

        // The good file is loaded first so the test can check that a failed load clears it: no
        // entries and no file name remain, instead of the earlier contents.
        TZPackage package;
        package.Load(path("good.dat"), false);
        ASSERT_EQ(package.EntryCount(), 1);
        try {
            package.Load(path("old.dat"), false);
            FAIL() << "version " << version << " was accepted";
        } catch (const PackageError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("[E] error loading pack \"%1\", incorrect version").arg(path("old.dat")));
        }
        EXPECT_EQ(package.EntryCount(), 0) << "the package stays empty";
        EXPECT_TRUE(package.FileName().isEmpty());
    }
}

// A plain package ignores the key, whether it is zero, -1 or any other value.
TEST_F(PackageTest, APlainPackageLoadsWhateverKeyWasSet)
{
    PackageWriter writer;
    writer.addEntry(QStringLiteral("a"), QByteArray("plain"));
    writer.write(path("p.dat"));
    for (int64_t key : {int64_t(0), int64_t(-1), int64_t(0x2F6B1D93C4E7A058)}) {
        TZPackage package;
        package.SetKey(key);
        package.Load(path("p.dat"), true);
        QByteArray out;
        ASSERT_TRUE(package.Extract(QStringLiteral("a"), out));
        EXPECT_EQ(out, QByteArray("plain"));
    }
}

// Key 8 against a file written with key 7 must throw at load time rather than yield garbled
// entries, and the package is left empty.
TEST_F(PackageTest, TheWrongKeyIsRefusedNotTrusted)
{
    PackageWriter writer;
    for (int i = 0; i < 3; ++i)
        writer.addEntry(QStringLiteral("e%1").arg(i), sampleBytes(1000, quint32(i)));
    writer.setEncrypted(true, 7);
    writer.write(path("e.dat"));
    TZPackage package;
    package.SetKey(8);
    EXPECT_THROW(package.Load(path("e.dat"), false), PackageError);
    EXPECT_EQ(package.EntryCount(), 0);
}

TEST_F(PackageTest, EachWriteDrawsAFreshSeed)
{
    PackageWriter writer;
    writer.addEntry(QStringLiteral("a"), QByteArray("a"));
    writer.setEncrypted(true, 1);
    // write() returns the seed it drew, so two writes of the same entries with the same key still
    // differ, and the loaded header shows the seed of that file.
    const int64_t first = writer.write(path("1.dat"));
    const int64_t second = writer.write(path("2.dat"));
    EXPECT_NE(first, second);
    TZPackage package;
    package.SetKey(1);
    package.Load(path("2.dat"), false);
    EXPECT_EQ(package.Header().Seed, second);
}

// addCompressedEntry stores bytes as given, so the reader is fed zlib-wrapped data, raw deflate
// and a zlib stream whose final trailer byte is flipped. All three must inflate to the same 20000
// bytes, in both load modes.
TEST_F(PackageTest, PayloadsInflateAsZlibOrRawDeflate)
{
    const QByteArray data = sampleBytes(20000, 9);
    QByteArray badTrailer = zlibBytes(data);
    badTrailer[badTrailer.size() - 1] = char(badTrailer[badTrailer.size() - 1] ^ 0xff);

    PackageWriter writer;
    writer.addCompressedEntry(QStringLiteral("zlib"), zlibBytes(data));
    writer.addCompressedEntry(QStringLiteral("raw"), rawDeflateBytes(data));
    writer.addCompressedEntry(QStringLiteral("trailer"), badTrailer); // Adler-32 is not checked
    // A one-byte raw stream checks the smallest input the raw path has to handle.
    writer.addCompressedEntry(QStringLiteral("rawtiny"), rawDeflateBytes(QByteArray("z")));
    writer.setEncrypted(true, 99);
    writer.write(path("z.dat"));

    for (bool onDemand : {false, true}) {
        TZPackage package;
        package.SetKey(99);
        package.Load(path("z.dat"), onDemand);
        for (const char *name : {"zlib", "raw", "trailer"}) {
            QByteArray out;
            ASSERT_TRUE(package.Extract(QString::fromLatin1(name), out)) << name;
            EXPECT_EQ(out, data) << name;
        }
        QByteArray tiny;
        ASSERT_TRUE(package.Extract(QStringLiteral("rawtiny"), tiny));
        EXPECT_EQ(tiny, QByteArray("z"));
    }
}

TEST_F(PackageTest, DamagedCompressedDataRaises)
{
    const QByteArray good = zlibBytes(sampleBytes(20000, 10));
    QByteArray garbled = good;
    // Overwrites the 30 bytes at offsets 10 to 39 with 0xff, inside the deflate data just past the
    // two-byte zlib header.
    for (qsizetype i = 10; i < 40; ++i)
        garbled[i] = char(0xff);
    // Each payload must make Extract throw rather than return false or partial data: corrupted
    // data, a stream cut in half, nothing at all, and a single byte.
    const QList<QPair<QString, QByteArray>> payloads = {
        {QStringLiteral("garbled"), garbled},
        {QStringLiteral("cut"), good.left(good.size() / 2)},
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("one byte"), QByteArray("\x78")},
    };
    PackageWriter writer;
    for (const auto &[name, payload] : payloads)
        writer.addCompressedEntry(name, payload);
    writer.write(path("d.dat"));
    // The package here is plain and no key is set, so only inflation can fail.
    for (bool onDemand : {false, true}) {
        TZPackage package;
        package.Load(path("d.dat"), onDemand);
        for (const auto &[name, payload] : payloads) {
            QByteArray out;
            EXPECT_THROW(package.Extract(name, out), PackageError) << name.toStdString();
        }
    }
}

// An on-demand package reads entry data from the file at extract time, so deleting the file makes
// Extract throw. The in-memory package already holds the bytes.
TEST_F(PackageTest, OnDemandExtractReadsTheFileAgain)
{
    PackageWriter writer;
    writer.addEntry(QStringLiteral("a"), QByteArray("on disk"));
    writer.write(path("od.dat"));
    TZPackage onDemand, inMemory;
    onDemand.Load(path("od.dat"), true);
    inMemory.Load(path("od.dat"), false);
    ASSERT_TRUE(QFile::remove(path("od.dat")));

    QByteArray out;
    EXPECT_THROW(onDemand.Extract(QStringLiteral("a"), out), PackageError);
    ASSERT_TRUE(inMemory.Extract(QStringLiteral("a"), out));
    EXPECT_EQ(out, QByteArray("on disk"));
}

TEST_F(PackageTest, AMissingFileRaises)
{
    TZPackage package;
    EXPECT_THROW(package.Load(path("none.dat"), false), PackageError);
}

TEST_F(PackageTest, AWriteOnAFullDiskRaisesAndKeepsTheOldPackage)
{
    PackageWriter small;
    small.addEntry(QStringLiteral("a"), QByteArray("old"));
    small.write(path("p.dat"));
    QFile file(path("p.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // The linear congruential sequence's top bytes do not compress, so this 6000-byte entry
    // exceeds the 4096-byte limit while the small package fits.
    QByteArray noise(6000, '\0');
    uint32_t seed = 12345;
    for (char &c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24); // does not compress
    PackageWriter big;
    big.addEntry(QStringLiteral("a"), noise);
    {
        qor::testkit::FileSizeLimit full(4096); // the writes all fit Qt's buffer and fail at its flush
        EXPECT_THROW(big.write(path("p.dat")), PackageError);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Besides the old bytes surviving, the folder may hold only p.dat, so a failed write leaves no
    // partial or temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.dat")});
}

// Names of up to 32 characters are accepted and 33 are refused. This character is refused although
// é and à were accepted earlier. Refused names are not added, so the count stays 1.
TEST_F(PackageTest, TheWriterRefusesNamesThePackageCannotHold)
{
    PackageWriter writer;
    EXPECT_NO_THROW(writer.addEntry(QString(32, u'n'), QByteArray()));
    EXPECT_THROW(writer.addEntry(QString(33, u'n'), QByteArray()), PackageError);
    EXPECT_THROW(writer.addEntry(QStringLiteral("\u4e2d.wav"), QByteArray()), PackageError);
    EXPECT_EQ(writer.entryCount(), 1);
}
