// qor-pack as scripts run it: output, files and exit codes of list, extract
// and create, run as the built program.
#include "media/PackageKey.h"
#include "media/ZPackage.h"

#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;

namespace {

// One finished tool run: its exit code and both output streams captured whole.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class QorPackTool : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir config; // the tool's own settings store, empty unless a test fills it

    QString path(const QString &name) const { return dir.filePath(name); }

    // `fileSizeLimit` gives the tool a full disk past that many bytes.
    ToolRun run(const QStringList &args, rlim_t fileSizeLimit = RLIM_INFINITY) const
    {
        // Runs the built qor-pack with the temporary folder as its working directory, so relative
        // names in args land there, and with XDG_CONFIG_HOME pointing at config, so a settings
        // file written there reaches the tool.
        QProcess process;
        if (fileSizeLimit != RLIM_INFINITY)
            process.setChildProcessModifier([fileSizeLimit] { qor::testkit::FileSizeLimit::applyInChild(fileSizeLimit); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(QOR_PACK_PATH), args);
        EXPECT_TRUE(process.waitForFinished(30000)) << args.join(u' ').toStdString();
        ToolRun r;
        // A crash or a timeout gives -1, which no expectation on a real exit code accepts.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = process.readAllStandardError();
        return r;
    }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        // An ASSERT in a void helper ends only this helper on failure; the calling test goes on.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readFile(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Deterministic, so two calls compare equal: 40000 numbers, each followed by a space.
    QByteArray bigData() const
    {
        QByteArray data;
        for (int i = 0; i < 40000; ++i)
            data += QByteArray::number(i * 7919 % 10007) + ' ';
        return data;
    }
};

} // namespace

TEST_F(QorPackTool, CreateListAndExtractInBothModes)
{
    writeFile(QStringLiteral("a.txt"), "hello\n");
    writeFile(QStringLiteral("Big.bin"), bigData());
    writeFile(QStringLiteral("empty"), QByteArray());
    const ToolRun created = run({QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("a.txt"),
                             path(QStringLiteral("Big.bin")), QStringLiteral("empty")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // Byte 2 of the package is zero for a plain package and nonzero for an enciphered one, as the
    // encryption test checks too.
    EXPECT_EQ(readFile(QStringLiteral("p.dat")).at(2), '\0') << "plain without --encrypt";

    // Each check runs once in the default mode and once with --memory, and both must give the same
    // results.
    for (const QStringList &mode : {QStringList{}, QStringList{QStringLiteral("--memory")}}) {
        const ToolRun listed = run(QStringList{QStringLiteral("list"), QStringLiteral("p.dat")} + mode);
        EXPECT_EQ(listed.exitCode, 0);
        // Big.bin was passed as an absolute path but is listed by its file name alone, in the
        // order given on the command line.
        EXPECT_EQ(listed.out, QByteArray("a.txt\nBig.bin\nempty\n"));

        // The leading space and the different case in the name must still find Big.bin.
        const ToolRun toStdout = run(QStringList{QStringLiteral("extract"), QStringLiteral("p.dat"), QStringLiteral(" BIG.BIN")} + mode);
        EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
        EXPECT_TRUE(toStdout.out == bigData());

        const ToolRun toFile = run(QStringList{QStringLiteral("extract"), QStringLiteral("p.dat"), QStringLiteral("a.txt"),
                                           QStringLiteral("-o"), QStringLiteral("out.txt")} + mode);
        EXPECT_EQ(toFile.exitCode, 0);
        EXPECT_TRUE(toFile.out.isEmpty());
        EXPECT_EQ(readFile(QStringLiteral("out.txt")), QByteArray("hello\n"));
    }
}

TEST_F(QorPackTool, AFullDiskKeepsTheOldOutputAndFails)
{
    // Small enough to sit in Qt's write buffer until the flush fails.
    QByteArray noise(6000, '\0');
    // A fixed seed makes the pseudo-random bytes the same on every run.
    uint32_t seed = 777;
    for (char &c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    writeFile(QStringLiteral("noise.bin"), noise);
    ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("noise.bin")}).exitCode, 0);
    const QByteArray package = readFile(QStringLiteral("p.dat"));
    writeFile(QStringLiteral("out.bin"), "the old output");
    const QStringList runs[] = {
        {QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("noise.bin")},
        {QStringLiteral("extract"), QStringLiteral("p.dat"), QStringLiteral("noise.bin"), QStringLiteral("-o"),
         QStringLiteral("out.bin")},
    };
    for (const QStringList &args : runs) {
        // Under a 4096-byte limit both runs must fail with exit code 2; the checks after the loop
        // show the earlier package and output untouched and count exactly noise.bin, p.dat and
        // out.bin in the folder.
        const ToolRun r = run(args, 4096);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("Cannot write file")) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(QStringLiteral("p.dat")), package);
    EXPECT_EQ(readFile(QStringLiteral("out.bin")), QByteArray("the old output"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file is left";
}

TEST_F(QorPackTool, AMissingEntryExitsWithOne)
{
    writeFile(QStringLiteral("a.txt"), "a");
    ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("a.txt")}).exitCode, 0);
    const ToolRun missing = run({QStringLiteral("extract"), QStringLiteral("p.dat"), QStringLiteral("b.txt"),
                             QStringLiteral("-o"), QStringLiteral("out")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QByteArray("entry not found: b.txt\n"));
    EXPECT_TRUE(missing.out.isEmpty());
    // A missing entry must not create the output file, not even an empty one.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out"))));
}

