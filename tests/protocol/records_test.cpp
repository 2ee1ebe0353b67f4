// The shared records: wire layout, cut texts, variable-length readers, the
// user object's rank rules and its brief block.
#include "protocol/Caption.h"
#include "protocol/DateTime.h"
#include "protocol/LogonReply.h"
#include "protocol/QorCommand.h"
#include "protocol/QorRecords.h"
#include "protocol/TextTables.h"
#include "protocol/UserInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qor;

namespace {

// Checks the fixed wire records by copying each struct's raw bytes with bytesOf and reading fields
// at set offsets. The variable records are built with the Make functions and read back through
// PayloadReader and the Read functions, including lengths that run past the end. TQORUserInfo is
// exercised through ToListEntry and ToRecord, rank lookup against DefaultRankTable, UpdateRank,
// Clear, and LoadBrief, which is fed commands built by serverCommand. The last test pins the text
// tables exactly and checks that lookups out of range give empty strings.
template <typename T> QByteArray bytesOf(const T &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

// memcpy reads at any offset, since offsets such as 25 are not 4-byte aligned; the value comes out
// in host byte order.
int32_t int32At(const QByteArray &bytes, int offset)
{
    int32_t v;
    std::memcpy(&v, bytes.constData() + offset, 4);
    return v;
}

// The payload length is stored as 16 bits, so only payloads below 65536 bytes come through whole.
std::unique_ptr<TQorCommand> serverCommand(ServerCode code, const QByteArray &payload)
{
    TQorCommandHeader h = MakeHeader(code);
    h.PayloadLength = uint16_t(payload.size());
    auto c = std::make_unique<TQorCommand>();
    c->SetHeader(h, false);
    c->SetPayload(payload.constData());
    return c;
}

// Each brief field gets its own value so the LoadBrief checks can tell which fields came across.
TUserInfoBrief sampleBrief()
{
    TUserInfoBrief b{};
    b.Id = 42;
    b.AccountType = atRegistered;
    b.Name.Set("alice");
    b.FullName.Set("Alice Liddell");
    b.Photo.Set("http://example.org/p.jpg");
    b.Tokens = 77;
    b.RankAbbreviation.Set("HM");
    b.RankName.Set("High Mortal");
    b.Counter = 3;
    b.CaptionsSent = 11;
    b.CaptionsWon = 2;
    b.Registered = 40000.5;
    b.LastLogged = 45000.25;
    return b;
}

} // namespace

TEST(Records, ListEntryAndFullRecordPutFieldsAtTheirOffsets)
{
    TQORUserInfo user;
    user.Info.Id = 0x01020304;
    user.Info.Name = QString(25, 'x'); // cut to 20
    user.Info.Tokens = 500;
    user.Info.Points = 9;
    user.Away = true;
    user.Online = true;
    user.AccountType = atAdministrator;
    user.RankAbbreviation = "A";
    user.RankName = "Avatar";
    user.RankIndex = 3;
    user.Info.TimeZoneBias = -60;

    // The list entry is 49 packed bytes: Id at 0, name length at 4 with 20 characters at 5-24,
    // Tokens at 25, Points at 29, RankIndex at 33, rank abbreviation length at 37 and its text
    // from 38, account type at 46, then single bytes at 47 and 48.
    const QByteArray entry = bytesOf(user.ToListEntry());
    ASSERT_EQ(entry.size(), 49);
    EXPECT_EQ(int32At(entry, 0), 0x01020304);
    EXPECT_EQ(uint8_t(entry[4]), 20);
    EXPECT_EQ(entry.mid(5, 20), QByteArray(20, 'x'));
    EXPECT_EQ(int32At(entry, 25), 500);
    EXPECT_EQ(int32At(entry, 29), 9);
    EXPECT_EQ(int32At(entry, 33), 3);
    EXPECT_EQ(uint8_t(entry[37]), 1);
    EXPECT_EQ(entry[38], 'A');
    EXPECT_EQ(uint8_t(entry[46]), atAdministrator);
    EXPECT_EQ(uint8_t(entry[47]), 0);
    EXPECT_EQ(uint8_t(entry[48]), 1);

    // The full record is 602 bytes: account type at 0x004, Tokens at 0x20E, TimeZoneBias at 0x256,
    // and at 0x223 the 6 that is the length of "Avatar".
    const QByteArray record = bytesOf(user.ToRecord());
    ASSERT_EQ(record.size(), 602);
    EXPECT_EQ(uint8_t(record[0x004]), atAdministrator);
    EXPECT_EQ(int32At(record, 0x20E), 500);
    EXPECT_EQ(uint8_t(record[0x238]), 1);
    EXPECT_EQ(int32At(record, 0x256), -60);
    EXPECT_EQ(uint8_t(record[0x223]), 6);
}

TEST(Records, TextFieldsAreCutAndZeroPadded)
{
    TRoomRecord room{};
    // The 0xAB fill shows that Set zeroes the unused tail: after the 5 bytes of "short", the
    // remaining 235 bytes of the 240-byte Description must be 0.
    std::memset(&room, 0xAB, sizeof room);
    room.Name.Set(QString(70, 'r'));
    room.Description.Set("short");
    EXPECT_EQ(room.Name.Length, 64);
    EXPECT_EQ(room.Name.Get(), QString(64, 'r'));
    EXPECT_EQ(room.Description.Get(), "short");
    EXPECT_EQ(QByteArray(room.Description.Chars + 5, 235), QByteArray(235, '\0'));

    TText<8> t{};
    t.Length = 200; // a lying length byte from the network
    std::memset(t.Chars, 'z', 8);
    // A length byte above capacity is clamped to the 8 stored characters when read.
    EXPECT_EQ(t.Get(), QString(8, 'z'));

    TText<20> euro{};
    euro.Set(QString::fromUtf8("€ok☃"));
    EXPECT_EQ(uint8_t(euro.Chars[0]), 0x80);
    // The euro sign goes out as one code-page byte and comes back; the snowman has no code and
    // returns as '?'.
    EXPECT_EQ(euro.Get(), QString::fromUtf8("€ok?"));
}

TEST(Records, CaptionRecordRoundTripAndBounds)
{
    // A caption record is 46 fixed bytes plus its text, so "hello" gives 51, with the 4-byte text
    // length at 0x29 and the text from 0x2D.
    const QByteArray empty = MakeCaptionRecord(5, 6, "bob", 0, 0.0f, "");
    EXPECT_EQ(empty.size(), 46);
    const QByteArray one = MakeCaptionRecord(5, 6, "bob", 3, 12.5f, "hello");
    EXPECT_EQ(one.size(), 51);
    EXPECT_EQ(int32At(one, 0x04), 5);
    EXPECT_EQ(int32At(one, 0x29), 5);
    EXPECT_EQ(one.mid(0x2D, 5), "hello");

    // Three records back to back must read cleanly until atEnd, including the empty one in the
    // middle.
    const QByteArray list = one + empty + one;
    PayloadReader reader(reinterpret_cast<const uint8_t *>(list.constData()), list.size());
    int count = 0;
    while (!reader.atEnd()) {
        CaptionData c;
        ASSERT_TRUE(ReadCaptionRecord(reader, c));
        TQorCaption caption(c, 45000.0);
        EXPECT_EQ(caption.Author, "bob");
        EXPECT_EQ(caption.Text, count == 1 ? "" : "hello");
        EXPECT_FLOAT_EQ(caption.TypingSpeedValue(), count == 1 ? 0.0f : 12.5f);
        ++count;
    }
    EXPECT_EQ(count, 3);

    // Lengths that run past the payload, or are negative, fail cleanly.
    for (int32_t bad : {6, 1000000, -1, INT32_MIN}) {
        QByteArray cut = one;
        std::memcpy(cut.data() + 0x29, &bad, 4);
        PayloadReader r(reinterpret_cast<const uint8_t *>(cut.constData()), cut.size());
        CaptionData c;
        EXPECT_FALSE(ReadCaptionRecord(r, c)) << bad;
        EXPECT_FALSE(r.ok());
    }
}

TEST(Records, WinnerAndChatRecords)
{
    TWinnerRecord w{};
    w.WinnerName.Set("carol");
    w.GameOver = 1;
    w.GameWinnerName.Set("dave");
    // A winner record is 65 fixed bytes plus the caption; one byte short and ReadWinnerRecord
    // fails.
    const QByteArray winner = MakeWinnerRecord(w, "best caption");
    ASSERT_EQ(winner.size(), 65 + 12);
    PayloadReader wr(reinterpret_cast<const uint8_t *>(winner.constData()), winner.size());
    WinnerData wd;
    ASSERT_TRUE(ReadWinnerRecord(wr, wd));
    EXPECT_EQ(wd.Fixed.WinnerName.Get(), "carol");
    EXPECT_EQ(wd.Fixed.GameWinnerName.Get(), "dave");
    EXPECT_EQ(wd.Caption, "best caption");
    PayloadReader shortWr(reinterpret_cast<const uint8_t *>(winner.constData()), winner.size() - 1);
    EXPECT_FALSE(ReadWinnerRecord(shortWr, wd));

    // A chat record is 47 fixed bytes plus the text, with the text length at 42; 30 'f' come back
    // as 20 because the sender field holds 20.
    const QByteArray chat = MakeChatRecord(QString(30, 'f'), "", "hi there");
    ASSERT_EQ(chat.size(), 47 + 8);
    EXPECT_EQ(int32At(chat, 42), 8);
    PayloadReader cr(reinterpret_cast<const uint8_t *>(chat.constData()), chat.size());
    ChatData cd;
    ASSERT_TRUE(ReadChatRecord(cr, cd));
    EXPECT_EQ(cd.From, QString(20, 'f'));
    EXPECT_EQ(cd.To, "");
    EXPECT_EQ(cd.Text, "hi there");

    // A text too long for the 16-bit payload length is cut so the frame stays valid.
    const QByteArray huge = MakeChatRecord("a", "b", QString(70000, 'q'));
    // 70000 characters are cut so the whole record is 65535 bytes, the most a 16-bit PayloadLength
    // can describe.
    EXPECT_EQ(huge.size(), 65535);
}

TEST(Records, RankLookup)
{
    // The default table has 6 ranks. Below 20 tokens is Newbie, 20 is Mortal, 50 is High Mortal,
    // 1499 is High Avatar, and 1500 or more is Hero!. Negative tokens match no rank and give index
    // -1 with empty texts.
    const TRankTable table = DefaultRankTable();
    ASSERT_EQ(table.size(), 6u);
    TQORUserInfo user(&table);
    struct Case {
        int tokens;
        const char *abbr;
        const char *name;
        int index;
    } cases[] = {{0, "N", "Newbie", 0},       {19, "N", "Newbie", 0},  {20, "M", "Mortal", 1},
                 {50, "HM", "High Mortal", 2}, {1499, "HA", "High Avatar", 4}, {1500, "HERO", "Hero!", 5},
                 {999999, "HERO", "Hero!", 5}, {-5, "", "", -1}};
    for (const Case &c : cases) {
        const RankResult r = user.FindRank(c.tokens);
        EXPECT_EQ(r.Abbreviation, c.abbr) << c.tokens;
        EXPECT_EQ(r.Name, c.name) << c.tokens;
        EXPECT_EQ(r.Index, c.index) << c.tokens;
    }

    // Guests get Freeloader at any token count, with index -1.
    user.AccountType = atGuest;
    for (int tokens : {0, 20, 5000}) {
        const RankResult r = user.FindRank(tokens);
        EXPECT_EQ(r.Abbreviation, "Freeloader");
        EXPECT_EQ(r.Name, "Freeloader");
        EXPECT_EQ(r.Index, -1);
    }

    TQORUserInfo noTable;
    EXPECT_EQ(noTable.FindRank(5000).Index, -1);
    EXPECT_EQ(noTable.FindRank(5000).Name, "");
}

TEST(Records, UpdateRankReportsOnlyARise)
{
    const TRankTable table = DefaultRankTable();
    TQORUserInfo user(&table);
    // UpdateRank returns true only when the index rises: 19 stays Newbie, 20 rises to Mortal and
    // 1000 rises again. Falling to 10 returns false yet still sets the index back to 0.
    EXPECT_EQ(user.RankIndex, 0);
    user.Info.Tokens = 19;
    EXPECT_FALSE(user.UpdateRank()); // no change
    user.Info.Tokens = 20;
    EXPECT_TRUE(user.UpdateRank());
    EXPECT_EQ(user.RankName, "Mortal");
    user.Info.Tokens = 1000;
    EXPECT_TRUE(user.UpdateRank());
    user.Info.Tokens = 10;
    EXPECT_FALSE(user.UpdateRank()); // a fall
    EXPECT_EQ(user.RankIndex, 0);
}

TEST(Records, ClearRestoresDefaults)
{
    TQORUserInfo user;
    user.Info.Id = 7;
    user.Info.Name = "x";
    user.AccountType = atGuest;
    user.Online = true;
    // Clear resets to a no-user state: Id -1, name "none", a registered account, offline, a
    // Registered date above 40000 days and the local time-zone bias.
    user.Clear();
    EXPECT_EQ(user.Info.Id, -1);
    EXPECT_EQ(user.GetName(), "none");
    EXPECT_EQ(user.AccountType, atRegistered);
    EXPECT_FALSE(user.Online);
    EXPECT_GT(user.Info.Registered, 40000.0);
    EXPECT_EQ(user.Info.TimeZoneBias, localTimeZoneBias());
}

TEST(Records, LoadBriefAcceptsOnlyALogonReply)
{
    TLogonReplyRecord fixed{};
    fixed.User = sampleBrief();
    const QByteArray payload = MakeLogonReplyPayload(fixed, "");

    // These fields are set beforehand so the checks below show which ones LoadBrief overwrites and
    // which it keeps.
    TQORUserInfo user;
    user.Info.Points = 12;
    user.Info.About = "kept";
    user.Info.SpareText2 = "gone";
    user.RankIndex = 4;

    // The same payload under any other server code is refused, and Id stays -1.
    for (ServerCode other : {ServerCode::OwnUserInfo, ServerCode::WhoisReply, ServerCode::ServerText}) {
        EXPECT_FALSE(user.LoadBrief(*serverCommand(other, payload)));
        EXPECT_EQ(user.GetId(), -1);
    }
    // A LogonReply whose payload is cut to 281 bytes is refused as well.
    EXPECT_FALSE(user.LoadBrief(*serverCommand(ServerCode::LogonReply, payload.left(281))));
    EXPECT_EQ(user.GetId(), -1);

    ASSERT_TRUE(user.LoadBrief(*serverCommand(ServerCode::LogonReply, payload)));
    EXPECT_EQ(user.GetId(), 42);
    EXPECT_EQ(user.GetName(), "alice");
    EXPECT_EQ(user.Info.FullName, "Alice Liddell");
    EXPECT_EQ(user.Info.Photo, "http://example.org/p.jpg");
    EXPECT_EQ(user.Info.Tokens, 77);
    EXPECT_EQ(user.RankAbbreviation, "HM");
    EXPECT_EQ(user.RankName, "High Mortal");
    EXPECT_EQ(user.Info.CaptionsSent, 11);
    EXPECT_DOUBLE_EQ(user.Info.LastLogged, 45000.25);
    // Points, About and RankIndex keep their earlier values, while SpareText2 is cleared.
    EXPECT_EQ(user.Info.Points, 12);
    EXPECT_EQ(user.Info.About, "kept");
    EXPECT_EQ(user.RankIndex, 4);
    EXPECT_EQ(user.Info.SpareText2, "");
}

TEST(Records, LogonReplyReader)
{
    TLogonReplyRecord fixed{};
    fixed.User = sampleBrief();
    fixed.ServerTimeBias = -120;
    fixed.Kept1 = 1;
    fixed.KeptText.Set("kept");

    const QByteArray noStaff = MakeLogonReplyPayload(fixed, "");
    // Without staff text the payload is 428 bytes; reading succeeds from 427 bytes and fails at
    // 426.
    EXPECT_EQ(noStaff.size(), 428);
    const QByteArray staff = MakeLogonReplyPayload(fixed, "Welcome back");

    LogonReplyData data;
    auto read = [&](const QByteArray &p) {
        return ReadLogonReply(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), data);
    };
    ASSERT_TRUE(read(staff));
    EXPECT_EQ(data.Fixed.ServerTimeBias, -120);
    EXPECT_EQ(data.Fixed.User.Name.Get(), "alice");
    EXPECT_EQ(data.KeptText, "kept");
    EXPECT_EQ(data.StaffMessage, "Welcome back");
    ASSERT_TRUE(read(noStaff));
    EXPECT_EQ(data.StaffMessage, "");
    EXPECT_TRUE(read(noStaff.left(427)));

