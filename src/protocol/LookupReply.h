// The payload of the whereis and ip replies: a user name, an online flag and
// a counted text (the room name, or the user's address). Readers check every
// length against the payload. Plain data: any thread.
#pragma once

#include "protocol/PayloadReader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qor {

struct LookupReply {
    QString Name;
    bool Online = false;
    QString Text; // the room name (whereis) or the address (ip)
};

// Layout: int32 and uint8 (not interpreted), text[20] name at 0x05, online
// flag at 0x1A, one byte at 0x1B, a counted text at 0x1C. Nothing after the
// text is read. Fails when the payload ends before the text does.
bool ReadLookupReply(const uint8_t *payload, qsizetype size, LookupReply &out);
QByteArray MakeLookupReply(const QString &name, bool online, const QString &text);

} // namespace qor
