/*
 * Reads a package's header and entry directory through a cipher-aware stream, then extracts single
 * entries through a decompressor. Load empties the package, reads the directory and empties it
 * again if anything throws. It records the file name only after a full success, and an on-demand
 * Extract reopens the file under that name. For each entry the directory keeps three parallel
 * items: the record, a match key and an offset. The offset is a file position for on-demand
 * packages and an index into the one in-memory block otherwise. Extract looks up the key's index
 * and inflates from whichever source that offset refers to.
 */
#include "media/ZPackage.h"

#include "media/CryptedFileStream.h"
#include "media/PackageError.h"
#include "media/PayloadInflater.h"

#include <QBuffer>
#include <algorithm>
#include <vector>

namespace qor {

namespace {

// The most read from the file at once when extracting on demand: 1 MiB, so a 3 MiB entry takes
// three reads.
constexpr int64_t kReadPiece = int64_t(1024) * 1024;

// Blanks as the package names knew them: spaces and control characters.
QString matchKey(const QString &name)
{
    // Trims every character up to and including space (code 0x20 or below) from both ends, then
    // lower-cases, so "  Boom.WAV\t" and "boom.wav" share the key "boom.wav".
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && name[end - 1].unicode() <= ' ')
        --end;
    return name.mid(begin, end - begin).toLower();
}

PackageError damaged(const QString &fileName, const QString &why)
{
    return PackageError(QStringLiteral("[E] error loading pack \"%1\", %2").arg(fileName, why));
}

} // namespace

// Resets the name, header, directory and data, but keeps the key and the on-demand mode.
void TZPackage::Clear()
{
    m_fileName.clear();
    m_header = TZPackageHeader{kPackageVersion, 0, 0, 0, 0};
    m_entries.clear();
    m_offsets.clear();
    m_keys.clear();
    m_data.clear();
}

void TZPackage::Load(const QString &fileName, bool onDemand)
{
    // Emptied first, so a throw leaves no entries from an earlier load; m_onDemand is set before
    // reading because it decides where each payload goes.
    Clear();
    m_onDemand = onDemand;
    TCryptedFileStream file(fileName, QIODevice::ReadOnly);
    file.SetStartBlock(kPackageStartBlock);
    try {
        readDirectory(file, fileName);
    } catch (...) {
        Clear();
        throw;
    }
    m_fileName = fileName;
}

void TZPackage::readDirectory(TCryptedFileStream &file, const QString &fileName)
{
    const int64_t fileSize = file.Size();
    TZPackageHeader header{};
    if (file.Read(&header, sizeof header) != int64_t(sizeof header))
        throw damaged(fileName, QStringLiteral("the file is too short"));
    if (header.Version != kPackageVersion)
        throw PackageError(QStringLiteral("[E] error loading pack \"%1\", incorrect version").arg(fileName));
    m_header = header;
    // The header is read before the key is set, because the key's seed comes from the header
    // itself.
    if (header.Encrypted != 0)
        file.SetKey(m_key, header.Seed);

    int32_t count = 0;
    if (file.Read(&count, sizeof count) != int64_t(sizeof count))
        throw damaged(fileName, QStringLiteral("the file is too short"));
    // Every entry takes at least its record, so a count the file cannot hold
    // is refused before anything is sized to it.
    if (count < 0 || count > (fileSize - kPackageDirectoryStart) / int64_t(sizeof(TZPackageEntry)))
        throw damaged(fileName, QStringLiteral("the entry count %1 does not fit the file").arg(count));
    // Reserving is bounded because the count was checked against the file's size.
    m_entries.reserve(size_t(count));
    m_offsets.reserve(size_t(count));
    m_keys.reserve(count);

    for (int32_t i = 0; i < count; ++i) {
        TZPackageEntry entry{};
        if (file.Read(&entry, sizeof entry) != int64_t(sizeof entry))
            throw damaged(fileName, QStringLiteral("entry %1 runs past the end of the file").arg(i + 1));
        // A length above the name's capacity is refused before Get reads the name.
        if (entry.Name.Length > kPackageNameCapacity)
            throw damaged(fileName, QStringLiteral("entry %1 has a name length of %2").arg(i + 1).arg(entry.Name.Length));
        // The payload starts right after its record, and checking Size against the bytes left
        // means neither the seek nor the resize below can reach past the file.
        const int64_t position = file.Position();
        if (entry.Size < 0 || entry.Size > fileSize - position)
            throw damaged(fileName, QStringLiteral("entry %1 runs past the end of the file").arg(i + 1));
        // On demand, only the payload's file position is kept and the payload is skipped.
        if (m_onDemand) {
            m_offsets.push_back(position);
            if (!file.Seek(position + entry.Size))
                throw damaged(fileName, QStringLiteral("entry %1 runs past the end of the file").arg(i + 1));
        } else {
            // In memory, each payload is appended to m_data and its offset is an index into
            // m_data, not a file position.
            const qsizetype at = m_data.size();
            m_offsets.push_back(at);
            m_data.resize(at + qsizetype(entry.Size));
            if (file.Read(m_data.data() + at, entry.Size) != entry.Size)
                throw damaged(fileName, QStringLiteral("entry %1 runs past the end of the file").arg(i + 1));
        }
        m_entries.push_back(entry);
        // The key is appended at the same index as the entry and its offset, so find's index
        // serves all three.
        m_keys.append(matchKey(entry.Name.Get()));
    }
}

