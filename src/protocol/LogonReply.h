// The LogonReply payload: the own user's brief block, the server's time-zone
// bias, values the client keeps without using them, and the staff message.
#pragma once

#include "protocol/QorRecords.h"

#include <QByteArray>
#include <QString>

namespace qor {

class TQorCommand;

// The fixed part (427 bytes); the counted staff message follows.
struct TLogonReplyRecord {
    TUserInfoBrief User;
    int32_t ServerTimeBias; // minutes, UTC = server local time + bias
    int32_t Kept1;
    int32_t Kept2;
    int32_t Kept3;
    TText<128> KeptText;
} __attribute__((packed));

static_assert(sizeof(TLogonReplyRecord) == 427);
static_assert(offsetof(TLogonReplyRecord, ServerTimeBias) == 282);
static_assert(offsetof(TLogonReplyRecord, KeptText) == 298);

struct LogonReplyData {
    TLogonReplyRecord Fixed{};
    QString KeptText;
    QString StaffMessage;
};

// False when the payload is shorter than the fixed part or the staff text
// runs past it. A payload that ends right after the fixed part has no
// staff message.
bool ReadLogonReply(const uint8_t *payload, qsizetype size, LogonReplyData &out);
bool ReadLogonReply(const TQorCommand &command, LogonReplyData &out);

// The payload as a server sends it (427 + 1 + n bytes).
QByteArray MakeLogonReplyPayload(const TLogonReplyRecord &fixed, const QString &staffMessage);

} // namespace qor
