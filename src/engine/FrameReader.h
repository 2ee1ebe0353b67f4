// Frames received bytes into commands (the engine's ReceiveBuffer and
// ParsePosition). Parsed bytes are dropped before each read, so the buffer
// never holds more than one incomplete frame plus one read, however the
// frames arrive.
//
// Owned by the engine, used only by the reader thread.
#pragma once

#include "protocol/QorCommand.h"

#include <memory>
#include <vector>

namespace qor {

class FrameReader {
public:
    static constexpr qsizetype kReadChunk = 64 * 1024;

    // The next complete command, or null when the bytes held are not one yet.
    std::unique_ptr<TQorCommand> next();

    // Room for one read at the end of the buffer; commitRead says how much came.
    char *prepareRead(qsizetype &capacity);
    void commitRead(qsizetype count);
    // Appends bytes (tests and benchmarks; the socket path uses prepareRead).
    void append(const char *data, qsizetype size);

    void clear();
    qsizetype bufferedBytes() const { return m_size - m_parsePosition; }
    qsizetype parsePosition() const { return m_parsePosition; }
    qsizetype bufferCapacity() const { return qsizetype(m_buffer.size()); }

private:
    void compact();

    std::vector<char> m_buffer;
    qsizetype m_size = 0;          // bytes held
    qsizetype m_parsePosition = 0; // first byte not yet parsed
};

} // namespace qor
