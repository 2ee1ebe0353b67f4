#include "core/WireOut.h"

#include "protocol/DateTime.h"
#include "protocol/QorCommand.h"
#include "protocol/QorRecords.h"
#include "protocol/WireText.h"

namespace qor::server
{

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
