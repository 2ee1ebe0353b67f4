// An ini text file with the behaviour of the classic private-profile calls:
// section and key names match without regard to case (and to blanks around
// them), the first match wins, a written key replaces its value where it
// stands or is appended to its section, a missing section is appended to the
// end, and nothing is ever deleted. Lines the class does not understand
// (comments, blank lines, stray text) are kept as they are.
//
// The whole file is read into memory by `load` and written back by `save`
// in one piece (a temporary file renamed over the old one), so a failed save
// leaves the old file untouched. Values are UTF-8; a file that is not valid
// UTF-8 is read as Windows-1252, the code page of older files. Lines are
// written with CR LF ends.
//
// Owns only its lines; one thread at a time uses an instance.
#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace qor {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return FPath; }

    // Reads the file. A missing file is an empty file; a file that exists
    // but cannot be read is an error (so a later save cannot clobber it).
    bool load();
    // Writes the lines back. `permissions`, when given, is applied to the
    // new file before it replaces the old one. A file that already holds
    // exactly these bytes with these permissions is left as it is.
    bool save(std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    // The reason of the last failed load or save.
    const QString &errorString() const { return FError; }

    bool hasKey(const QString &section, const QString &key) const;
    // The value trimmed of surrounding blanks, or `fallback` when the key is missing.
    QString readString(const QString &section, const QString &key, const QString &fallback = {}) const;
    // A decimal (or "0x" hexadecimal) 32-bit integer; `fallback` when the key
    // is missing, empty or not a number.
    int readInteger(const QString &section, const QString &key, int fallback) const;
    // True for any non-zero integer; `fallback` when readInteger would fall back.
    bool readBool(const QString &section, const QString &key, bool fallback) const;

    // The raw lines of a section, without comments and blank lines, in file order.
    QStringList sectionLines(const QString &section) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // The file as it would be written.
    QByteArray toBytes() const;

private:
    bool holdsAlready(const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions) const;

    struct Span {
        qsizetype header = -1; // index of the "[section]" line
        qsizetype end = 0;     // one past the section's last line
    };
    std::optional<Span> findSection(const QString &section) const;
    std::optional<qsizetype> findKey(const Span &span, const QString &key) const;

    QString FPath;
    QStringList FLines;
    QString FError;
};

} // namespace qor