TEST_F(QorPackTool, AnUnloadablePackageExitsWithTwoAndTheLoadError)
{
    writeFile(QStringLiteral("a.txt"), "a");
    ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("a.txt")}).exitCode, 0);
    QByteArray old = readFile(QStringLiteral("p.dat"));
    // Changing only the leading bytes keeps the rest valid, so the load fails on the version check
    // alone.
    old[0] = 0;
    old[1] = 1; // version 256
    writeFile(QStringLiteral("old.dat"), old);

    const ToolRun version = run({QStringLiteral("list"), QStringLiteral("old.dat")});
    EXPECT_EQ(version.exitCode, 2);
    EXPECT_EQ(version.err, QByteArray("[E] error loading pack \"old.dat\", incorrect version\n"));
    EXPECT_TRUE(version.out.isEmpty());

    const ToolRun missing = run({QStringLiteral("extract"), QStringLiteral("none.dat"), QStringLiteral("a.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.startsWith("Cannot open file \"none.dat\"")) << missing.err.toStdString();
}

TEST_F(QorPackTool, EncipheredPackagesNeedTheirKeyInEitherNotation)
{
    writeFile(QStringLiteral("a.txt"), "secret");
    const ToolRun created = run({QStringLiteral("create"), QStringLiteral("e.dat"), QStringLiteral("a.txt"),
                             QStringLiteral("--encrypt"), QStringLiteral("--key"), QStringLiteral("0xFFFFFFFFFFFFFFFE")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_NE(readFile(QStringLiteral("e.dat")).at(2), '\0');

    // All three spell the same 64-bit value: -2 read as a signed number has the bit pattern
    // 0xFFFFFFFFFFFFFFFE, and hex digits may be upper or lower case.
    for (const char *key : {"0xFFFFFFFFFFFFFFFE", "0xfffffffffffffffe", "-2"}) {
        const ToolRun r = run({QStringLiteral("extract"), QStringLiteral("e.dat"), QStringLiteral("a.txt"),
                           QStringLiteral("--key"), QString::fromLatin1(key)});
        EXPECT_EQ(r.exitCode, 0) << key;
        EXPECT_EQ(r.out, QByteArray("secret")) << key;
    }
    const ToolRun unkeyed = run({QStringLiteral("list"), QStringLiteral("e.dat")});
    EXPECT_EQ(unkeyed.exitCode, 2);
    // Without a key only the message prefix is fixed; the reason after it is left open.
    EXPECT_TRUE(unkeyed.err.startsWith("[E] error loading pack \"e.dat\", ")) << unkeyed.err.toStdString();
}

TEST_F(QorPackTool, TheSkinKeyIsTheBuiltInOneUnlessTheSettingSaysOtherwise)
{
    writeFile(QStringLiteral("panel.bmp"), "BMpicture");
    ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("skin.dat"), QStringLiteral("panel.bmp"),
                   QStringLiteral("--encrypt"), QStringLiteral("--skin-key")})
                  .exitCode,
              0);
    // Opening the package through the library with kDefaultSkinPackageKey shows that --skin-key
    // used that built-in key.
    TZPackage package;
    package.SetKey(kDefaultSkinPackageKey);
    package.Load(path(QStringLiteral("skin.dat")), true);
    QByteArray out;
    ASSERT_TRUE(package.Extract(QStringLiteral("panel.bmp"), out));
    EXPECT_EQ(out, QByteArray("BMpicture"));

    QFile settings(QDir(config.path()).filePath(QStringLiteral("Qor.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // A SkinPackageKey setting replaces the built-in key: the old skin package then fails to load
    // with --skin-key, and a new one made with --skin-key opens with --key 5.
    settings.write("[config]\nSkinPackageKey=0x5\n");
    settings.close();
    EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("skin.dat"), QStringLiteral("--skin-key")}).exitCode, 2);
    ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("skin5.dat"), QStringLiteral("panel.bmp"),
                   QStringLiteral("--encrypt"), QStringLiteral("--skin-key")})
                  .exitCode,
              0);
    const ToolRun listed = run({QStringLiteral("list"), QStringLiteral("skin5.dat"), QStringLiteral("--key"), QStringLiteral("5")});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, QByteArray("panel.bmp\n"));
}

