// The command frame: header layout, building the wire bytes, parsing a stream.
#include "protocol/LogonPayload.h"
#include "protocol/QorCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qor;

namespace {

// Checks the 40-byte command frame in both directions. The frame() helper builds wire bytes
// through SetHeader, SetPayload and BuildWire, and ReadFrom reads them back over a ReadStream
// whose position shows how much was consumed. CaptureSink collects what WriteTo sends and counts
// the calls, so a test can see that header and payload leave in a single write. Other tests cover
// Assign and Clear, the stamps of commands built one after another, the split between client and
// server code numbers, the cuts in the logon record, Windows-1252 text and PayloadReader's lasting
// failure.
class CaptureSink : public ByteSink {
public:
    // Appends every chunk and always reports success, so WriteTo never sees a failed write here;
    // writes counts calls, not bytes.
    bool writeAll(const char *data, size_t size) override
    {
        ++writes;
        bytes.append(data, qsizetype(size));
        return true;
    }
    QByteArray bytes;
    int writes = 0;
};

// PayloadLength is set from the byte array before SetHeader because SetPayload gets only a
// pointer, so the header carries the count. A 10-byte payload gives a 50-byte frame.
QByteArray frame(uint8_t code, const QByteArray &payload, int32_t paramA = 0)
{
    TQorCommandHeader h{};
    h.Code = code;
    h.ParamA = paramA;
    h.PayloadLength = uint16_t(payload.size());
    TQorCommand c;
    c.SetHeader(h, false);
    c.SetPayload(payload.constData());
    return c.BuildWire();
}

} // namespace

TEST(CommandFrame, BuildsTheExactLittleEndianHeader)
{
    TQorCommandHeader h{};
    h.Code = 7;
    h.ParamA = 12;
    TQorCommand c;
    c.SetHeader(h, false);
    const QByteArray wire = c.BuildWire();
    // With no payload the frame is the bare 40-byte header: Code in byte 0, PayloadLength in bytes
    // 18-19 and ParamA in bytes 20-23, little-endian, so 12 shows as 0c 00 00 00.
    ASSERT_EQ(wire.size(), 40);
    EXPECT_EQ(uint8_t(wire[0]), 7);
    EXPECT_EQ(wire.mid(18, 2), QByteArray(2, '\0'));
    EXPECT_EQ(wire.mid(20, 4), QByteArray("\x0c\x00\x00\x00", 4));

    // Second pass: ParamA -1 must appear as four 0xff bytes, ParamC 0x01020304 reversed at 28-31
    // and Arg8 in byte 1, proving the byte order of each field.
    h.ParamA = -1;
    h.ParamC = 0x01020304;
    h.PayloadLength = 3;
    h.Arg8 = 9;
    h.ConfirmedStamp = 1.5;
    c.SetHeader(h, false);
    c.SetPayload("xyz");
    CaptureSink sink;
    ASSERT_TRUE(c.WriteTo(sink));
    EXPECT_EQ(sink.writes, 1);
    ASSERT_EQ(sink.bytes.size(), 43);
    EXPECT_EQ(uint8_t(sink.bytes[1]), 9);
    EXPECT_EQ(sink.bytes.mid(18, 2), QByteArray("\x03\x00", 2));
    EXPECT_EQ(sink.bytes.mid(20, 4), QByteArray("\xff\xff\xff\xff", 4));
    EXPECT_EQ(sink.bytes.mid(28, 4), QByteArray("\x04\x03\x02\x01", 4));
    double confirmed;
    // ConfirmedStamp is a raw 8-byte double at offset 10; memcpy reads it without an unaligned
    // access.
    std::memcpy(&confirmed, sink.bytes.constData() + 10, 8);
    EXPECT_EQ(confirmed, 1.5);
    EXPECT_EQ(sink.bytes.mid(40), QByteArray("xyz"));
}

TEST(CommandFrame, ReadFromFollowsThePositionRules)
{
    QByteArray data = frame(5, "0123456789");
    // 39 bytes: not complete, nothing consumed.
    {
        ReadStream s{data.constData(), 39, 0};
        TQorCommand c;
        EXPECT_FALSE(c.ReadFrom(s));
        EXPECT_EQ(s.position, 0);
    }
    // Whole header, 9 of 10 payload bytes: false, position 40 further on.
    {
        // Position moves past the header as soon as the header is whole, even though the call
        // fails on the short payload; a caller that retries with more data cannot count on
        // position still pointing at the frame start.
        ReadStream s{data.constData(), 49, 0};
        TQorCommand c;
        EXPECT_FALSE(c.ReadFrom(s));
        EXPECT_EQ(s.position, 40);
    }
    // Complete.
    {
        ReadStream s{data.constData(), data.size(), 0};
        TQorCommand c;
        ASSERT_TRUE(c.ReadFrom(s));
        EXPECT_EQ(s.position, 50);
        EXPECT_EQ(c.Code(), 5);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(c.Payload()), int(c.PayloadSize())), "0123456789");
    }
}

TEST(CommandFrame, HeadersWithoutPayloadParseBackToBack)
{
    // Each ReadFrom takes exactly 40 bytes from a payload-free frame, and an empty payload reads
    // back as a null pointer rather than an empty buffer.
    const QByteArray data = frame(1, {}) + frame(4, {});
    ReadStream s{data.constData(), data.size(), 0};
    TQorCommand a, b;
    ASSERT_TRUE(a.ReadFrom(s));
    EXPECT_EQ(s.position, 40);
    ASSERT_TRUE(b.ReadFrom(s));
    EXPECT_EQ(s.position, 80);
    EXPECT_EQ(a.Code(), 1);
    EXPECT_EQ(b.Code(), 4);
    EXPECT_EQ(b.Payload(), nullptr);
}