QString TZPackage::EntryName(int index) const
{
    return m_entries.at(size_t(index)).Name.Get();
}

int TZPackage::find(const QString &name) const
{
    // indexOf returns the first match, so with duplicate names the earlier entry wins; it returns
    // -1 when there is none.
    return int(m_keys.indexOf(matchKey(name)));
}

bool TZPackage::Lookup(const QString &name, TZPackageEntry &entry, int64_t &offset) const
{
    const int index = find(name);
    if (index < 0)
        return false;
    entry = m_entries[size_t(index)];
    offset = m_offsets[size_t(index)];
    return true;
}

bool TZPackage::Extract(const QString &name, QIODevice &destination) const
{
    const int index = find(name);
    if (index < 0)
        return false;
    if (m_onDemand) {
        extractFromFile(index, destination);
    } else {
        PayloadInflater inflater(destination);
        inflater.feed(m_data.constData() + m_offsets[size_t(index)], m_entries[size_t(index)].Size);
        inflater.finish();
    }
    return true;
}

bool TZPackage::Extract(const QString &name, QByteArray &data) const
{
    // Extracting into a local buffer leaves the caller's array untouched when the result is false
    // or an exception is thrown.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!Extract(name, buffer))
        return false;
    buffer.close();
    data = std::move(out);
    return true;
}

void TZPackage::extractFromFile(int index, QIODevice &destination) const
{
    // Each call opens a new stream, so the start block and the key must be set again as Load set
    // them.
    TCryptedFileStream file(m_fileName, QIODevice::ReadOnly);
    file.SetStartBlock(kPackageStartBlock);
    if (m_header.Encrypted != 0)
        file.SetKey(m_key, m_header.Seed);
    const int64_t size = m_entries[size_t(index)].Size;
    if (!file.Seek(m_offsets[size_t(index)]))
        throw PackageError(QStringLiteral("Cannot read \"%1\": %2").arg(m_fileName, file.ErrorString()));

    // Pieces keep memory flat for large entries; the stream carries its key
    // stream from one piece to the next.
    PayloadInflater inflater(destination);
    // The buffer is sized to the entry but capped at 1 MiB and never below 1 byte. A 300 KB entry
    // is read in one 300 KB piece; a zero-size entry gets a 1-byte buffer and the loop never runs.
    std::vector<char> piece(size_t(std::min(std::max<int64_t>(size, 1), kReadPiece)));
    int64_t left = size;
    // Reading stops as soon as the inflater reports the stream done, even if bytes of the entry
    // remain.
    while (left > 0 && !inflater.done()) {
        const int64_t want = std::min<int64_t>(left, int64_t(piece.size()));
        const int64_t got = file.Read(piece.data(), want);
        if (got != want)
            throw PackageError(QStringLiteral("Cannot read \"%1\": the file is shorter than its directory says")
                                   .arg(m_fileName));
        inflater.feed(piece.data(), got);
        left -= got;
    }
    inflater.finish();
}

} // namespace qor
