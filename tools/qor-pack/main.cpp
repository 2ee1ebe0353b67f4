// qor-pack: lists, extracts and creates package files (".dat").
//
//   qor-pack list PACKAGE [--key K | --skin-key] [--memory]
//   qor-pack extract PACKAGE NAME [--key K | --skin-key] [--memory] [-o FILE]
//   qor-pack create PACKAGE FILE... [--encrypt] [--key K | --skin-key]
//
// Exit status: 0 success, 1 no entry of that name (extract), 2 the package
// cannot be loaded or written, or the command line is wrong. Scripts and the
// asset build depend on these.
#include "media/PackageError.h"
#include "media/PackageKey.h"
#include "media/PackageWriter.h"
#include "media/ZPackage.h"
#include "storage/WholeFileSave.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

using namespace qor;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;
// Used for both a usage error and a package that cannot be loaded or written, so a script gets the
// same status for either.
constexpr int kExitFailed = 2;

// Printed to stdout for --help alone, and to stderr after every usage error.
const char kUsage[] = "usage:\n"
                      "  qor-pack list PACKAGE [--key K | --skin-key] [--memory]\n"
                      "  qor-pack extract PACKAGE NAME [--key K | --skin-key] [--memory] [-o FILE]\n"
                      "  qor-pack create PACKAGE FILE... [--encrypt] [--key K | --skin-key]\n"
                      "K is 0x and hexadecimal digits, or a signed decimal number (default 0).\n";

// Filled by parse; --key and --skin-key exclude each other, and -o is accepted only for extract.
struct Options {
    QString command;
    QStringList positional;
    // Empty when --key was not given; chosenKey then uses 0.
    std::optional<int64_t> key;
    bool skinKey = false;
    bool memory = false;
    bool encrypt = false;
    std::optional<QString> output;
};

void printError(const QString &text)
{
    // toLocal8Bit converts the message to the local 8-bit encoding before it is printed.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int usageError(const QString &text)
{
    printError(QStringLiteral("qor-pack: ") + text);
    std::fputs(kUsage, stderr);
    return kExitFailed;
}

// Returns an error text, or an empty string when the line is fine.
QString parse(const QStringList &args, Options &options)
{
    // value(0) yields an empty string for an empty list, though main never calls parse with no
    // arguments.
    options.command = args.value(0);
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        // After "--", every argument is positional, and so is a lone "-" or any word without a
        // leading dash; for example "extract p.dat -- -o" takes "-o" as the entry name.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            options.positional.append(arg);
        } else if (arg == u"--") {
            optionsEnded = true;
        } else if (arg == u"--key") {
            if (++i >= args.size())
                return QStringLiteral("--key needs a value");
            // parsePackageKey returns an empty optional for text it cannot read, which turns into
            // the "not a key" error.
            options.key = parsePackageKey(args[i]);
            if (!options.key)
                return QStringLiteral("not a key: %1").arg(args[i]);
        } else if (arg == u"--skin-key") {
            options.skinKey = true;
        } else if (arg == u"--memory" && options.command != u"create") {
            options.memory = true;
        } else if (arg == u"--encrypt" && options.command == u"create") {
            options.encrypt = true;
        } else if (arg == u"-o" && options.command == u"extract") {
            if (++i >= args.size())
                return QStringLiteral("-o needs a file name");
            options.output = args[i];
        } else {
            return QStringLiteral("unknown option for %1: %2").arg(options.command, arg);
        }
    }
    // Checked after the loop, so the order of the two options on the command line does not matter.
    if (options.key && options.skinKey)
        return QStringLiteral("--key and --skin-key exclude each other");
    return {};
}

// --skin-key wins, then the number given with --key, then 0.
int64_t chosenKey(const Options &options)
{
    if (options.skinKey)
        return SkinPackageKey();
    return options.key.value_or(0);
}

bool loadPackage(const Options &options, TZPackage &package)
{
    package.SetKey(chosenKey(options));
    try {
        package.Load(options.positional[0], !options.memory);
        return true;
    } catch (const PackageError &e) {
        printError(e.message());
        return false;
    }
}

int runList(const Options &options)
{
    if (options.positional.size() != 1)
        return usageError(QStringLiteral("list takes one package"));
    TZPackage package;
    if (!loadPackage(options, package))
        return kExitFailed;
    for (int i = 0; i < package.EntryCount(); ++i)
        std::printf("%s\n", package.EntryName(i).toLocal8Bit().constData());
    // A failed flush of stdout, such as a write error, turns into exit 2 even though every name
    // was printed.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int runExtract(const Options &options)
{
    if (options.positional.size() != 2)
        return usageError(QStringLiteral("extract takes a package and an entry name"));
    TZPackage package;
    if (!loadPackage(options, package))
        return kExitFailed;
    const QString &name = options.positional[1];
    TZPackageEntry entry{};
    int64_t offset = 0;
    // A missing entry gives exit 1, which is distinct from the 2 of a package that failed to load.
    if (!package.Lookup(name, entry, offset)) {
        printError(QStringLiteral("entry not found: %1").arg(name));
        return kExitNotFound;
    }
    try {
        if (options.output) {
            // The file appears only once the entry was extracted whole.
            QSaveFile file(*options.output);
            if (!file.open(QIODevice::WriteOnly))
                throw PackageError(QStringLiteral("Cannot create file \"%1\". %2").arg(*options.output, file.errorString()));
            package.Extract(name, file);
            QString error;
            // Any failure to commit the save file is reported with the error text and becomes exit
            // 2.
            if (!commitWholeFile(file, error))
                throw PackageError(QStringLiteral("Cannot write file \"%1\". %2").arg(*options.output, error));
        } else {
            QFile out;
            // The QFile wraps the process's stdout handle; the flush below pushes out what it
            // buffered and reports a failed write.
            if (!out.open(stdout, QIODevice::WriteOnly))
                throw PackageError(QStringLiteral("Cannot write to standard output"));
            package.Extract(name, out);
            if (!out.flush())
                throw PackageError(QStringLiteral("Cannot write to standard output"));
        }
    } catch (const PackageError &e) {
        printError(e.message());
        return kExitFailed;
    }
    return kExitOk;
}

int runCreate(const Options &options)
{
    if (options.positional.size() < 2)
        return usageError(QStringLiteral("create takes a package and at least one file"));
    try {
        PackageWriter writer;
        // Every positional after the package name is a file to add; a PackageError from any of
        // them ends the command with exit 2.
        for (qsizetype i = 1; i < options.positional.size(); ++i)
            writer.addFile(options.positional[i]);
        // Without --encrypt the key is still passed, along with false.
        writer.setEncrypted(options.encrypt, chosenKey(options));
        writer.write(options.positional[0]);
    } catch (const PackageError &e) {
        printError(e.message());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    // decodeName converts each argument from the local file-name encoding.
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    // Help is given only when --help or -h is the sole argument; "list --help" goes through parse
    // and is rejected as an unknown option.
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("no command"));

    Options options;
    const QString error = parse(args, options);
    if (!error.isEmpty())
        return usageError(error);
    if (options.command == u"list")
        return runList(options);
    if (options.command == u"extract")
        return runExtract(options);
    if (options.command == u"create")
        return runCreate(options);
    // Reached only after parse accepted the options, so "frob --memory" is reported as an unknown
    // command.
    return usageError(QStringLiteral("unknown command: %1").arg(options.command));
}
