// The Logon command's payload (39 bytes). The LogonReply reader lives with
// the user records (LogonReply.h), whose brief block it starts with.
#pragma once

#include "protocol/WireText.h"

#include <QByteArray>

namespace qor {

struct TLogonRecord {
    uint8_t AccountType; // 1 member, 2 guest
    TText<20> UserName;
    TText<16> Password;
} __attribute__((packed));

static_assert(sizeof(TLogonRecord) == 39);

// Name cut to 20 characters, password to 16; every unused byte zero.
TLogonRecord MakeLogonRecord(uint8_t accountType, const QString &userName, const QString &password);

} // namespace qor
