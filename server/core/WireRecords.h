// Interim copies of the shared wire records, until the protocol library has
// them; then this header goes and the server uses the protocol's.
#pragma once

#include "protocol/WireText.h"

#include <cstddef>
#include <cstdint>

namespace qor {

struct TUserInfoRecord {
    int32_t Id;
    uint8_t AccountType;
    TText<20> Name;
    TText<64> FullName;
    TText<96> ContactInfo;
    TText<240> About;
    TText<96> Photo;
    int32_t Tokens;
    int32_t Points;
    int32_t RankIndex;
    TText<8> RankAbbreviation;
    TText<20> RankName;
    uint8_t Online;
    int32_t Counter;
    int32_t CaptionsSent;
    int32_t CaptionsWon;
    double Registered;
    double LastLogged;
    uint8_t Spare2;
    int32_t TimeZoneBias;
} __attribute__((packed));
// The packed layout leaves no padding, and these checks fail the build if the layout drifts; they
// hold only when each TText<N> takes N+1 bytes, e.g. Photo = 4+1+21+65+97+241 = 429 = 0x1AD.
static_assert(sizeof(TUserInfoRecord) == 602);
static_assert(offsetof(TUserInfoRecord, Photo) == 0x1AD);
// TimeZoneBias follows the doubles at 581 and 589 and Spare2 at 597, so it sits at 598 = 0x256 and
// ends the record at 602.
static_assert(offsetof(TUserInfoRecord, TimeZoneBias) == 0x256);

struct TUserListEntry {
    int32_t Id;
    TText<20> Name;
    int32_t Tokens;
    int32_t Points;
    int32_t RankIndex;
    TText<8> RankAbbreviation;
    uint8_t AccountType;
    uint8_t Reserved;
    uint8_t Away;
} __attribute__((packed));
// 4 + 21 + 4·3 + 9 + 3 one-byte flags = 49.
static_assert(sizeof(TUserListEntry) == 49);

struct TUserInfoBrief {
    int32_t Id;
    uint8_t AccountType;
    TText<20> Name;
    TText<64> FullName;
    TText<128> Photo;
    int32_t Tokens;
    TText<8> RankAbbreviation;
    TText<20> RankName;
    int32_t Counter;
    int32_t CaptionsSent;
    int32_t CaptionsWon;
    double Registered;
    double LastLogged;
} __attribute__((packed));
// LastLogged: 4+1+21+65+129+4+9+21+4·3+8 = 274 = 0x112, plus its own 8 bytes = 282.
static_assert(sizeof(TUserInfoBrief) == 282);
static_assert(offsetof(TUserInfoBrief, LastLogged) == 0x112);

struct TRoomRecord {
    int32_t Id;
    TText<64> Name;
    TText<240> Description;
    int32_t MaxUsers;
    uint8_t Spare1[24];
    uint8_t Access;
    uint8_t Language;
    uint8_t Spare2[4];
} __attribute__((packed));
static_assert(sizeof(TRoomRecord) == 344);
// Access sits at 4+65+241+4+24 = 338 = 0x152, after the 24 spare bytes.
static_assert(offsetof(TRoomRecord, Access) == 0x152);

struct TGameRecord {
    uint8_t State;
    int32_t UserCount;
    int32_t Spare1;
    TText<128> PictureUrl;
    TText<128> FinalRoundText;
    int32_t Spare2;
    int32_t GameId;
    uint8_t RoundIndex;
    uint8_t IsNewGame;
    int32_t TimeLeft;
    uint8_t HasOwnStatus;
    uint8_t CaptionSent;
    TText<16> VotedAuthor;
} __attribute__((packed));
static_assert(sizeof(TGameRecord) == 300);
// State takes one byte, so the int32 fields start unaligned: GameId = 1+4+4+129+129+4 = 271 =
// 0x10F.
static_assert(offsetof(TGameRecord, GameId) == 0x10F);
// VotedAuthor = 275 + 1 + 1 + 4 + 1 + 1 = 283 = 0x11B, and its 17 bytes end the record at 300.
static_assert(offsetof(TGameRecord, VotedAuthor) == 0x11B);

struct TCaptionRecordHead {
    int32_t Spare;
    int32_t GameId;
    int32_t AuthorId;
    TText<20> AuthorName;
    int32_t Votes;
    float TypingSpeed;
    int32_t TextLength;
} __attribute__((packed));
// Three int32, a 21-byte name, an int32, a 4-byte float and an int32 total 45.
static_assert(sizeof(TCaptionRecordHead) == 45);

struct TWinnerRecordHead {
    TText<32> RoundWinner;
    uint8_t GameOver;
    uint8_t WinnerVoted;
    uint8_t MovesUpRank;
    TText<24> GameWinner;
    int32_t CaptionLength;
} __attribute__((packed));
static_assert(sizeof(TWinnerRecordHead) == 65);

struct TChatRecordHead {
    TText<20> From;
    TText<20> To;
    int32_t TextLength;
} __attribute__((packed));
static_assert(sizeof(TChatRecordHead) == 46);

struct TProfileRecord {
    int32_t UserId;
    TText<20> UserName;
    TText<64> FullName;
    TText<96> ContactInfo;
    TText<240> About;
    TText<16> Password;
    TText<16> NewPassword;
    int32_t TimeZoneBias;
} __attribute__((packed));
// Password and NewPassword take 17 bytes each: 4+21+65+97+241+17+17+4 = 466.
static_assert(sizeof(TProfileRecord) == 466);

} // namespace qor
