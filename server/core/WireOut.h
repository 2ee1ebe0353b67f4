// Frames the server sends. Server commands are stamped with the current time
// directly: the client's one-millisecond pause that makes stamps unique is
// for its own resend bookkeeping and would only slow a server down.
#pragma once

#include "protocol/QorCodes.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <type_traits>

namespace qor::server
{

struct OutHeader {
    uint8_t arg8 = 0;
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t paramC = 0;
    double confirmedStamp = 0;
};

// Header plus payload, ready for the socket. Payloads over 65535 bytes are
// cut (no caller builds one; the header field cannot say more).
QByteArray serverFrame(ServerCode code, const OutHeader &header = {}, const QByteArray &payload = {});

// A length byte and at most 255 Windows-1252 characters.
QByteArray countedText(const QString &text);

template <typename T> QByteArray recordBytes(const T &record)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof(T));
}

inline void appendInt32(QByteArray &out, int32_t value)
{
    out.append(reinterpret_cast<const char *>(&value), 4);
}

} // namespace qor::server

namespace qor::server
{

enum MessageKinds : uint8_t {
    kSystemMessage = 0,
    kRoomMessage = 1,
    kPrivateMessage = 2,
    kNoticeMessage = 3,
    kActionMessage = 4,
    kErrorMessage = 5,
    kLocalMessage = 6,
    kBroadcastMessage = 7,
};

// A ChatMessage frame: the chat record (sender, recipient, text) with the
// kind in Arg8, the room in ParamA and the sender's id in ParamB.
QByteArray chatFrame(uint8_t kind, int32_t roomId, int32_t fromId, const QString &from, const QString &to,
                     const QString &text);

} // namespace qor::server
