/*
 * Builds, copies, serialises and parses protocol commands, each a 40-byte header plus a payload
 * held either in room allocated together with the command or in a QByteArray. A sender starts from
 * MakeHeader, fills the fields, then calls BuildCommand, or SetHeader followed by SetPayload;
 * SetPayload takes its length from the header, so the header must be set first. Stamps come from
 * one process-wide atomic, so each new stamp is later than the last one handed out in any thread.
 * Bytes come in through ReadFrom or FromFrame and go out through AppendWire, BuildWire or WriteTo.
 */
#include "protocol/QorCommand.h"

#include "protocol/DateTime.h"

#include <atomic>
#include <cstring>
#include <new>
#include <thread>

namespace qor {
namespace {

// Stamps never go backwards, even when the wall clock does: a repeated stamp
// would confirm the wrong command.
std::atomic<double> g_lastStamp{0.0};
// One millisecond expressed in the wire's unit of days.
constexpr double kOneMs = 1.0 / 86400000.0;

double nextStamp()
{
    double now = wireNow();
    double last = g_lastStamp.load();
    for (;;) {
        // When the clock has not moved past the last stamp, the stamp is last plus one
        // millisecond. A failed exchange reloads last with the current value and the loop tries
        // again with the same now.
        const double stamp = now > last ? now : last + kOneMs;
        if (g_lastStamp.compare_exchange_weak(last, stamp))
            return stamp;
    }
}

} // namespace

TQorCommandHeader MakeHeader(ClientCode code)
{
    // Value-initialised, so every field except the code starts at zero, PayloadLength included.
    TQorCommandHeader h{};
    h.Code = uint8_t(code);
    return h;
}

TQorCommandHeader MakeHeader(ServerCode code)
{
    TQorCommandHeader h{};
    h.Code = uint8_t(code);
    return h;
}

TQorCommand::TQorCommand() : m_header{} {}

std::unique_ptr<TQorCommand> TQorCommand::WithPayloadRoom(qsizetype length)
{
    // No room is allocated for a length of zero or less; any payload later set on such a command
    // goes to the QByteArray.
    if (length <= 0)
        return std::make_unique<TQorCommand>();
    // The command and its payload room share one block, with the room just past the object.
    // Deleting through the unique_ptr runs the destructor, then the class's operator delete, which
    // hands that whole block back to ::operator delete.
    void *memory = ::operator new(sizeof(TQorCommand) + size_t(length));
    auto *command = ::new (memory) TQorCommand();
    command->m_inline = static_cast<uint8_t *>(memory) + sizeof(TQorCommand);
    command->m_inlineCapacity = length;
    return std::unique_ptr<TQorCommand>(command);
}

std::unique_ptr<TQorCommand> TQorCommand::FromFrame(const char *frame)
{
    uint16_t length = 0;
    // Read with memcpy because the frame need not be aligned for a uint16_t at offset 18.
    std::memcpy(&length, frame + offsetof(TQorCommandHeader, PayloadLength), sizeof length);
    std::unique_ptr<TQorCommand> command = WithPayloadRoom(length);
    std::memcpy(&command->m_header, frame, kHeaderSize);
    if (length > 0) {
        std::memcpy(command->m_inline, frame + kHeaderSize, length);
        // With a length of zero nothing is marked as held and Payload() returns null.
        command->m_inlineUsed = true;
        command->m_inlineSize = length;
    }
    return command;
}

void TQorCommand::Clear()
{
    m_header = TQorCommandHeader{};
    FreePayload();
}

void TQorCommand::SetHeader(const TQorCommandHeader &header, bool stamp)
{
    std::memcpy(&m_header, &header, sizeof m_header);
    if (stamp)
        StampNow();
}

void TQorCommand::StampNow()
{
    // The pause lets the wall clock advance; nextStamp still bumps the stamp by a millisecond if
    // it has not.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_header.Stamp = nextStamp();
}

void TQorCommand::SetPayload(const void *source)
{
    // With a header PayloadLength of 39, exactly 39 bytes are read from source, so source must
    // hold at least that many.
    const int length = m_header.PayloadLength;
    if (length == 0) {
        FreePayload();
        return;
    }
    // Only a command made by WithPayloadRoom has capacity; for any other command a nonzero length
    // always takes the QByteArray path below.
    if (length <= m_inlineCapacity) {
        if (source)
            std::memcpy(m_inline, source, size_t(length));
        else
            std::memset(m_inline, 0, size_t(length));
        // Dropping the QByteArray keeps exactly one place holding the payload.
        if (!m_payload.isNull())
            m_payload = QByteArray();
        m_inlineUsed = true;
        m_inlineSize = length;
        return;
    }
    m_inlineUsed = false;
    m_inlineSize = 0;
    if (source)
        m_payload = QByteArray(static_cast<const char *>(source), length);
    else
        m_payload = QByteArray(length, '\0');
}

void TQorCommand::FreePayload()
{
    m_payload = QByteArray();
    m_inlineUsed = false;
    m_inlineSize = 0;
}

const uint8_t *TQorCommand::Payload() const
{
    if (m_inlineUsed)
        return m_inlineSize > 0 ? m_inline : nullptr;
    // An empty QByteArray also gives null, so callers must check PayloadSize before reading.
    return m_payload.isEmpty() ? nullptr : reinterpret_cast<const uint8_t *>(m_payload.constData());
}

void TQorCommand::Assign(const TQorCommand &other)
{
    if (&other == this)
        return;
    std::memcpy(&m_header, &other.m_header, sizeof m_header);
    // The other's block may be shorter than its header claims (a header set
    // after the payload): never copy past what it holds.
    const qsizetype held = other.PayloadSize();
    // When the other command holds enough bytes, SetPayload copies exactly the header's length.
    // Otherwise the held bytes are padded with zeros: 10 held against a header of 16 gives those
    // 10 bytes followed by 6 zeros.
    if (held >= m_header.PayloadLength)
        SetPayload(other.Payload());
    else {
        QByteArray copy(reinterpret_cast<const char *>(other.Payload()), held);
        copy.resize(m_header.PayloadLength, '\0');
        SetPayload(copy.constData());
    }
}

void TQorCommand::AppendWire(QByteArray &out) const
{
    const qsizetype start = out.size();
    // The frame is sized in full first, so the payload part always spans PayloadLength bytes
    // whatever is held; bytes held beyond that length are not sent.
    out.resize(start + kHeaderSize + m_header.PayloadLength);
    char *at = out.data() + start;
    std::memcpy(at, &m_header, kHeaderSize);
    const qsizetype n = qMin<qsizetype>(PayloadSize(), m_header.PayloadLength);
    if (n > 0)
        std::memcpy(at + kHeaderSize, Payload(), size_t(n));
    if (n < m_header.PayloadLength)
        std::memset(at + kHeaderSize + n, 0, size_t(m_header.PayloadLength - n));
}

const QByteArray &TQorCommand::BuildWire()
{
    // The wire is rebuilt on every call, so it reflects any header or payload change made since
    // the last build.
    m_wire.resize(0); // keeps the block for the next build
    AppendWire(m_wire);
    return m_wire;
}

bool TQorCommand::WriteTo(ByteSink &connection)
{
    BuildWire();
    return connection.writeAll(m_wire.constData(), size_t(m_wire.size()));
}

bool TQorCommand::ReadFrom(ReadStream &stream)
{
    // With fewer than 40 bytes available, nothing is read and the stream's position stays where it
    // was.
    const qsizetype available = stream.size - stream.position;
    if (available < kHeaderSize)
        return false;
    std::memcpy(&m_header, stream.data + stream.position, kHeaderSize);
    stream.position += kHeaderSize;
    if (m_header.PayloadLength == 0) {
        FreePayload();
        return true;
    }
    // By this point m_header already holds the new header and the position has moved past it.
    if (available - kHeaderSize < m_header.PayloadLength)
        return false;
    SetPayload(stream.data + stream.position);
    stream.position += m_header.PayloadLength;
    return true;
}

// The header is always given a fresh stamp, replacing whatever Stamp the caller put in. A null
// payload with a nonzero length gives a zeroed payload.
std::unique_ptr<TQorCommand> BuildCommand(const TQorCommandHeader &header, const void *payload)
{
    auto command = std::make_unique<TQorCommand>();
    command->SetHeader(header, true);
    if (header.PayloadLength != 0)
        command->SetPayload(payload);
    return command;
}

} // namespace qor
