/*
 * Parses and builds the LogonReply payload: the fixed record copied whole, then an optional
 * counted staff message. Parsing fills a local copy and moves it into out only on success, so a
 * failed read leaves out as it was.
 */
#include "protocol/LogonReply.h"

#include "protocol/QorCommand.h"

namespace qor {

bool ReadLogonReply(const uint8_t *payload, qsizetype size, LogonReplyData &out)
{
    PayloadReader reader(payload, size);
    LogonReplyData data;
    if (!reader.read(data.Fixed))
        return false;
    // Any bytes past the fixed part must form a complete counted text.
    if (!reader.atEnd() && !reader.readCountedText(data.StaffMessage))
        return false;
    data.KeptText = data.Fixed.KeptText.Get();
    out = std::move(data);
    return true;
}

bool ReadLogonReply(const TQorCommand &command, LogonReplyData &out)
{
    return ReadLogonReply(command.Payload(), command.PayloadSize(), out);
}

QByteArray MakeLogonReplyPayload(const TLogonReplyRecord &fixed, const QString &staffMessage)
{
    QByteArray out(reinterpret_cast<const char *>(&fixed), sizeof fixed);
    out.append(MakeCountedText(staffMessage));
    return out;
}

} // namespace qor
