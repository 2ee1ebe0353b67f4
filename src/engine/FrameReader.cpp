/*
 * Collects received bytes in one vector and cuts them into commands. Reads fill the free tail
 * through prepareRead and commitRead, and next takes off one header-plus-payload frame per call.
 * The parse position marks the bytes already consumed; compact moves the unparsed rest to the
 * front before each read.
 */
#include "engine/FrameReader.h"

#include <cstddef>
#include <cstring>

namespace qor {

std::unique_ptr<TQorCommand> FrameReader::next()
{
    std::unique_ptr<TQorCommand> result;
    const qsizetype available = m_size - m_parsePosition;
    if (available >= kHeaderSize) {
        const char *header = m_buffer.data() + m_parsePosition;
        uint16_t payloadLength = 0;
        // memcpy is used because the field may be unaligned in the buffer; the length is taken in
        // host byte order.
        std::memcpy(&payloadLength, header + offsetof(TQorCommandHeader, PayloadLength), sizeof payloadLength);
        // With fewer bytes than the payload needs, nothing is consumed and null is returned until
        // more arrive.
        if (available - kHeaderSize >= payloadLength) {
            // Header and payload in one allocation.
            result = TQorCommand::FromFrame(header);
            m_parsePosition += kHeaderSize + payloadLength;
        }
    }
    // Once every held byte has been parsed, both counters reset, so the next read starts at the
    // front with no memmove.
    if (m_parsePosition == m_size)
        m_size = m_parsePosition = 0;
    return result;
}

void FrameReader::compact()
{
    if (m_parsePosition == 0)
        return;
    const qsizetype rest = m_size - m_parsePosition;
    if (rest > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_parsePosition, size_t(rest));
    m_size = rest;
    m_parsePosition = 0;
}

char *FrameReader::prepareRead(qsizetype &capacity)
{
    compact();
    // The buffer only grows, and it keeps at least kReadChunk free bytes after what it holds.
    const size_t needed = size_t(m_size + kReadChunk);
    if (m_buffer.size() < needed)
        m_buffer.resize(needed);
    capacity = qsizetype(m_buffer.size()) - m_size;
    return m_buffer.data() + m_size;
}

void FrameReader::commitRead(qsizetype count)
{
    if (count > 0)
        m_size += count;
}

void FrameReader::append(const char *data, qsizetype size)
{
    while (size > 0) {
        qsizetype capacity = 0;
        char *out = prepareRead(capacity);
        const qsizetype n = qMin(capacity, size);
        std::memcpy(out, data, size_t(n));
        commitRead(n);
        data += n;
        size -= n;
    }
}

void FrameReader::clear()
{
    m_size = m_parsePosition = 0;
}

} // namespace qor
