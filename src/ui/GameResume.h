// What a dropped line leaves for the next main window: the room to go back
// to and a caption typed but not yet sent. Main thread only.
#pragma once

#include <QString>
#include <cstdint>

namespace qor
{

struct TGameResume {
    int32_t RoomId = -1;   // the room the user was in; -1 none
    int32_t GameId = 0;    // the round the caption was written for
    QString UnsentCaption; // the editor's text when the line dropped
};

} // namespace qor
