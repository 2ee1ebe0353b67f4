/*
 * Reads and writes the whereis and ip reply payload: a 28-byte head followed by one counted text.
 * The reader assigns to out only after both parts have been read, so a short payload leaves out
 * unchanged.
 */
#include "protocol/LookupReply.h"

#include "protocol/QorRecords.h"

namespace qor {
namespace {

struct LookupReplyHead {
    int32_t Unused1;
    uint8_t Unused2;
    TText<20> Name;
    uint8_t Online;
    uint8_t Unused3;
} __attribute__((packed));

static_assert(sizeof(LookupReplyHead) == 0x1C);
static_assert(offsetof(LookupReplyHead, Name) == 0x05);
static_assert(offsetof(LookupReplyHead, Online) == 0x1A);

} // namespace

bool ReadLookupReply(const uint8_t *payload, qsizetype size, LookupReply &out)
{
    PayloadReader reader(payload, size);
    LookupReplyHead head;
    if (!reader.read(head))
        return false;
    QString text;
    if (!reader.readCountedText(text))
        return false;
    out.Name = head.Name.Get();
    // Any nonzero byte counts as online.
    out.Online = head.Online != 0;
    out.Text = text;
    return true;
}

QByteArray MakeLookupReply(const QString &name, bool online, const QString &text)
{
    // Value-initialised so the uninterpreted head fields go out as zero and the name's unused
    // bytes stay zero.
    LookupReplyHead head{};
    head.Name.Set(name);
    head.Online = online ? 1 : 0;
    // The head is copied byte for byte, then the length byte and text follow.
    QByteArray out(reinterpret_cast<const char *>(&head), sizeof head);
    out.append(MakeCountedText(text));
    return out;
}

} // namespace qor
