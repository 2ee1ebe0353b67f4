// Received bytes of any shape: framing, then every payload reader the
// engine applies to a server command. Nothing may read out of bounds, and
// the receive buffer stays bounded.
#include "engine/FrameReader.h"
#include "protocol/LogonReply.h"
#include "protocol/QorRecords.h"

#include <cstdlib>

using namespace qor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FrameReader reader;
    // The first byte picks the read size, so frames are cut at every place.
    const size_t step = size ? 1 + data[0] % 97 : 1;
    size_t offset = size ? 1 : 0;
    while (offset < size) {
        const size_t n = std::min(step, size - offset);
        reader.append(reinterpret_cast<const char *>(data + offset), qsizetype(n));
        offset += n;
        while (auto command = reader.next()) {
            if (command->PayloadSize() != command->PayloadLength())
                std::abort();
            PayloadReader payload = command->Reader();
            QString text;
            payload.readCountedText(text);
            LogonReplyData logon;
            ReadLogonReply(*command, logon);
            for (int i = 0; i < 4; ++i) {
                PayloadReader list = command->Reader();
                list.skip(8);
                CaptionData caption;
                WinnerData winner;
                ChatData chat;
                if (i == 0)
                    while (ReadCaptionRecord(list, caption)) {
                    }
                if (i == 1)
                    ReadWinnerRecord(list, winner);
                if (i == 2)
                    ReadChatRecord(list, chat);
            }
        }
        if (reader.bufferCapacity() > 40 + 65535 + FrameReader::kReadChunk)
            std::abort();
    }
    return 0;
}
