/*
 * Decompresses one package payload that arrives in pieces. The first two bytes are held in m_head
 * until they can be tested for a zlib header. start then opens a raw-deflate zlib stream and
 * replays those bytes, dropping them if they form a header. inflateSome pushes input through a
 * fixed output buffer and writes each filled part straight to the destination device. finish must
 * follow the last feed so that a cut-off stream is reported. The destructor calls inflateEnd only
 * when start succeeded.
 */
#include "media/PayloadInflater.h"

#include "media/PackageError.h"

#include <algorithm>
#include <limits>
#include <vector>
#include <zlib.h>

namespace qor {

namespace {
// A large decompressed entry is therefore written to the device in several writes of at most this
// size.
constexpr size_t kOutputPiece = size_t(256) * 1024;
}

struct PayloadInflater::Zlib {
    z_stream stream{};
    bool initialised = false;
    std::vector<unsigned char> output = std::vector<unsigned char>(kOutputPiece);
};

PayloadInflater::PayloadInflater(QIODevice &destination) : m_z(std::make_unique<Zlib>()), m_destination(destination)
{
}

PayloadInflater::~PayloadInflater()
{
    if (m_z->initialised)
        inflateEnd(&m_z->stream);
}

// Example: 0x78 0x9C gives method 8 and window field 7, 0x789C = 30876 = 31 × 996, and bit 0x20 of
// 0x9C is clear, so it counts as a header.
bool PayloadInflater::hasZlibHeader(uint8_t cmf, uint8_t flg)
{
    // Deflate with a window of at most 32 KB, a correct check value and no
    // preset dictionary (which a package cannot carry).
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((unsigned(cmf) << 8) | flg) % 31 == 0 && (flg & 0x20) == 0;
}

void PayloadInflater::start()
{
    // Negative window bits make zlib read raw deflate with no header or trailer of its own. That
    // is why the two header bytes are skipped by hand and the Adler-32 trailer is never read.
    if (inflateInit2(&m_z->stream, -MAX_WBITS) != Z_OK)
        throw PackageError(QStringLiteral("Cannot start the decompressor"));
    m_z->initialised = true;
    m_started = true;
    // The copy is cleared before inflating, so m_head is empty for the rest of the stream's life.
    const QByteArray head = m_head;
    m_head.clear();
    qsizetype skip = 0;
    // Fewer than two bytes can only reach here through finish on a one-byte payload; that byte is
    // inflated as raw deflate.
    if (head.size() >= 2 && hasZlibHeader(uint8_t(head[0]), uint8_t(head[1])))
        skip = 2;
    inflateSome(head.constData() + skip, head.size() - skip);
}

void PayloadInflater::feed(const char *data, int64_t size)
{
    if (m_done || size <= 0)
        return;
    if (!m_started) {
        // Example: a 1-byte feed stores that byte and returns. A following 5-byte feed takes 1
        // more byte, starts, and inflates the remaining 4.
        const int64_t need = std::min<int64_t>(2 - m_head.size(), size);
        m_head.append(data, qsizetype(need));
        data += need;
        size -= need;
        if (m_head.size() < 2)
            return;
        start();
    }
    inflateSome(data, size);
}

void PayloadInflater::inflateSome(const char *data, int64_t size)
{
    z_stream &z = m_z->stream;
    while (size > 0 && !m_done) {
        // avail_in is a uInt, so an oversized size is handed to zlib in several slices.
        const auto piece = uInt(std::min<int64_t>(size, std::numeric_limits<uInt>::max()));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = piece;
        // The loop repeats while input remains or the output buffer came back completely full,
        // because a full buffer can mean more output is pending.
        do {
            z.next_out = m_z->output.data();
            z.avail_out = uInt(m_z->output.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw PackageError(QStringLiteral("Damaged compressed data: %1")
                                       .arg(QString::fromLatin1(z.msg ? z.msg : "inflate failed")));
            const auto produced = qint64(m_z->output.size() - z.avail_out);
            if (produced > 0 && m_destination.write(reinterpret_cast<const char *>(m_z->output.data()), produced) != produced)
                throw PackageError(QStringLiteral("Cannot write the extracted data: %1").arg(m_destination.errorString()));
            // After the stream ends, the rest of the input, such as a zlib trailer, is ignored:
            // m_done stops this loop and makes feed return early.
            if (rc == Z_STREAM_END) {
                m_done = true;
                break;
            }
            // Z_BUF_ERROR with nothing produced means zlib cannot progress without more input.
            if (rc == Z_BUF_ERROR && produced == 0)
                break; // needs more input
        } while (z.avail_in > 0 || z.avail_out == 0);
        data += piece;
        size -= piece;
    }
}

void PayloadInflater::finish()
{
    // A payload shorter than two bytes never started inside feed, so it is inflated here.
    if (!m_started) {
        if (m_head.isEmpty())
            throw PackageError(QStringLiteral("Damaged compressed data: the entry is empty"));
        start();
    }
    if (!m_done)
        throw PackageError(QStringLiteral("Damaged compressed data: the entry ends too early"));
}

} // namespace qor
