// One caption of the current round as the client keeps it: made from a
// received caption record and the Stamp of the command that delivered it.
// Owned by its room's caption list; main thread only.
#pragma once

#include "protocol/QorRecords.h"

#include <QString>
#include <cstdint>
#include <cstring>

namespace qor {

class TQorCaption {
public:
    TQorCaption() = default;
    TQorCaption(const TCaptionRecord &record, const QString &text, double time)
        : Time(time), GameId(record.GameId), Text(text), Author(record.AuthorName.Get()), Votes(record.Votes)
    {
        std::memcpy(TypingSpeed, &record.TypingSpeed, sizeof TypingSpeed);
    }
    TQorCaption(const CaptionData &data, double time) : TQorCaption(data.Fixed, data.Text, time) {}

    float TypingSpeedValue() const
    {
        float value;
        std::memcpy(&value, TypingSpeed, sizeof value);
        return value;
    }

    double Time = 0; // Stamp of the command that delivered the list
    int32_t GameId = 0;
    QString Text;
    QString Author;
    int32_t Spare = 0;
    int32_t Votes = 0;
    uint8_t TypingSpeed[4] = {}; // the record's raw bytes
};

} // namespace qor
