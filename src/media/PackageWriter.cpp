/*
 * Collects named entries in memory and writes them out as one package. Each name must round-trip
 * through Windows-1252, and each payload is compressed with zlib unless the caller passes it
 * already compressed. write streams a header, an int32 entry count and, for each entry, a
 * fixed-size record followed by its payload, all through a TCryptedFileStream over a QSaveFile.
 * The key from setEncrypted is only used inside write, so it can be set before or after entries
 * are added. The target file is replaced only when every write succeeded and commitWholeFile
 * accepts the file.
 */
#include "media/PackageWriter.h"

#include "media/CryptedFileStream.h"
#include "media/PackageError.h"
#include "media/PackageFormat.h"
#include "storage/WholeFileSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace qor {

QByteArray PackageWriter::checkedName(const QString &name)
{
    // The length is tested before the round trip, and it counts encoded bytes.
    QByteArray bytes = toWire1252(name);
    if (bytes.size() > kPackageNameCapacity)
        throw PackageError(QStringLiteral("The entry name \"%1\" is longer than %2 characters")
                               .arg(name)
                               .arg(kPackageNameCapacity));
    // If converting the bytes back does not give the original name, some character had no
    // Windows-1252 byte.
    if (fromWire1252(bytes) != name)
        throw PackageError(QStringLiteral("The entry name \"%1\" has characters a package cannot hold").arg(name));
    return bytes;
}

void PackageWriter::addEntry(const QString &name, const QByteArray &data)
{
    QByteArray nameBytes = checkedName(name);
    // compressBound is zlib's worst case for this input size, so compress2 cannot run out of room.
    // On return, length holds the real compressed size.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(payload.data()), &length,
                             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), m_level);
    if (rc != Z_OK)
        throw PackageError(QStringLiteral("Cannot compress \"%1\" (zlib error %2)").arg(name).arg(rc));
    // Shrinks the buffer from the worst-case size to the bytes compress2 actually produced.
    payload.resize(qsizetype(length));
    m_entries.push_back({std::move(nameBytes), std::move(payload)});
}

void PackageWriter::addCompressedEntry(const QString &name, const QByteArray &payload)
{
    // The payload is stored unchecked, but the name gets the same validation as in addEntry.
    m_entries.push_back({checkedName(name), payload});
}

void PackageWriter::addFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PackageError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // Only the base name is kept, so files with the same name from different folders become
    // entries with equal names; nothing here rejects duplicates.
    addEntry(QFileInfo(path).fileName(), file.readAll());
}

void PackageWriter::setEncrypted(bool encrypted, int64_t key)
{
    m_encrypted = encrypted;
    m_key = key;
}

int64_t PackageWriter::write(const QString &fileName) const
{
    // The count goes into the file as an int32_t, so a larger vector cannot be represented.
    if (m_entries.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw PackageError(QStringLiteral("Too many entries for one package"));
    // A throw before commit leaves the existing target file untouched, because QSaveFile discards
    // its temporary file when it is destroyed uncommitted.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw PackageError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));

    TCryptedFileStream stream(file);
    stream.SetStartBlock(kPackageStartBlock);
    TZPackageHeader header{kPackageVersion, 0, 0, 0, 0};
    if (m_encrypted) {
        stream.SetKey(m_key, -1);
        header.Encrypted = 1;
        // The seed is read from the stream after SetKey. A plain package keeps the zero it was
        // initialised with.
        header.Seed = stream.Seed();
    }

    bool ok = true;
    // Once a write comes up short, ok stays false and the && skips every later write, so the
    // failure is reported once, at the end.
    auto put = [&](const void *data, int64_t size) { ok = ok && stream.Write(data, size) == size; };
    put(&header, sizeof header);
    const auto count = int32_t(m_entries.size());
    put(&count, sizeof count);
    for (const Entry &entry : m_entries) {
        // Value-initialised, so the unused tail of Name.Chars is written as zeros.
        TZPackageEntry record{};
        record.Size = entry.payload.size();
        // checkedName already bounded the name to kPackageNameCapacity bytes, so it fits the
        // record.
        record.Name.Length = uint8_t(entry.name.size());
        std::memcpy(record.Name.Chars, entry.name.constData(), size_t(entry.name.size()));
        put(&record, sizeof record);
        put(entry.payload.constData(), entry.payload.size());
    }
    // The device's error text is taken before committing and handed to commitWholeFile. The thrown
    // message uses whatever error holds afterwards.
    QString error = file.errorString();
    if (ok && commitWholeFile(file, error))
        return header.Seed;
    throw PackageError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error));
}

} // namespace qor
