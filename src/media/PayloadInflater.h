// Inflates one package payload, fed in pieces, into a destination device at
// its current position. A payload that starts with a valid zlib header
// (RFC 1950) has those two bytes consumed and its Adler-32 trailer is not
// checked; any other payload is taken as raw deflate data (RFC 1951).
// Damaged or cut-off data raises PackageError.
//
// Owns its zlib state; one thread at a time.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <memory>

namespace qor {

class PayloadInflater {
public:
    explicit PayloadInflater(QIODevice &destination);
    ~PayloadInflater();

    PayloadInflater(const PayloadInflater &) = delete;
    PayloadInflater &operator=(const PayloadInflater &) = delete;

    void feed(const char *data, int64_t size);
    // Call once the whole payload was fed: raises when the data stopped
    // before the end of the compressed stream.
    void finish();

    // True once the compressed stream ended; further input is ignored.
    bool done() const { return m_done; }

    static bool hasZlibHeader(uint8_t cmf, uint8_t flg);

private:
    void start();
    void inflateSome(const char *data, int64_t size);

    struct Zlib;
    std::unique_ptr<Zlib> m_z;
    QIODevice &m_destination;
    QByteArray m_head; // the first bytes, until the header kind is known
    bool m_started = false;
    bool m_done = false;
};

} // namespace qor
