/*
 * Ciphering happens after device reads and before device writes: Read and Write hand the bytes to
 * apply along with their file position. apply XORs them with the key stream. m_block, m_a and m_b
 * cache where the key stream stands, so sequential access only steps forward. Moving backward
 * replays the stream from block 0. SetKey resets that cache, and Write enciphers a copy a piece at
 * a time so the caller's buffer is left as it was.
 */
#include "media/CryptedFileStream.h"

#include "media/PackageError.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace qor {

TCryptedFileStream::TCryptedFileStream(const QString &fileName, QIODevice::OpenMode mode)
    : m_file(std::make_unique<QFile>(fileName))
{
    if (!m_file->open(mode))
        throw PackageError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, m_file->errorString()));
    m_device = m_file.get();
}

TCryptedFileStream::TCryptedFileStream(QIODevice &device) : m_device(&device) {}

TCryptedFileStream::~TCryptedFileStream() = default;

void TCryptedFileStream::SetKey(int64_t key, int64_t seed)
{
    m_enabled = true;
    m_keyB = key;
    if (seed == -1) {
        // Four 16-bit words, lowest first; a fraction below 1 never gives
        // 65535, so the drawn seed is never all ones again.
        uint64_t a = 0;
        for (int i = 0; i < 4; ++i) {
            // Each word lies in 0..65534.
            const auto word = uint64_t(QRandomGenerator::global()->generateDouble() * 65535.0);
            a |= word << (16 * i);
        }
        m_seedA = int64_t(a);
    } else {
        m_seedA = seed;
    }
    m_block = 0;
    m_a = m_seedA;
    m_b = m_keyB;
}

void TCryptedFileStream::moveKeyStreamTo(int64_t block)
{
    // The registers only step forward, so a block behind the cache restarts from the start values.
    if (block < m_block) {
        m_block = 0;
        m_a = m_seedA;
        m_b = m_keyB;
    }
    for (; m_block < block; ++m_block) {
        m_a = CipherStep(m_a);
        m_b = CipherStep(CipherStep(m_b));
    }
}

void TCryptedFileStream::apply(uint8_t *data, int64_t position, int64_t count)
{
    if (!m_enabled || count <= 0 || position < 0)
        return;
    // Position 13, for example, is block 1, offset 5.
    moveKeyStreamTo(position / 8);
    int offset = int(position % 8);
    int64_t done = 0;
    for (;;) {
        // Blocks below the start block get a zero key, but the registers still advance past them.
        const uint64_t k = m_block >= m_startBlock ? uint64_t(m_a ^ m_b) : 0;
        const int take = int(std::min<int64_t>(8 - offset, count - done));
        // A whole block takes one 64-bit XOR. In a partial block, byte j uses bits 8*(offset+j) of
        // the same key: offset 5 with 3 bytes uses bits 40 to 63.
        if (take == 8) {
            uint64_t v;
            std::memcpy(&v, data + done, 8);
            v = qToLittleEndian(qFromLittleEndian(v) ^ k);
            std::memcpy(data + done, &v, 8);
        } else {
            for (int j = 0; j < take; ++j)
                data[done + j] ^= uint8_t(k >> (8 * (offset + j)));
        }
        done += take;
        // Stay on a block the caller only partly covered: the next sequential
        // read starts inside it.
        if (done >= count || offset + take < 8)
            break;
        offset = 0;
        ++m_block;
        m_a = CipherStep(m_a);
        m_b = CipherStep(CipherStep(m_b));
    }
}

int64_t TCryptedFileStream::Read(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // The position is taken before the read, since reading moves it.
    const int64_t position = m_device->pos();
    const int64_t n = m_device->read(static_cast<char *>(buffer), count);
    if (n > 0)
        apply(static_cast<uint8_t *>(buffer), position, n);
    return n;
}

int64_t TCryptedFileStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (!m_enabled)
        return m_device->write(static_cast<const char *>(buffer), count);
    // The caller's bytes stay untouched: encipher a copy, a piece at a time.
    constexpr int64_t kPiece = int64_t(256) * 1024;
    // At most 256 KiB: a 1,000,000-byte write goes in three full pieces and one of 213,568 bytes.
    std::vector<uint8_t> scratch(size_t(std::min(count, kPiece)));
    const auto *source = static_cast<const uint8_t *>(buffer);
    int64_t written = 0;
    while (written < count) {
        const int64_t n = std::min<int64_t>(count - written, int64_t(scratch.size()));
        std::memcpy(scratch.data(), source + written, size_t(n));
        // The position is read again for each piece, because the previous write moved it.
        apply(scratch.data(), m_device->pos(), n);
        const int64_t w = m_device->write(reinterpret_cast<const char *>(scratch.data()), n);
        if (w < 0)
            return written > 0 ? written : -1;
        if (w == 0)
            break;
        written += w;
        if (w < n) // the key stream moved over bytes that were not stored
            break;
    }
    return written;
}

} // namespace qor