    EXPECT_FALSE(read(noStaff.left(426)));
    // A staff text that runs one byte past the payload fails, and so does a null buffer of length
    // 0.
    EXPECT_FALSE(read(staff.left(staff.size() - 1))); // staff text runs past the payload
    EXPECT_FALSE(ReadLogonReply(nullptr, 0, data));
}

TEST(Records, TextTablesVerbatim)
{
    // The texts are compared word for word, so any edit to the tables must be mirrored here; state
    // 0, state 200 and account type 9 give empty strings.
    EXPECT_STREQ(ChatHelpLines[0], "QOR - Snapquill, version 1.2");
    EXPECT_STREQ(ChatHelpLines[11], "Replaces \"/me\" with your user name and tells the room your message.");
    EXPECT_STREQ(ChatHelpLines[35], "Exit from QOR.");
    EXPECT_STREQ(AdminCommandLines[8], "/bootall");
    EXPECT_STREQ(GameStateName(3), "voting");
    EXPECT_STREQ(GameStateName(0), "");
    EXPECT_STREQ(GameStateName(200), "");
    EXPECT_STREQ(RoomAccessName(1), "Members Only");
    EXPECT_STREQ(RoomLanguageName(0), "Dirty");
    EXPECT_STREQ(AccountTypeName(2), "GUEST ACCESS");
    EXPECT_STREQ(AccountTypeName(9), "");
}
