// The records that travel inside payloads and are shared by several commands:
// users, rooms, games, captions, winners, chat lines and the profile. Every
// record is packed, little-endian, and checked byte for byte at compile time.
// The variable-length records (caption, winner, chat) are a fixed part
// followed by a counted text; their readers check every count against the
// payload and their writers build the whole wire form.
//
// Plain data: any thread may use them.
#pragma once

#include "protocol/PayloadReader.h"
#include "protocol/WireText.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace qor {

enum TAccountType : uint8_t { atRegistered = 1, atGuest = 2, atAdministrator = 3 };

enum TGameState : uint8_t { gsIdle = 0, gsPrepare = 1, gsPicture = 2, gsVoting = 3, gsCaptions = 4, gsEnding = 5 };

enum TRoomAccess : uint8_t { raOpenHouse = 0, raMembersOnly = 1 };

enum TRoomLanguage : uint8_t { rlDirty = 0, rlClean = 1 };

enum TMessageKind : uint8_t {
    mkSystem = 0,
    mkRoom = 1,
    mkPrivate = 2,
    mkNotice = 3, // never suppressed by the ignore list
    mkAction = 4, // "/me" line
    mkError = 5,
    mkLocal = 6,
    mkBroadcast = 7,
};

// The full user record: whois reply, user info dialog.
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
    uint8_t SpareFlag;
    int32_t TimeZoneBias;
} __attribute__((packed));

static_assert(sizeof(TUserInfoRecord) == 602);
static_assert(offsetof(TUserInfoRecord, Name) == 0x005);
static_assert(offsetof(TUserInfoRecord, FullName) == 0x01A);
static_assert(offsetof(TUserInfoRecord, ContactInfo) == 0x05B);
static_assert(offsetof(TUserInfoRecord, About) == 0x0BC);
static_assert(offsetof(TUserInfoRecord, Photo) == 0x1AD);
static_assert(offsetof(TUserInfoRecord, Tokens) == 0x20E);
static_assert(offsetof(TUserInfoRecord, RankIndex) == 0x216);
static_assert(offsetof(TUserInfoRecord, RankAbbreviation) == 0x21A);
static_assert(offsetof(TUserInfoRecord, RankName) == 0x223);
static_assert(offsetof(TUserInfoRecord, Online) == 0x238);
static_assert(offsetof(TUserInfoRecord, Counter) == 0x239);
static_assert(offsetof(TUserInfoRecord, Registered) == 0x245);
static_assert(offsetof(TUserInfoRecord, LastLogged) == 0x24D);
static_assert(offsetof(TUserInfoRecord, SpareFlag) == 0x255);
static_assert(offsetof(TUserInfoRecord, TimeZoneBias) == 0x256);

// One user in a room's user list.
struct TUserListEntry {
    int32_t Id;
    TText<20> Name;
    int32_t Tokens;
    int32_t Points;
    int32_t RankIndex;
    TText<8> RankAbbreviation;
    uint8_t AccountType;
    uint8_t Reserved; // written as 0
    uint8_t Away;
} __attribute__((packed));

static_assert(sizeof(TUserListEntry) == 49);
static_assert(offsetof(TUserListEntry, Name) == 4);
static_assert(offsetof(TUserListEntry, Tokens) == 25);
static_assert(offsetof(TUserListEntry, Points) == 29);
static_assert(offsetof(TUserListEntry, RankIndex) == 33);
static_assert(offsetof(TUserListEntry, RankAbbreviation) == 37);
static_assert(offsetof(TUserListEntry, AccountType) == 46);
static_assert(offsetof(TUserListEntry, Away) == 48);

// The own user as the logon reply starts with it. No points, rank index,
// contact or about text; the photo is wider than in the full record.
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

static_assert(sizeof(TUserInfoBrief) == 282);
static_assert(offsetof(TUserInfoBrief, FullName) == 0x01A);
static_assert(offsetof(TUserInfoBrief, Photo) == 0x05B);
static_assert(offsetof(TUserInfoBrief, Tokens) == 0x0DC);
static_assert(offsetof(TUserInfoBrief, RankAbbreviation) == 0x0E0);
static_assert(offsetof(TUserInfoBrief, RankName) == 0x0E9);
static_assert(offsetof(TUserInfoBrief, Counter) == 0x0FE);
static_assert(offsetof(TUserInfoBrief, Registered) == 0x10A);
static_assert(offsetof(TUserInfoBrief, LastLogged) == 0x112);

// One room as the server describes it.
struct TRoomRecord {
    int32_t Id;
    TText<64> Name;
    TText<240> Description;
    int32_t MaxUsers;
    uint8_t Unused1[24];
    uint8_t Access;   // TRoomAccess
    uint8_t Language; // TRoomLanguage
    uint8_t Unused2[4];
} __attribute__((packed));

static_assert(sizeof(TRoomRecord) == 344);
static_assert(offsetof(TRoomRecord, Description) == 0x045);
static_assert(offsetof(TRoomRecord, MaxUsers) == 0x136);
static_assert(offsetof(TRoomRecord, Access) == 0x152);
static_assert(offsetof(TRoomRecord, Language) == 0x153);

// The game status of one room.
struct TGameRecord {
    uint8_t State; // TGameState
    int32_t UserCount;
    int32_t Unused1;
    TText<128> PictureUrl;
    TText<128> FinalRoundText; // non-empty exactly in the final round
    int32_t Unused2;
    int32_t GameId;
    uint8_t RoundIndex; // 0-based
    uint8_t IsNewGame;
    int32_t TimeLeft; // milliseconds left in the current phase
    uint8_t HasOwnStatus;
    uint8_t CaptionSent;
    TText<16> VotedAuthor;
} __attribute__((packed));

