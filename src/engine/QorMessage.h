// One chat line stored in a room's Messages. Owned by its room; main thread.
#pragma once

#include <QString>
#include <cstdint>

namespace qor {

class TQorClient;

class TQorMessage {
public:
    TQorClient *Client = nullptr; // not owned
    double Time = 0;              // local wire date-time of the line
    QString From;
    QString To;
    QString Text;
    int32_t FromId = 0;
    uint8_t Kind = 0; // TMessageKind
};

} // namespace qor