TEST_F(QorPackTool, WrongCommandLinesAndFailedCreatesExitWithTwo)
{
    writeFile(QStringLiteral("a.txt"), "a");
    // Every line must exit with 2 and print something on stderr; they cover missing arguments, an
    // unknown command, malformed or conflicting key options, options that do not fit the command
    // and a missing input file.
    const QList<QStringList> lines = {
        {},
        {QStringLiteral("pack"), QStringLiteral("p.dat")},
        {QStringLiteral("list")},
        {QStringLiteral("list"), QStringLiteral("p.dat"), QStringLiteral("--key"), QStringLiteral("0x")},
        {QStringLiteral("list"), QStringLiteral("p.dat"), QStringLiteral("--key"), QStringLiteral("12ab")},
        {QStringLiteral("list"), QStringLiteral("p.dat"), QStringLiteral("--key")},
        {QStringLiteral("list"), QStringLiteral("p.dat"), QStringLiteral("--key"), QStringLiteral("1"), QStringLiteral("--skin-key")},
        {QStringLiteral("list"), QStringLiteral("p.dat"), QStringLiteral("--encrypt")},
        {QStringLiteral("extract"), QStringLiteral("p.dat")},
        {QStringLiteral("create"), QStringLiteral("p.dat")},
        {QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("a.txt"), QStringLiteral("--memory")},
        {QStringLiteral("create"), QStringLiteral("p.dat"), QStringLiteral("a.txt"), QStringLiteral("missing.txt")},
    };
    for (const QStringList &line : lines) {
        const ToolRun r = run(line);
        EXPECT_EQ(r.exitCode, 2) << line.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << line.join(u' ').toStdString();
    }
    // p.dat never exists in this test, so its absence shows that no failing create, including the
    // one with a missing second input, leaves a partial package.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("p.dat")))) << "a failed create leaves no package";
}

// Reads the package the build produced with the built-in skin key and compares each entry byte for
// byte with its source file; entries are named by file name alone, in build order.
TEST(QorAddPackage, TheBuildMakesSkinPackagesWithTheBuiltInKey)
{
    TZPackage package;
    package.SetKey(kDefaultSkinPackageKey);
    package.Load(QStringLiteral(QOR_BUILT_PACKAGE), true);
    EXPECT_NE(package.Header().Encrypted, 0);
    ASSERT_EQ(package.EntryCount(), 2);
    EXPECT_EQ(package.EntryName(0), QStringLiteral("qor_pack_test.cpp"));
    EXPECT_EQ(package.EntryName(1), QStringLiteral("README.md"));

    const QStringList sources = {QStringLiteral("tests/tools/qor_pack_test.cpp"), QStringLiteral("README.md")};
    for (int i = 0; i < 2; ++i) {
        QFile source(QDir(QStringLiteral(QOR_SOURCE_DIR)).filePath(sources[i]));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray out;
        ASSERT_TRUE(package.Extract(package.EntryName(i), out));
        EXPECT_EQ(out, source.readAll()) << package.EntryName(i).toStdString();
    }
}
