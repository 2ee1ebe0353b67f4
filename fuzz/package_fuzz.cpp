// A package file of any shape: Load in both modes (with the key in force or
// not) and Extract of every entry. A bad file is a PackageError; nothing is
// read outside the file and memory stays bounded by its size.
#include "media/PackageError.h"
#include "media/ZPackage.h"
#include "fuzz_files.h"

#include <QByteArray>

using namespace qor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString path = fuzzFile(data + 1, size - 1);
    TZPackage package;
    if (data[0] & 1)
        package.SetKey(0x1234567890ABCDEFLL);
    try {
        package.Load(path, (data[0] & 2) != 0);
        for (int i = 0; i < package.EntryCount(); ++i) {
            QByteArray out;
            try {
                package.Extract(package.EntryName(i), out);
            } catch (const PackageError &) {
            }
        }
    } catch (const PackageError &) {
    }
    return 0;
}
