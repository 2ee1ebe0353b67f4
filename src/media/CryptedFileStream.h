// TCryptedFileStream: a file stream that enciphers and deciphers its data in
// 8-byte blocks while it is read or written. Block k covers file offsets 8k
// to 8k+7 (a little-endian 64-bit number) and is XORed with A(k) ^ B(k),
// where A starts at the seed and takes one CipherStep per block and B starts
// at the key and takes two. Blocks below StartBlock pass unchanged, though
// the registers still advance over them.
//
// The stream remembers where the key stream last stood, so reading a file
// front to back costs one pass over the key stream instead of a restart from
// block 0 on every read. The bytes are the same either way.
//
// Owns its file (or uses a device it was given); one thread at a time.
#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

namespace qor {

// One step of a cipher register: halve toward zero, and set bit 63 when the
// value was odd. For non-negative values that is a rotation right by one bit;
// a negative value keeps its sign and an odd one first rounds toward zero
// (-3 steps to -1). Stored packages depend on this exact rule.
constexpr int64_t CipherStep(int64_t v)
{
    int64_t q = v / 2;
    if (v % 2 != 0)
        q = int64_t(uint64_t(q) | (uint64_t(1) << 63));
    return q;
}

class TCryptedFileStream {
public:
    // Opens the file like a plain file stream; raises PackageError when it
    // cannot. The cipher is off and StartBlock is 0.
    TCryptedFileStream(const QString &fileName, QIODevice::OpenMode mode);
    // Works on a device that is already open and random access (a QSaveFile,
    // say). The device is not owned and must outlive the stream.
    explicit TCryptedFileStream(QIODevice &device);
    ~TCryptedFileStream();

    TCryptedFileStream(const TCryptedFileStream &) = delete;
    TCryptedFileStream &operator=(const TCryptedFileStream &) = delete;

    // Turns the cipher on. A seed of all ones (-1) asks for a fresh random
    // seed, which Seed() then gives, so a writer can store it.
    void SetKey(int64_t key, int64_t seed);
    bool Enabled() const { return m_enabled; }
    int64_t Seed() const { return m_seedA; }

    int64_t StartBlock() const { return m_startBlock; }
    void SetStartBlock(int64_t block) { m_startBlock = block; }

    // As a file stream's read and write, with the cipher applied: the number
    // of bytes transferred, or -1 when the device failed before any.
    int64_t Read(void *buffer, int64_t count);
    int64_t Write(const void *buffer, int64_t count);

    bool Seek(int64_t position) { return m_device->seek(position); }
    int64_t Position() const { return m_device->pos(); }
    int64_t Size() const { return m_device->size(); }
    QString ErrorString() const { return m_device->errorString(); }

private:
    // XORs count bytes that sit at file position `position` with the key
    // stream, in place.
    void apply(uint8_t *data, int64_t position, int64_t count);
    void moveKeyStreamTo(int64_t block);

    std::unique_ptr<QFile> m_file;
    QIODevice *m_device = nullptr;
    bool m_enabled = false;
    int64_t m_startBlock = 0;
    int64_t m_seedA = 0; // register A's start value
    int64_t m_keyB = 0;  // register B's start value
    // Where the key stream last stood: the registers for block m_block.
    int64_t m_block = 0;
    int64_t m_a = 0;
    int64_t m_b = 0;
};

} // namespace qor
