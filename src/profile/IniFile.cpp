/*
 * Reads an ini file into lines and edits them in place. load decodes the bytes and splits them
 * into lines without their ends. Each read or write finds its section by a linear scan for the
 * first matching header, then its key by a scan within that section's span. save rebuilds the
 * bytes with CR LF ends and writes only when the file on disk differs in content, size or the
 * requested mode bits.
 */
#include "profile/IniFile.h"

#include "protocol/WireText.h"
#include "storage/WholeFileSave.h"

#include <QFile>
#include <QStringDecoder>

namespace qor {
namespace {

// Only ';' starts a comment, and only after trimming.
bool isComment(const QString &trimmed) { return trimmed.startsWith(u';'); }

// The name of a "[section]" line, or nothing for any other line.
std::optional<QString> sectionName(const QString &line)
{
    // "[ Audio ] ; x" gives "Audio", since text after the first ']' is ignored; "[Audio" without a
    // ']' is not a section header.
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or nothing for any other line.
std::optional<QString> keyName(const QString &line)
{
    // "volume = 5" gives "volume" and "=5" gives an empty key; a line starting with '[' is never a
    // key, even when it is not a valid header.
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(u'['))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A line break inside a name or value would start a new line of the file and
// so could plant keys of its own; it becomes a blank.
QString oneLine(QString text)
{
    // Turns "a\nb" into "a b", so a key or value can never span two lines.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString decode(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // The UTF-8 byte-order mark is dropped before decoding, and before the Windows-1252 fallback
    // too.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // A stateless decoder fed the whole input sets hasError on any invalid sequence, and the file
    // is then decoded again as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return fromWire1252(data.constData(), data.size());
}

} // namespace

IniFile::IniFile(QString path) : FPath(std::move(path)) {}

bool IniFile::load()
{
    FLines.clear();
    FError.clear();
    QFile file(FPath);
    // A missing file leaves FLines empty, since it was cleared above, and counts as success.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        FError = file.errorString();
        return false;
    }
    const QString text = decode(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        FError = file.errorString();
        return false;
    }
    // Splitting on LF and then chopping a CR handles both line ends: "a\r\nb\r\n" splits to "a\r",
    // "b\r" and an empty string, and ends as "a" and "b". An empty file ends with no lines.
    FLines = text.split(u'\n');
    if (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast(); // the end of the last line, not a line of its own
    for (QString &line : FLines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    // Every line, the last included, ends with CR LF, so a loaded file that ended with a line
    // break saves to the same bytes.
    for (const QString &line : FLines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(std::optional<QFileDevice::Permissions> permissions)
{
    FError.clear();
    const QByteArray bytes = toBytes();
    if (holdsAlready(bytes, permissions))
        return true; // nothing to write, and no wait for the disk
    return saveWholeFile(FPath, bytes, FError, permissions);
}

bool IniFile::holdsAlready(const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions) const
{
    // Only the nine read, write and execute bits are compared; Qt's separate user bits are left
    // out.
    constexpr QFileDevice::Permissions kModeBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    QFile current(FPath);
    // A file that cannot be opened, or whose size differs, is rewritten.
    if (!current.open(QIODevice::ReadOnly) || current.size() != bytes.size())
        return false;
    // When no permissions are given, the mode of the existing file does not matter.
    if (permissions && (current.permissions() & kModeBits) != (*permissions & kModeBits))
        return false;
    return current.readAll() == bytes;
}

std::optional<IniFile::Span> IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const auto name = sectionName(FLines[i]);
        // The section argument is trimmed too; a later header with the same name is never reached.
        if (!name || !sameName(*name, section.trimmed()))
            continue;
        Span span{i, i + 1};
        // The span runs to the next header or to the end of the file.
        while (span.end < FLines.size() && !sectionName(FLines[span.end]))
            ++span.end;
        return span;
    }
    return std::nullopt;
}

std::optional<qsizetype> IniFile::findKey(const Span &span, const QString &key) const
{
    const QString wanted = key.trimmed();
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const auto name = keyName(FLines[i]);
        if (name && sameName(*name, wanted))
            return i;
    }
    return std::nullopt;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const auto span = findSection(section);
    return span && findKey(*span, key);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    const auto span = findSection(section);
    if (!span)
        return fallback;
    const auto line = findKey(*span, key);
    if (!line)
        return fallback;
    const QString &text = FLines[*line];
    // The value is everything after the first '=', so "path = a=b " gives "a=b".
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

int IniFile::readInteger(const QString &section, const QString &key, int fallback) const
{
    const QString text = readString(section, key);
    bool ok = false;
    int value = 0;
    // "0x1F" reads as 31. "0x" alone is only two characters, so it goes the decimal way, fails and
    // gives the fallback, as does an empty or overflowing value.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

bool IniFile::readBool(const QString &section, const QString &key, bool fallback) const
{
    // The fallback is passed as 1 or 0, so a failed read returns it unchanged; "2" reads as true.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

QStringList IniFile::sectionLines(const QString &section) const
{
    QStringList lines;
    const auto span = findSection(section);
    if (!span)
        return lines;
    // Lines are returned untrimmed, as they stand in the file.
    for (qsizetype i = span->header + 1; i < span->end; ++i) {
        const QString t = FLines[i].trimmed();
        if (!t.isEmpty() && !isComment(t))
            lines.append(FLines[i]);
    }
    return lines;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // The key is trimmed but the value is kept as given; readString trims it on the way back.
    const QString line = oneLine(key.trimmed()) + u'=' + oneLine(value);
    const auto span = findSection(section);
    if (!span) {
        FLines.append(u'[' + oneLine(section.trimmed()) + u']');
        FLines.append(line);
        return;
    }
    // findKey trims the key itself, so the untrimmed argument still matches.
    if (const auto at = findKey(*span, key)) {
        FLines[*at] = line;
        return;
    }
    // After the section's last non-blank line, so blank lines that set it
    // apart from the next section stay where they are.
    qsizetype at = span->end;
    // Suppose the header is at 3, "a=1" at 4, a blank line at 5 and the next header at 6. Then end
    // is 6, the scan moves back to 5, and the new line goes in at 5, before the blank line.
    while (at > span->header + 1 && FLines[at - 1].trimmed().isEmpty())
        --at;
    FLines.insert(at, line);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // Bools are written as "1" or "0", which readBool reads back as non-zero or zero.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace qor
