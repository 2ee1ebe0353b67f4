// TZPackage: reads the directory of a package file (".dat") and extracts one
// entry at a time, decompressed. In memory, the package keeps every payload
// (still compressed) in one block and Extract reads no file; on demand, it
// keeps only the directory and reopens the file for each Extract, so the
// file must stay in place while the package lives.
//
// A damaged or hostile package (a count or size that runs past the end of the
// file, a name length above 32) is refused by Load with a PackageError, and
// the memory Load takes is bounded by the file's size.
//
// Owns its directory and in-memory data; used by the main thread only.
#pragma once

#include "media/PackageFormat.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qor {

class TCryptedFileStream;

class TZPackage {
public:
    TZPackage() = default;

    // The cipher key; set it before Load. Plain packages load with any key.
    void SetKey(int64_t key) { m_key = key; }
    int64_t Key() const { return m_key; }

    // Reads the header and directory. Raises PackageError when the file cannot
    // be opened, the version is not 512 ("[E] error loading pack "%s",
    // incorrect version") or the directory is damaged; the package is then
    // empty.
    void Load(const QString &fileName, bool onDemand);

    // Writes the entry's decompressed data at the destination's current
    // position. False, with nothing written, when no entry has that name;
    // raises PackageError on damaged data or when an on-demand package's file
    // cannot be read.
    bool Extract(const QString &name, QIODevice &destination) const;
    // The same into a byte array, which becomes the entry's data.
    bool Extract(const QString &name, QByteArray &data) const;

    // Names match ignoring case and surrounding blanks; the first entry in
    // directory order wins.
    bool Lookup(const QString &name, TZPackageEntry &entry, int64_t &offset) const;

    int EntryCount() const { return int(m_entries.size()); }
    QString EntryName(int index) const;
    const TZPackageEntry &Entry(int index) const { return m_entries.at(size_t(index)); }

    QString FileName() const { return m_fileName; }
    const TZPackageHeader &Header() const { return m_header; }
    bool OnDemand() const { return m_onDemand; }
    void Clear();

private:
    int find(const QString &name) const;
    void readDirectory(TCryptedFileStream &file, const QString &fileName);
    void extractFromFile(int index, QIODevice &destination) const;

    QString m_fileName;
    TZPackageHeader m_header{kPackageVersion, 0, 0, 0, 0};
    std::vector<TZPackageEntry> m_entries;
    std::vector<int64_t> m_offsets;
    QStringList m_keys; // trimmed, lower-cased names for Lookup
    QByteArray m_data;
    bool m_onDemand = false;
    int64_t m_key = 0;
};

} // namespace qor