static_assert(sizeof(TGameRecord) == 300);
static_assert(offsetof(TGameRecord, UserCount) == 0x001);
static_assert(offsetof(TGameRecord, PictureUrl) == 0x009);
static_assert(offsetof(TGameRecord, FinalRoundText) == 0x08A);
static_assert(offsetof(TGameRecord, GameId) == 0x10F);
static_assert(offsetof(TGameRecord, RoundIndex) == 0x113);
static_assert(offsetof(TGameRecord, IsNewGame) == 0x114);
static_assert(offsetof(TGameRecord, TimeLeft) == 0x115);
static_assert(offsetof(TGameRecord, HasOwnStatus) == 0x119);
static_assert(offsetof(TGameRecord, CaptionSent) == 0x11A);
static_assert(offsetof(TGameRecord, VotedAuthor) == 0x11B);

// The fixed part of a caption record; the text and one spare byte follow.
struct TCaptionRecord {
    int32_t Unused;
    int32_t GameId;
    int32_t AuthorId;
    TText<20> AuthorName;
    int32_t Votes;
    float TypingSpeed; // milliseconds of typing per character
    int32_t TextLength;
} __attribute__((packed));

static_assert(sizeof(TCaptionRecord) == 45);
static_assert(offsetof(TCaptionRecord, AuthorName) == 0x0C);
static_assert(offsetof(TCaptionRecord, Votes) == 0x21);
static_assert(offsetof(TCaptionRecord, TypingSpeed) == 0x25);
static_assert(offsetof(TCaptionRecord, TextLength) == 0x29);

// The fixed part of a round winner announcement; the caption follows.
struct TWinnerRecord {
    TText<32> WinnerName;
    uint8_t GameOver;
    uint8_t WinnerVoted; // 0: the winner gets the votes but not the points
    uint8_t RankUp;
    TText<24> GameWinnerName;
    int32_t CaptionLength;
} __attribute__((packed));

static_assert(sizeof(TWinnerRecord) == 65);
static_assert(offsetof(TWinnerRecord, GameOver) == 33);
static_assert(offsetof(TWinnerRecord, RankUp) == 35);
static_assert(offsetof(TWinnerRecord, GameWinnerName) == 36);
static_assert(offsetof(TWinnerRecord, CaptionLength) == 61);

// The fixed part of a chat line (both directions); the text and one spare
// byte follow.
struct TChatRecord {
    TText<20> From;
    TText<20> To;
    int32_t TextLength;
} __attribute__((packed));

static_assert(sizeof(TChatRecord) == 46);
static_assert(offsetof(TChatRecord, To) == 21);
static_assert(offsetof(TChatRecord, TextLength) == 42);

// The user's changed profile, sent with SubmitUserInfo.
struct TProfileRecord {
    int32_t Id;
    TText<20> Name;
    TText<64> FullName;
    TText<96> ContactInfo;
    TText<240> About; // lines joined with CR LF
    TText<16> Password;
    TText<16> NewPassword; // empty: unchanged
    int32_t TimeZoneBias;
} __attribute__((packed));

static_assert(sizeof(TProfileRecord) == 466);
static_assert(offsetof(TProfileRecord, FullName) == 25);
static_assert(offsetof(TProfileRecord, ContactInfo) == 90);
static_assert(offsetof(TProfileRecord, About) == 187);
static_assert(offsetof(TProfileRecord, Password) == 428);
static_assert(offsetof(TProfileRecord, NewPassword) == 445);
static_assert(offsetof(TProfileRecord, TimeZoneBias) == 462);

// The largest text a chat line can carry: the payload length is 16 bits.
constexpr int kMaxChatTextBytes = 65535 - 47;

// --- Variable-length records -------------------------------------------------

struct CaptionData {
    TCaptionRecord Fixed{};
    QString Text;
};

struct WinnerData {
    TWinnerRecord Fixed{};
    QString Caption;
};

struct ChatData {
    QString From;
    QString To;
    QString Text;
};

// Caption: the fixed part, n text bytes and a zero spare byte (46 + n bytes).
// TypingSpeed is stored as given; the caller sends 0 for an empty text.
QByteArray MakeCaptionRecord(int32_t gameId, int32_t authorId, const QString &authorName, int32_t votes,
                             float typingSpeed, const QString &text);
// Reads one caption record and moves past its spare byte. Fails (reader
// failed, out unspecified) when a count is negative or runs past the payload.
bool ReadCaptionRecord(PayloadReader &reader, CaptionData &out);

// Winner: the fixed part and n caption bytes (65 + n bytes).
QByteArray MakeWinnerRecord(const TWinnerRecord &fixed, const QString &caption);
bool ReadWinnerRecord(PayloadReader &reader, WinnerData &out);

// Chat line: from, to, n text bytes and a zero spare byte (47 + n bytes).
// The text is cut to kMaxChatTextBytes so the length always fits the header.
QByteArray MakeChatRecord(const QString &from, const QString &to, const QString &text);
// The spare byte after the text is optional on reading.
bool ReadChatRecord(PayloadReader &reader, ChatData &out);

// A text[N] payload (name-payload commands, ServerControl message).
template <int N> QByteArray MakeTextPayload(const QString &text)
{
    TText<N> field{};
    field.Set(text);
    return QByteArray(reinterpret_cast<const char *>(&field), sizeof field);
}

// A counted text (length byte, then up to 255 characters) as the server
// sends its free texts.
QByteArray MakeCountedText(const QString &text);

} // namespace qor
