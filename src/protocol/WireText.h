// Text on the wire: single-byte Windows-1252 characters, converted to and from
// QString at the record boundary. A character that Windows-1252 cannot hold
// is sent as "?".
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

namespace qor {

QByteArray toWire1252(const QString &text);
QString fromWire1252(const char *bytes, qsizetype length);
inline QString fromWire1252(const QByteArray &bytes) { return fromWire1252(bytes.constData(), bytes.size()); }

// A text[N] field: a length byte (0..N) and N character bytes, of which the
// first length-byte many count. A writer copies at most N characters and
// zeroes the rest; a reader never trusts a length byte above N.
template <int N> struct TText {
    static_assert(N > 0 && N <= 255);
    uint8_t Length;
    char Chars[N];

    void Set(const QString &text)
    {
        const QByteArray bytes = toWire1252(text.left(N));
        const int n = int(qMin<qsizetype>(bytes.size(), N));
        std::memset(Chars, 0, N);
        std::memcpy(Chars, bytes.constData(), size_t(n));
        Length = uint8_t(n);
    }
    QString Get() const { return fromWire1252(Chars, qMin<int>(Length, N)); }
    static constexpr int Capacity = N;
} __attribute__((packed));

static_assert(sizeof(TText<20>) == 21);
static_assert(sizeof(TText<128>) == 129);

} // namespace qor