TEST(CommandFrame, AssignCopiesHeaderAndPayload)
{
    TQorCommand empty;
    TQorCommandHeader h{};
    h.Code = 3;
    empty.SetHeader(h, true);
    TQorCommand copy;
    // Assign from a command without a payload leaves Payload null and takes over the stamp; a
    // later Assign from a full command brings in its four bytes.
    copy.Assign(empty);
    EXPECT_EQ(copy.Payload(), nullptr);
    EXPECT_EQ(copy.Stamp(), empty.Stamp());

    TQorCommand full;
    h.PayloadLength = 4;
    full.SetHeader(h, false);
    full.SetPayload("abcd");
    copy.Assign(full);
    ASSERT_EQ(copy.PayloadSize(), 4);
    EXPECT_EQ(std::memcmp(copy.Payload(), "abcd", 4), 0);

    copy.Clear();
    EXPECT_EQ(copy.Code(), 0);
    EXPECT_EQ(copy.PayloadLength(), 0);
    EXPECT_EQ(copy.Payload(), nullptr);
}

TEST(CommandFrame, StampsTakenOneAfterAnotherDiffer)
{
    std::vector<double> stamps;
    for (int i = 0; i < 20; ++i) {
        // Commands built right after one another must still carry strictly rising stamps.
        auto c = BuildCommand(MakeHeader(ClientCode::RequestRoomsList));
        stamps.push_back(c->Stamp());
    }
    for (size_t i = 1; i < stamps.size(); ++i)
        EXPECT_GT(stamps[i], stamps[i - 1]);
    EXPECT_GT(stamps.front(), 40000.0); // days since 1899: a real date
}

TEST(CommandCatalogue, ClientAndServerCodesAreSeparateSpaces)
{
    static_assert(!std::is_convertible_v<ClientCode, ServerCode>);
    static_assert(!std::is_convertible_v<ServerCode, ClientCode>);
    // The same number 6 names different commands in the two spaces, and isServerCode rejects each
    // listed number, 0 and 127 included.
    EXPECT_STREQ(clientCodeName(6), "RequestRoomsList");
    EXPECT_STREQ(serverCodeName(6), "UserJoinedRoom");
    for (int ignored : {0, 9, 16, 27, 28, 100, 127})
        EXPECT_FALSE(isServerCode(uint8_t(ignored))) << ignored;
    EXPECT_TRUE(isClientCode(27));
    EXPECT_FALSE(isClientCode(1));
}

TEST(CommandCatalogue, LogonPayloadCutsNameAndPassword)
{
    // The name is cut to 20 bytes and the password to 16, each behind its own length byte: byte 0
    // holds the first argument, 1 the name length, 2-21 the name, 22 the password length and 23-38
    // the password.
    const TLogonRecord r = MakeLogonRecord(1, "abcdefghijklmnopqrstuvwxyz", "0123456789abcdefXYZ");
    const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes + 2), 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(bytes[22], 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes + 23), 16), "0123456789abcdef");

    // A short name leaves the rest of its field zeroed, and an empty password gets length 0.
    const TLogonRecord shortOne = MakeLogonRecord(2, "Bo", "");
    const auto *b2 = reinterpret_cast<const uint8_t *>(&shortOne);
    EXPECT_EQ(b2[1], 2);
    for (int i = 4; i < 22; ++i)
        EXPECT_EQ(b2[i], 0) << i;
    EXPECT_EQ(b2[22], 0);
}

TEST(WireText, Windows1252RoundTripAndReplacement)
{
    const QString text = QString::fromUtf8("Caf\u00e9 \u20ac5 \u201cok\u201d");
    const QByteArray wire = toWire1252(text);
    EXPECT_EQ(wire, QByteArray("Caf\xe9 \x80" "5 \x93ok\x94"));
    EXPECT_EQ(fromWire1252(wire), text);
    // Characters Windows-1252 lacks become one '?' each; the emoji is a surrogate pair in UTF-16
    // and still yields a single '?'.
    EXPECT_EQ(toWire1252(QString::fromUtf8("\u4e2d\U0001F600x")), QByteArray("??x"));

    TText<4> field;
    std::memset(&field, 0x55, sizeof field);
    field.Length = 200; // hostile length byte
    // Get never returns more than the field's 4 characters, whatever the length byte says; Set
    // cuts longer text and stores the cut length.
    EXPECT_EQ(field.Get().size(), 4);
    field.Set("toolong");
    EXPECT_EQ(field.Length, 4);
    EXPECT_EQ(field.Get(), "tool");
}

TEST(PayloadReader, StopsAtTheEndAndStaysFailed)
{
    const uint8_t data[] = {3, 'a', 'b', 'c', 9, 'x'};
    PayloadReader r(data, sizeof data);
    QString text;
    ASSERT_TRUE(r.readCountedText(text));
    EXPECT_EQ(text, "abc");
    // After this failure, ok() stays false and even a 1-byte read fails, although one byte is
    // still left.
    EXPECT_FALSE(r.readCountedText(text)); // claims 9, holds 1
    EXPECT_FALSE(r.ok());
    uint8_t b;
    EXPECT_FALSE(r.read(b));
}
