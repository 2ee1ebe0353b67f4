// Bounds-checked reading of a received payload. Every count and length read
// from the network is checked against what is left: a read past the end
// fails and leaves the reader failed, so a handler can read a whole record
// and check once.
#pragma once

#include "protocol/WireText.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qor {

class PayloadReader {
public:
    PayloadReader(const uint8_t *data, qsizetype size) : m_data(data), m_size(data ? size : 0) {}

    bool ok() const { return m_ok; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }

    // Copies a packed record (or a plain number) of sizeof(T) bytes.
    template <typename T> bool read(T &out)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const uint8_t *p = take(sizeof(T));
        if (!p)
            return false;
        std::memcpy(&out, p, sizeof(T));
        return true;
    }

    // Returns a pointer to the next n bytes and moves past them, or null.
    const uint8_t *take(qsizetype n)
    {
        if (!m_ok || n < 0 || n > remaining()) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    bool skip(qsizetype n) { return take(n) != nullptr; }

    // A counted text: a length byte followed by that many characters.
    bool readCountedText(QString &out)
    {
        uint8_t length = 0;
        if (!read(length))
            return false;
        const uint8_t *p = take(length);
        if (!p)
            return false;
        out = fromWire1252(reinterpret_cast<const char *>(p), length);
        return true;
    }

private:
    const uint8_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace qor
