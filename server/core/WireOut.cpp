#include "core/WireOut.h"

#include "protocol/QorCommand.h"
#include "protocol/QorRecords.h"
#include "protocol/WireText.h"

#include <QDateTime>

namespace qor::server
{

namespace
{

// wireNow() from the wall clock and a local offset looked up at most once a
// second: asking for the local time makes the C library look at the zone
// file again, once per frame, thousands of frames a second.
double frameStamp()
{
    constexpr double kMsPerDay = 86400000.0;
    constexpr double kUnixEpochDay = 25569.0; // 1970-01-01 counted from 1899-12-30
    thread_local qint64 offsetCheckedAt = -1;
    thread_local qint64 offsetMs = 0;
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    if (offsetCheckedAt < 0 || utcMs < offsetCheckedAt || utcMs - offsetCheckedAt >= 1000) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        offsetCheckedAt = utcMs;
    }
    return kUnixEpochDay + double(utcMs + offsetMs) / kMsPerDay;
}

} // namespace

QByteArray serverFrame(ServerCode code, const OutHeader &h, const QByteArray &payload)
{
    TQorCommandHeader header = MakeHeader(code);
    header.Arg8 = h.arg8;
    header.Stamp = frameStamp();
    header.ConfirmedStamp = h.confirmedStamp;
    const qsizetype length = qMin<qsizetype>(payload.size(), 65535);
    header.PayloadLength = uint16_t(length);
    header.ParamA = h.paramA;
    header.ParamB = h.paramB;
    header.ParamC = h.paramC;
    QByteArray out;
    out.reserve(kHeaderSize + length);
    out.append(reinterpret_cast<const char *>(&header), kHeaderSize);
    out.append(payload.constData(), length);
    return out;
}

QByteArray countedText(const QString &text)
{
    return MakeCountedText(text);
}

} // namespace qor::server

namespace qor::server
{

QByteArray chatFrame(uint8_t kind, int32_t roomId, int32_t fromId, const QString &from, const QString &to,
                     const QString &text)
{
    const QByteArray payload = MakeChatRecord(from, to, text);
    OutHeader h;
    h.arg8 = kind;
    h.paramA = roomId;
    h.paramB = fromId;
    return serverFrame(ServerCode::ChatMessage, h, payload);
}

} // namespace qor::server
