#include "protocol/QorCommand.h"

#include "protocol/DateTime.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace qor {
namespace {

// Stamps never go backwards, even when the wall clock does: a repeated stamp
// would confirm the wrong command.
std::atomic<double> g_lastStamp{0.0};
constexpr double kOneMs = 1.0 / 86400000.0;

double nextStamp()
{
    double now = wireNow();
    double last = g_lastStamp.load();
    for (;;) {
        const double stamp = now > last ? now : last + kOneMs;
        if (g_lastStamp.compare_exchange_weak(last, stamp))
            return stamp;
    }
}

} // namespace

TQorCommandHeader MakeHeader(ClientCode code)
{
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
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_header.Stamp = nextStamp();
}

void TQorCommand::SetPayload(const void *source)
{
    const int length = m_header.PayloadLength;
    if (length == 0) {
        FreePayload();
        return;
    }
    if (source)
        m_payload = QByteArray(static_cast<const char *>(source), length);
    else
        m_payload = QByteArray(length, '\0');
}

void TQorCommand::FreePayload() { m_payload = QByteArray(); }

const uint8_t *TQorCommand::Payload() const
{
    return m_payload.isEmpty() ? nullptr : reinterpret_cast<const uint8_t *>(m_payload.constData());
}

void TQorCommand::Assign(const TQorCommand &other)
{
    std::memcpy(&m_header, &other.m_header, sizeof m_header);
    // The other's block may be shorter than its header claims (a header set
    // after the payload): never copy past what it holds.
    if (other.m_payload.size() >= m_header.PayloadLength)
        SetPayload(other.m_payload.isEmpty() ? nullptr : other.m_payload.constData());
    else {
        QByteArray copy = other.m_payload;
        copy.resize(m_header.PayloadLength, '\0');
        SetPayload(copy.constData());
    }
}

const QByteArray &TQorCommand::BuildWire()
{
    m_wire.resize(kHeaderSize + m_header.PayloadLength);
    char *out = m_wire.data();
    std::memcpy(out, &m_header, kHeaderSize);
    const qsizetype n = qMin<qsizetype>(m_payload.size(), m_header.PayloadLength);
    if (n > 0)
        std::memcpy(out + kHeaderSize, m_payload.constData(), size_t(n));
    if (n < m_header.PayloadLength)
        std::memset(out + kHeaderSize + n, 0, size_t(m_header.PayloadLength - n));
    return m_wire;
}

bool TQorCommand::WriteTo(ByteSink &connection)
{
    BuildWire();
    return connection.writeAll(m_wire.constData(), size_t(m_wire.size()));
}

bool TQorCommand::ReadFrom(ReadStream &stream)
{
    const qsizetype available = stream.size - stream.position;
    if (available < kHeaderSize)
        return false;
    std::memcpy(&m_header, stream.data + stream.position, kHeaderSize);
    stream.position += kHeaderSize;
    if (m_header.PayloadLength == 0) {
        FreePayload();
        return true;
    }
    if (available - kHeaderSize < m_header.PayloadLength)
        return false;
    SetPayload(stream.data + stream.position);
    stream.position += m_header.PayloadLength;
    return true;
}

std::unique_ptr<TQorCommand> BuildCommand(const TQorCommandHeader &header, const void *payload)
{
    auto command = std::make_unique<TQorCommand>();
    command->SetHeader(header, true);
    if (header.PayloadLength != 0)
        command->SetPayload(payload);
    return command;
}

} // namespace qor
