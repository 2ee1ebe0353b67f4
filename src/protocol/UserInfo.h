// A user as the client keeps it in memory (tagUserInfo) and the object around
// it (TQORUserInfo) with its rank and its three wire forms: the full record,
// the list entry and the brief block of the logon reply.
//
// The engine owns one TQORUserInfo for the logged-on user and uses it on the
// main thread only.
#pragma once

#include "protocol/QorRecords.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qor {

class TQorCommand;

struct tagUserInfo {
    int32_t Id = -1;
    QString Name = QStringLiteral("none");
    QString FullName;
    QString ContactInfo;
    QString About;
    QString SpareText; // neither filled nor sent
    QString Photo;     // file name or URL
    QString SpareText2; // cleared, never read
    int32_t Tokens = 0;
    int32_t Points = 0;
    int32_t Counter = 0; // carried by the server's records, not shown
    int32_t CaptionsSent = 0;
    int32_t CaptionsWon = 0;
    uint8_t SpareFlag = 0;
    double Registered = 0; // wire date-time
    double LastLogged = 0;
    uint8_t SpareFlag2 = 0;
    int32_t TimeZoneBias = 0; // minutes, UTC = local time + bias
};

struct TRankEntry {
    QString Abbreviation;
    QString Name;
    int32_t MinTokens = 0;
};

// Ascending by MinTokens.
using TRankTable = std::vector<TRankEntry>;

// The table RankNames describes.
TRankTable DefaultRankTable();

struct RankResult {
    QString Abbreviation;
    int32_t Index = -1;
    QString Name;
};

class TQORUserInfo {
public:
    // rankTable is not owned and may be null (the engine passes none).
    explicit TQORUserInfo(const TRankTable *rankTable = nullptr);

    // Defaults: id -1, name "none", registered now, the machine's bias.
    void Clear();
    // True when the rank index went up.
    bool UpdateRank();
    RankResult FindRank(int32_t tokens) const;

    int32_t GetId() const { return Info.Id; }
    QString GetName() const { return Info.Name; }

    // Only a LogonReply is accepted; anything else (or a payload shorter
    // than the brief block) returns false and changes nothing.
    bool LoadBrief(const TQorCommand &command);
    // The brief block itself, for other commands that carry it.
    void LoadBriefRecord(const TUserInfoBrief &brief);

    TUserListEntry ToListEntry() const;
    TUserInfoRecord ToRecord() const;

    tagUserInfo Info;
    uint8_t AccountType = atRegistered;
    bool Online = false;
    bool Away = false;
    const TRankTable *RankTable = nullptr;
    int32_t RankIndex = -1;
    QString RankAbbreviation;
    QString RankName;
};

} // namespace qor
