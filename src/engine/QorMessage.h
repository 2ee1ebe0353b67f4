// One chat line stored in a room's Messages, and the text the chat view
// shows for it. Owned by its room; main thread.
#pragma once

#include <QString>
#include <cstdint>

namespace qor {

class TQorClient;

class TQorMessage {
public:
    // The line as the chat view shows it: "[hh:mm] " before the sender when
    // the profile asks for it (always for system lines), the sender "server"
    // as "QOR server", and the kind's own form ("<name> text", "* name text",
    // "*** text", "*MSG* ...").
    QString DisplayText() const;

    TQorClient *Client = nullptr; // not owned
    double Time = 0;              // local wire date-time of the line
    QString From;                 // "server" for lines from the server
    QString To;                   // private messages only
    QString Text;
    int32_t FromId = 0;
    uint8_t Kind = 0; // TMessageKind
};

// "[hh:mm] " of a wire date-time, 24-hour clock.
QString MessageTimePrefix(double time);

} // namespace qor
