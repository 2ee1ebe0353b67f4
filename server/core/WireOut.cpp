#include "core/WireOut.h"

#include "protocol/DateTime.h"
#include "protocol/QorCommand.h"
#include "protocol/WireText.h"

namespace qor::server {

QByteArray serverFrame(ServerCode code, const OutHeader &h, const QByteArray &payload)
{
    TQorCommandHeader header = MakeHeader(code);
    header.Arg8 = h.arg8;
    header.Stamp = wireNow();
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
    QByteArray bytes = toWire1252(text).left(255);
    bytes.prepend(char(uint8_t(bytes.size())));
    return bytes;
}

} // namespace qor::server

#include "core/WireRecords.h"

namespace qor::server {

QByteArray chatFrame(uint8_t kind, int32_t roomId, int32_t fromId, const QString &from, const QString &to,
                     const QString &text)
{
    TChatRecordHead head{};
    head.From.Set(from);
    head.To.Set(to);
    const QByteArray body = toWire1252(text).left(65000);
    head.TextLength = int32_t(body.size());
    QByteArray payload = recordBytes(head);
    payload.append(body);
    payload.append('\0');
    OutHeader h;
    h.arg8 = kind;
    h.paramA = roomId;
    h.paramB = fromId;
    return serverFrame(ServerCode::ChatMessage, h, payload);
}

} // namespace qor::server
