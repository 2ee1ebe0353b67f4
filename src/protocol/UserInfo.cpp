/*
 * Implements the in-memory user. It builds the default rank table from RankNames triples, derives
 * the rank fields from tokens and account type, and copies between Info and the packed wire forms.
 * LoadBriefRecord takes the rank texts as sent and leaves RankIndex alone.
 */
#include "protocol/UserInfo.h"

#include "protocol/DateTime.h"
#include "protocol/QorCommand.h"
#include "protocol/TextTables.h"

namespace qor {

TRankTable DefaultRankTable()
{
    TRankTable table;
    // Reads three entries at a time and stops before an incomplete triple. The 18 entries give six
    // ranks, such as ("HM", "High Mortal", 50).
    for (size_t i = 0; i + 2 < RankNames.size(); i += 3)
        table.push_back({QString::fromLatin1(RankNames[i]), QString::fromLatin1(RankNames[i + 1]),
                         QString::fromLatin1(RankNames[i + 2]).toInt()});
    return table;
}

TQORUserInfo::TQORUserInfo(const TRankTable *rankTable) : RankTable(rankTable)
{
    // Clear() sets the defaults and the rank. Away is set here because Clear never resets it.
    Clear();
    AccountType = atRegistered;
    Online = false;
    Away = false;
    UpdateRank();
}

void TQORUserInfo::Clear()
{
    Info = tagUserInfo{};
    Info.Registered = wireNow();
    Info.TimeZoneBias = localTimeZoneBias();
    AccountType = atRegistered;
    Online = false;
    UpdateRank();
}

bool TQORUserInfo::UpdateRank()
{
    // The old index lets the result report only a rise. From -1, 0 tokens give index 0 and true. A
    // guest or a missing table stays at -1 and gives false.
    const int32_t before = RankIndex;
    const RankResult rank = FindRank(Info.Tokens);
    RankAbbreviation = rank.Abbreviation;
    RankIndex = rank.Index;
    RankName = rank.Name;
    return RankIndex > before;
}

RankResult TQORUserInfo::FindRank(int32_t tokens) const
{
    RankResult result;
    // A guest always ranks as Freeloader with index -1, whatever the tokens.
    if (AccountType == atGuest) {
        result.Abbreviation = result.Name = QStringLiteral("Freeloader");
        return result;
    }
    if (!RankTable)
        return result;
    // Searches from the top and depends on the ascending order, so the first MinTokens <= tokens
    // wins. With the default table, 1200 tokens give index 4, "HA". Too few tokens leave index -1.
    for (int i = int(RankTable->size()) - 1; i >= 0; --i) {
        const TRankEntry &entry = (*RankTable)[size_t(i)];
        if (entry.MinTokens <= tokens) {
            result.Abbreviation = entry.Abbreviation;
            result.Index = i;
            result.Name = entry.Name;
            break;
        }
    }
    return result;
}

bool TQORUserInfo::LoadBrief(const TQorCommand &command)
{
    if (!command.IsCode(uint8_t(ServerCode::LogonReply)))
        return false;
    PayloadReader reader = command.Reader();
    TUserInfoBrief brief;
    // A payload that is too short fails here, before any field changes.
    if (!reader.read(brief))
        return false;
    LoadBriefRecord(brief);
    return true;
}

void TQORUserInfo::LoadBriefRecord(const TUserInfoBrief &brief)
{
    Info.Id = brief.Id;
    Info.Name = brief.Name.Get();
    Info.FullName = brief.FullName.Get();
    Info.Photo = brief.Photo.Get();
    Info.Tokens = brief.Tokens;
    RankAbbreviation = brief.RankAbbreviation.Get();
    RankName = brief.RankName.Get();
    Info.Counter = brief.Counter;
    Info.CaptionsSent = brief.CaptionsSent;
    Info.CaptionsWon = brief.CaptionsWon;
    Info.Registered = brief.Registered;
    Info.LastLogged = brief.LastLogged;
    AccountType = brief.AccountType;
    Info.SpareText2.clear();
    Info.SpareFlag2 = 0;
}

TUserListEntry TQORUserInfo::ToListEntry() const
{
    TUserListEntry e{};
    e.Id = Info.Id;
    e.Name.Set(Info.Name);
    e.Tokens = Info.Tokens;
    e.Points = Info.Points;
    e.RankIndex = RankIndex;
    e.RankAbbreviation.Set(RankAbbreviation);
    e.AccountType = AccountType;
    e.Reserved = 0;
    e.Away = Away ? 1 : 0;
    return e;
}

TUserInfoRecord TQORUserInfo::ToRecord() const
{
    TUserInfoRecord r{};
    r.Id = Info.Id;
    r.AccountType = AccountType;
    r.Name.Set(Info.Name);
    r.FullName.Set(Info.FullName);
    r.ContactInfo.Set(Info.ContactInfo);
    r.About.Set(Info.About);
    r.Photo.Set(Info.Photo);
    r.Tokens = Info.Tokens;
    r.Points = Info.Points;
    r.RankIndex = RankIndex;
    r.RankAbbreviation.Set(RankAbbreviation);
    r.RankName.Set(RankName);
    r.Online = Online ? 1 : 0;
    r.Counter = Info.Counter;
    r.CaptionsSent = Info.CaptionsSent;
    r.CaptionsWon = Info.CaptionsWon;
    r.Registered = Info.Registered;
    r.LastLogged = Info.LastLogged;
    r.SpareFlag = Info.SpareFlag2;
    r.TimeZoneBias = Info.TimeZoneBias;
    return r;
}

} // namespace qor
