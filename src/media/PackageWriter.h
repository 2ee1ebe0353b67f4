// Builds a package file (".dat") that TZPackage reads: entries in the order
// they were added, each compressed with zlib. An enciphered package gets a
// fresh random seed each time it is written, stored in its header; the
// 16-byte header itself is never enciphered.
//
//   PackageWriter writer;
//   writer.addEntry("click.wav", wavBytes);
//   writer.setEncrypted(true, key);   // optional
//   writer.write("sfx.dat");          // raises PackageError on failure
//
// Holds the compressed entries until written; one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace qor {

class PackageWriter {
public:
    // Compresses data with zlib. A name must fit 32 Windows-1252 characters;
    // anything else raises PackageError.
    void addEntry(const QString &name, const QByteArray &data);
    // Adds a payload as it is (normally a zlib stream): for tests and tools
    // that compressed it themselves.
    void addCompressedEntry(const QString &name, const QByteArray &payload);
    // Adds a file's content under its base name.
    void addFile(const QString &path);

    void setEncrypted(bool encrypted, int64_t key = 0);
    void setCompressionLevel(int level) { m_level = level; }

    int entryCount() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

    // Writes the package, replacing the file only once it is complete.
    // Returns the seed stored in the header (0 for a plain package).
    int64_t write(const QString &fileName) const;

private:
    struct Entry {
        QByteArray name; // Windows-1252
        QByteArray payload;
    };
    static QByteArray checkedName(const QString &name);

    std::vector<Entry> m_entries;
    bool m_encrypted = false;
    int64_t m_key = 0;
    int m_level = 9;
};

} // namespace qor
