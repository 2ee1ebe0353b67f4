// Test helpers for package files: random payloads and hand-made package
// bytes (for directories the writer would never produce).
#pragma once

#include "media/PackageFormat.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <cstring>

namespace qor::test {

// Bytes that compress a little, like sounds and pictures do.
inline QByteArray sampleBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(48) + (i % 7 == 0 ? 0 : 32));
    return bytes;
}

inline QByteArray packageHeader(uint16_t version = kPackageVersion, uint8_t encrypted = 0, int64_t seed = 0)
{
    TZPackageHeader header{version, encrypted, 0, 0, seed};
    return QByteArray(reinterpret_cast<const char *>(&header), sizeof header);
}

inline QByteArray int32Bytes(int32_t value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

inline QByteArray entryRecord(int64_t size, const QByteArray &name, int nameLength = -1)
{
    TZPackageEntry record{};
    record.Size = size;
    record.Name.Length = uint8_t(nameLength < 0 ? name.size() : nameLength);
    std::memcpy(record.Name.Chars, name.constData(), size_t(std::min<qsizetype>(name.size(), 32)));
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

} // namespace qor::test
