/*
 * Builds and parses the caption, winner and chat records and a length-byte text. Each writer
 * encodes the text to Windows-1252, stores its byte count in the packed fixed part and appends the
 * bytes. Each reader reads the fixed part and then takes exactly that many bytes through
 * readCountedBytes.
 */
#include "protocol/QorRecords.h"

namespace qor {
namespace {

void appendRaw(QByteArray &out, const void *data, size_t size)
{
    out.append(static_cast<const char *>(data), qsizetype(size));
}

// Reads a byte count and that many Windows-1252 bytes.
bool readCountedBytes(PayloadReader &reader, int32_t length, QString &out)
{
    if (length < 0)
        return reader.skip(-1); // marks the reader failed
    // A null result from take() ends the read and leaves out unchanged.
    const uint8_t *p = reader.take(length);
    if (!p)
        return false;
    out = fromWire1252(reinterpret_cast<const char *>(p), length);
    return true;
}

} // namespace

QByteArray MakeCaptionRecord(int32_t gameId, int32_t authorId, const QString &authorName, int32_t votes,
                             float typingSpeed, const QString &text)
{
    const QByteArray bytes = toWire1252(text);
    TCaptionRecord fixed{};
    fixed.GameId = gameId;
    fixed.AuthorId = authorId;
    fixed.AuthorName.Set(authorName);
    fixed.Votes = votes;
    fixed.TypingSpeed = typingSpeed;
    // The count is of encoded bytes: text "ab" gives TextLength 2 and a record of 45 + 2 + 1 = 48
    // bytes.
    fixed.TextLength = int32_t(bytes.size());
    QByteArray out;
    out.reserve(qsizetype(sizeof fixed) + bytes.size() + 1);
    appendRaw(out, &fixed, sizeof fixed);
    out.append(bytes);
    out.append('\0');
    return out;
}

bool ReadCaptionRecord(PayloadReader &reader, CaptionData &out)
{
    if (!reader.read(out.Fixed))
        return false;
    if (!readCountedBytes(reader, out.Fixed.TextLength, out.Text))
        return false;
    // Here the spare byte is required and its skip decides the result, unlike ReadChatRecord.
    return reader.skip(1);
}

QByteArray MakeWinnerRecord(const TWinnerRecord &fixed, const QString &caption)
{
    const QByteArray bytes = toWire1252(caption);
    TWinnerRecord head = fixed;
    // Any CaptionLength the caller passed is replaced by the encoded byte count.
    head.CaptionLength = int32_t(bytes.size());
    QByteArray out;
    out.reserve(qsizetype(sizeof head) + bytes.size());
    appendRaw(out, &head, sizeof head);
    out.append(bytes);
    return out;
}

bool ReadWinnerRecord(PayloadReader &reader, WinnerData &out)
{
    if (!reader.read(out.Fixed))
        return false;
    return readCountedBytes(reader, out.Fixed.CaptionLength, out.Caption);
}

QByteArray MakeChatRecord(const QString &from, const QString &to, const QString &text)
{
    QByteArray bytes = toWire1252(text);
    // Cutting after encoding keeps the count exact: with the 47 bytes of fixed part and spare
    // byte, the record is at most 65535 bytes.
    if (bytes.size() > kMaxChatTextBytes)
        bytes.truncate(kMaxChatTextBytes);
    TChatRecord fixed{};
    fixed.From.Set(from);
    fixed.To.Set(to);
    fixed.TextLength = int32_t(bytes.size());
    QByteArray out;
    out.reserve(qsizetype(sizeof fixed) + bytes.size() + 1);
    appendRaw(out, &fixed, sizeof fixed);
    out.append(bytes);
    out.append('\0');
    return out;
}

bool ReadChatRecord(PayloadReader &reader, ChatData &out)
{
    TChatRecord fixed;
    if (!reader.read(fixed))
        return false;
    if (!readCountedBytes(reader, fixed.TextLength, out.Text))
        return false;
    out.From = fixed.From.Get();
    out.To = fixed.To.Get();
    // The spare byte is skipped only when present, and the skip result is ignored.
    if (!reader.atEnd())
        reader.skip(1);
    return true;
}

QByteArray MakeCountedText(const QString &text)
{
    QByteArray bytes = toWire1252(text);
    // One length byte limits the text to 255 bytes: a 300-character text is sent as length 255
    // followed by its first 255 bytes.
    if (bytes.size() > 255)
        bytes.truncate(255);
    QByteArray out;
    out.reserve(bytes.size() + 1);
    out.append(char(uint8_t(bytes.size())));
    out.append(bytes);
    return out;
}

} // namespace qor
