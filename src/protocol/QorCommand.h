// One command of the TCP protocol: a packed 40-byte little-endian header and
// an optional payload whose length the header gives. The command knows
// nothing about codes or payload layouts (see QorCodes.h and the records).
//
// A command has no lock: one thread at a time uses it, and whoever holds it
// owns it (the engine's queues pass ownership along).
#pragma once

#include "protocol/ByteSink.h"
#include "protocol/PayloadReader.h"
#include "protocol/QorCodes.h"

#include <QByteArray>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qor {

static_assert(std::endian::native == std::endian::little, "the wire records are little-endian");

struct TQorCommandHeader {
    uint8_t Code;
    uint8_t Arg8;
    double Stamp;
    double ConfirmedStamp;
    uint16_t PayloadLength;
    int32_t ParamA;
    int32_t ParamB;
    int32_t ParamC;
    int32_t ParamD;
    int32_t ParamE;
} __attribute__((packed));

static_assert(sizeof(TQorCommandHeader) == 40);
static_assert(offsetof(TQorCommandHeader, Stamp) == 2);
static_assert(offsetof(TQorCommandHeader, ConfirmedStamp) == 10);
static_assert(offsetof(TQorCommandHeader, PayloadLength) == 18);
static_assert(offsetof(TQorCommandHeader, ParamA) == 20);
static_assert(offsetof(TQorCommandHeader, ParamE) == 36);

constexpr int kHeaderSize = 40;

// A zeroed header with the code set: the start of the sender pattern.
TQorCommandHeader MakeHeader(ClientCode code);
TQorCommandHeader MakeHeader(ServerCode code);

// Received bytes as a readable stream: ReadFrom parses from `position`.
struct ReadStream {
    const char *data = nullptr;
    qsizetype size = 0;
    qsizetype position = 0;
};

class TQorCommand {
public:
    TQorCommand();
    TQorCommand(const TQorCommand &) = delete;
    TQorCommand &operator=(const TQorCommand &) = delete;

    // A command with room for a payload of `length` bytes in its own
    // allocation: a received frame costs one allocation, not two.
    static std::unique_ptr<TQorCommand> WithPayloadRoom(qsizetype length);
    // The command whose whole frame (header and the payload its
    // PayloadLength names) starts at `frame`; the caller has checked that
    // every byte is there.
    static std::unique_ptr<TQorCommand> FromFrame(const char *frame);
    static void *operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void *memory) { ::operator delete(memory); }

    void Clear();
    void SetHeader(const TQorCommandHeader &header, bool stamp);
    // Pauses at least a millisecond first, so two stamps taken one after the
    // other always differ: the stamp is the command's identity.
    void StampNow();
    // Copies PayloadLength bytes (the header's current value) from source;
    // a null source gives a zeroed payload.
    void SetPayload(const void *source);
    void FreePayload();
    void Assign(const TQorCommand &other);
    bool IsCode(uint8_t code) const { return m_header.Code == code; }

    const TQorCommandHeader &Header() const { return m_header; }
    uint8_t Code() const { return m_header.Code; }
    uint8_t Arg8() const { return m_header.Arg8; }
    double Stamp() const { return m_header.Stamp; }
    double ConfirmedStamp() const { return m_header.ConfirmedStamp; }
    uint16_t PayloadLength() const { return m_header.PayloadLength; }
    int32_t ParamA() const { return m_header.ParamA; }
    int32_t ParamB() const { return m_header.ParamB; }
    int32_t ParamC() const { return m_header.ParamC; }
    int32_t ParamD() const { return m_header.ParamD; }
    int32_t ParamE() const { return m_header.ParamE; }

    // The payload held (its size is the PayloadLength in force when it was set).
    const uint8_t *Payload() const;
    qsizetype PayloadSize() const { return m_inlineUsed ? m_inlineSize : m_payload.size(); }
    PayloadReader Reader() const { return PayloadReader(Payload(), PayloadSize()); }

    const QByteArray &BuildWire();
    const QByteArray &Wire() const { return m_wire; }
    // Appends the header and PayloadLength bytes of payload (zeros past what
    // is held): several commands go out in one write.
    void AppendWire(QByteArray &out) const;
    bool WriteTo(ByteSink &connection);
    // Parses one command at the stream's position. False when the bytes are
    // not yet complete: with fewer than 40 the position is unchanged, with a
    // whole header but a short payload it is 40 bytes further on.
    bool ReadFrom(ReadStream &stream);

private:
    TQorCommandHeader m_header;
    QByteArray m_payload;          // a payload that does not fit the room
    uint8_t *m_inline = nullptr;   // the room allocated with the command
    qsizetype m_inlineCapacity = 0;
    qsizetype m_inlineSize = 0;
    bool m_inlineUsed = false;     // the payload is in the room
    QByteArray m_wire;
};

// The sender pattern in one call: stamped header, then the payload.
std::unique_ptr<TQorCommand> BuildCommand(const TQorCommandHeader &header, const void *payload = nullptr);

} // namespace qor
