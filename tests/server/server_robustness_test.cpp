// What a careless or hostile client can do: resend, send garbage, malformed
// payloads, floods, too many connections (up to the server's descriptor
// limit), stop reading. The server answers with errors or closes that one
// connection, and keeps serving the others.
#include "server_fixture.h"
#include "server_process.h"

#include "core/ClientConnection.h"
#include "protocol/LogonPayload.h"

#include <QRandomGenerator>
#include <arpa/inet.h>
#include <cerrno>
#include <filesystem>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qor;
using namespace qor::testkit;

namespace
{

QByteArray header(uint8_t code, uint16_t payloadLength, double stamp = 45000.5)
{
    TQorCommandHeader h{};
    h.Code = code;
    h.Stamp = stamp;
    h.PayloadLength = payloadLength;
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h);
}

// The server still serves newcomers.
void expectServerAlive(ServerFixture &fx, const QString &name)
{
    ServerTestClient &c = fx.user(name);
    c.send(ClientCode::RequestRoomsList);
    EXPECT_TRUE(c.waitFor(ServerCode::RoomsList)) << qPrintable(name);
}

// A blocking socket connected to the port on loopback (with a receive window
// of the given size), or -1 after a failure.
int rawConnection(quint16 port, int receiveWindow = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    if (receiveWindow > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveWindow, sizeof receiveWindow);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ADD_FAILURE() << "not connected: " << std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// A guest on a raw socket with a tiny receive window, in the open room; the
// test reads it (or not) itself.
int smallWindowMember(ServerFixture &fx, const QString &name)
{
    const int fd = rawConnection(fx.server->port(), 1024);
    if (fd < 0)
        return fd;
    const TLogonRecord logon = MakeLogonRecord(2, name, {});
    QByteArray wire = header(uint8_t(ClientCode::Logon), sizeof logon, 45000.1) +
                      QByteArray(reinterpret_cast<const char *>(&logon), sizeof logon);
    TQorCommandHeader join{};
    join.Code = uint8_t(ClientCode::JoinRoom);
    join.Stamp = 45000.2;
    join.ParamA = kOpenRoom;
    wire += QByteArray(reinterpret_cast<const char *>(&join), sizeof join);
    EXPECT_EQ(::write(fd, wire.constData(), size_t(wire.size())), wire.size());
    EXPECT_TRUE(spinUntil([&] {
        Session *s = fx.server->context().findOnline(name);
        return s && s->roomId == kOpenRoom;
    })) << qPrintable(name)
        << " is not in the room";
    return fd;
}

// The member got the talker's room lines "0 ..." to "last ..." each once, in
// order: it waits for the last one, which comes after all the others.
void expectEveryLine(ServerTestClient &member, const QString &talker, int last)
{
    const QString name = member.name();
    EXPECT_TRUE(member.waitChat(
        [&](const ChatLine &l) {
            return l.from == talker && l.text.startsWith(QString::number(last) + u' ');
        },
        10000))
        << qPrintable(name);
    QList<int> numbers;
    for (const ServerCommand &command : member.received) {
        if (command.code() != ServerCode::ChatMessage)
            continue;
        const ChatLine line = chatLine(command);
        if (line.kind == mkRoom && line.from == talker)
            numbers.append(line.text.section(QLatin1Char(' '), 0, 0).toInt());
    }
    for (int i = 0; i < numbers.size(); ++i)
        if (numbers[i] != i) {
            ADD_FAILURE() << qPrintable(name) << " got line " << numbers[i] << " where line " << i
                          << " belongs";
            return;
        }
    EXPECT_EQ(numbers.size(), last + 1) << qPrintable(name);
}

// The descriptors a process holds, as the system lists them.
int openDescriptors(qint64 pid)
{
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(QStringLiteral("/proc/%1/fd").arg(pid).toStdString(), error),
         end;
         !error && it != end; it.increment(error))
        ++count;
    return count;
}

} // namespace

TEST(ServerRobustness, ResentDuplicateIsConfirmedAgainButActedOnOnce)
{
    ServerFixture fx;
    ServerTestClient &a = fx.user(QStringLiteral("ann"));
    ServerTestClient &b = fx.user(QStringLiteral("ben"));
    a.drain();
    const double stamp = 45123.25;
    const QByteArray line =
        chatPayload(QStringLiteral("ann"), QStringLiteral("ben"), QStringLiteral("only once"));
    OutFields f;
    f.arg8 = mkPrivate;
    a.sendWithStamp(stamp, ClientCode::SendChat, f, line);
    ASSERT_TRUE(b.waitChat([](const ChatLine &l) { return l.text == QStringLiteral("only once"); }));
    a.sendWithStamp(stamp, ClientCode::SendChat, f, line); // the client got no confirmation in time
    auto isOurs = [stamp](const ServerCommand &c) { return c.header.ConfirmedStamp == stamp; };
    EXPECT_TRUE(a.waitFor(ServerCode::Confirmation, isOurs));
    EXPECT_TRUE(a.waitFor(ServerCode::Confirmation, isOurs));
    EXPECT_TRUE(b.noneWithin(ServerCode::ChatMessage, 150, [](const ServerCommand &c) {
        return chatLine(c).text == QStringLiteral("only once");
    }));
    EXPECT_EQ(a.count(ServerCode::ChatMessage,
                      [](const ServerCommand &c) { return chatLine(c).from == QStringLiteral("self"); }),
              1)
        << "one echo only";
}

TEST(ServerRobustness, GarbageBytesEndThatConnectionOnly)
{
    ServerFixture fx;
    ServerTestClient &bystander = fx.user(QStringLiteral("calm"));

    ServerTestClient &unknown = fx.connect();
    for (int i = 0; i < 5; ++i)
        unknown.sendRaw(header(200, 0, 45000.0 + i));
    EXPECT_EQ(unknown.waitError(), QStringLiteral("Unknown command 200"));
    EXPECT_TRUE(unknown.waitDisconnected()) << "too many malformed commands";

    ServerTestClient &huge = fx.connect();
    huge.sendRaw(header(uint8_t(ClientCode::SendChat), 60000));
    EXPECT_EQ(huge.waitError(), QStringLiteral("Command too large"));
    EXPECT_TRUE(huge.waitDisconnected());

    QRandomGenerator random(1234);
    for (int round = 0; round < 5; ++round) {
        ServerTestClient &noise = fx.connect();
        QByteArray bytes(4000, '\0');
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        noise.sendRaw(bytes);
        noise.waitDisconnected(300);
        noise.close();
    }
    EXPECT_TRUE(bystander.isConnected());
    expectServerAlive(fx, QStringLiteral("after"));
}

TEST(ServerRobustness, MalformedPayloadsGetAnErrorNotACrash)
{
    ServerFixture fx;
    ServerTestClient &c = fx.connect();
    c.send(ClientCode::Logon, {}, QByteArray(10, 'x'));
    EXPECT_EQ(c.waitError(), QStringLiteral("Malformed logon"));
    ASSERT_TRUE(c.logon(QStringLiteral("tester")));
    ASSERT_TRUE(c.join(kOpenRoom));

    QByteArray chat = chatPayload(QStringLiteral("tester"), {}, QStringLiteral("short"));
    const int32_t tooLong = 1000;
    std::memcpy(chat.data() + 42, &tooLong, 4);
    OutFields f;
    f.arg8 = mkRoom;
    f.paramA = kOpenRoom;
    c.send(ClientCode::SendChat, f, chat);
    EXPECT_EQ(c.waitError(), QStringLiteral("Malformed chat line"));
    c.send(ClientCode::Whois, {}, QByteArray(3, 'a'));
    EXPECT_EQ(c.waitError(), QStringLiteral("Malformed whois"));
    QByteArray caption = captionPayload(1, c.userId(), QStringLiteral("tester"), QStringLiteral("x"));
    const int32_t negative = -5;
    std::memcpy(caption.data() + 41, &negative, 4);
    OutFields g;
    g.paramA = kOpenRoom;
    c.send(ClientCode::SendCaption, g, caption);
    EXPECT_EQ(c.waitError(), QStringLiteral("Malformed caption"));
    c.send(ClientCode::SubmitUserInfo, {}, QByteArray(100, '\0'));
    EXPECT_EQ(c.waitError(), QStringLiteral("Guests cannot change a profile"));
    f.arg8 = mkError;
    c.send(ClientCode::SendChat, f, chatPayload(QStringLiteral("tester"), {}, QStringLiteral("fake error")));
    EXPECT_EQ(c.waitError(), QStringLiteral("This kind of message cannot be sent"));
    // Four malformed commands so far; the connection is still served.
    c.send(ClientCode::RequestRoomsList);
    EXPECT_TRUE(c.waitFor(ServerCode::RoomsList));
}

TEST(ServerRobustness, CommandFloodIsThrottled)
{
    ServerFixture fx([](ServerOptions &o) {
        o.limits.commandsPerSecond = 5;
        o.limits.commandBurst = 5;
    });
    ServerTestClient &c = fx.user(QStringLiteral("flood"));
    for (int i = 0; i < 30; ++i)
        c.send(ClientCode::RequestRoomsList);
    EXPECT_EQ(c.waitError(), QStringLiteral("Too many commands; slow down"));
    spinUntil([&] { return c.count(ServerCode::Confirmation) >= 31; });
    EXPECT_GE(c.count(ServerCode::Confirmation), 31) << "every command is still confirmed";
    EXPECT_LT(c.count(ServerCode::RoomsList), 10);
}

TEST(ServerRobustness, ConnectionsPerAddressAreLimited)
{
    ServerFixture fx([](ServerOptions &o) { o.limits.maxConnectionsPerAddress = 3; });
    for (int i = 0; i < 3; ++i)
        fx.connect();
    ServerTestClient fourth; // accepted by the system, closed by the server at once
    fourth.connectTo(fx.server->port());
    EXPECT_TRUE(fourth.waitDisconnected());
    EXPECT_EQ(fx.server->connectionCount(), 3);
    fx.clients.front()->close();
    EXPECT_TRUE(spinUntil([&] { return fx.server->connectionCount() == 2; }));
    ServerTestClient &again = fx.connect();
    EXPECT_TRUE(again.logon(QStringLiteral("fits")));
}

TEST(ServerRobustness, AClientThatStopsReadingIsDroppedAndOthersGetEverything)
{
    ServerFixture fx([](ServerOptions &o) {
        o.limits.maxWriteQueueBytes = 64 * 1024;
        o.limits.commandsPerSecond = 10000;
        o.limits.commandBurst = 10000;
    });
    // A raw socket with a tiny receive window that never reads.
    const int fd = smallWindowMember(fx, QStringLiteral("stuck"));
    ASSERT_FALSE(HasFailure());

    ServerTestClient &talker = fx.user(QStringLiteral("talker"));
    ServerTestClient &listener = fx.user(QStringLiteral("listener"));
    ASSERT_TRUE(talker.join(kOpenRoom));
    ASSERT_TRUE(listener.join(kOpenRoom));
    const QString filler(900, QLatin1Char('z'));
    int sent = 0;
    spinUntil(
        [&] {
            for (int i = 0; i < 20; ++i, ++sent)
                talker.chat(mkRoom, kOpenRoom, filler);
            return !fx.server->context().findOnline(QStringLiteral("stuck")) || sent > 20000;
        },
        20000);
    EXPECT_FALSE(fx.server->context().findOnline(QStringLiteral("stuck")))
        << "dropped after " << sent << " lines";
    EXPECT_TRUE(spinUntil(
        [&] {
            return listener.count(ServerCode::ChatMessage,
                                  [](const ServerCommand &c) { return chatLine(c).kind == mkRoom; }) == sent;
        },
        10000))
        << "the listener gets every line";
    ::close(fd);
}

// The stuck member sits between others in the room: it is dropped in the
// middle of a room's fan-out, and the members after it still get that line,
// once.
TEST(ServerRobustness, AMemberDroppedMidFanOutCostsTheOthersNoLine)
{
    ServerFixture fx([](ServerOptions &o) {
        o.limits.maxWriteQueueBytes = 64 * 1024;
        o.limits.commandsPerSecond = 10000;
        o.limits.commandBurst = 10000;
    });
    QList<ServerTestClient *> members{&fx.user(QStringLiteral("first"))};
    ASSERT_TRUE(members.back()->join(kOpenRoom));
    const int fd = smallWindowMember(fx, QStringLiteral("stuck"));
    ASSERT_FALSE(HasFailure());
    for (const char *name : {"second", "third", "talker"}) {
        members.append(&fx.user(QString::fromLatin1(name)));
        ASSERT_TRUE(members.back()->join(kOpenRoom));
    }
    ServerTestClient &talker = *members.back();
    const QString filler(900, QLatin1Char('z'));
    int sent = 0;
    spinUntil(
        [&] {
            for (int i = 0; i < 20; ++i, ++sent)
                talker.chat(mkRoom, kOpenRoom, QStringLiteral("%1 %2").arg(sent).arg(filler));
            return !fx.server->context().findOnline(QStringLiteral("stuck")) || sent > 20000;
        },
        20000);
    ASSERT_FALSE(fx.server->context().findOnline(QStringLiteral("stuck")));
    talker.chat(mkRoom, kOpenRoom, QStringLiteral("%1 last").arg(sent));
    for (ServerTestClient *member : members)
        expectEveryLine(*member, QStringLiteral("talker"), sent);
    ::close(fd);
}

// A member's connection is reset while the server still holds lines for it:
// the failed write drops that member, and the others get every line.
TEST(ServerRobustness, AMemberResetWhileLinesWaitForItCostsTheOthersNoLine)
{
    ServerFixture fx([](ServerOptions &o) {
        o.limits.maxWriteQueueBytes = 16 << 20;
        o.limits.commandsPerSecond = 10000;
        o.limits.commandBurst = 10000;
    });
    ServerTestClient &first = fx.user(QStringLiteral("first"));
    ASSERT_TRUE(first.join(kOpenRoom));
    const int fd = smallWindowMember(fx, QStringLiteral("reset"));
    ASSERT_FALSE(HasFailure());
    ServerTestClient &talker = fx.user(QStringLiteral("talker"));
    ASSERT_TRUE(talker.join(kOpenRoom));
    const QString filler(900, QLatin1Char('z'));
    int sent = 0;
    auto say = [&] { talker.chat(mkRoom, kOpenRoom, QStringLiteral("%1 %2").arg(sent++).arg(filler)); };
    ASSERT_TRUE(spinUntil(
        [&] {
            for (int i = 0; i < 20; ++i)
                say();
            const Session *s = fx.server->context().findOnline(QStringLiteral("reset"));
            return s && s->connection && s->connection->bytesQueued() > 0;
        },
        10000))
        << "the server holds lines for the member";
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    for (int i = 0; i < 20; ++i)
        say();
    EXPECT_TRUE(spinUntil([&] { return !fx.server->context().findOnline(QStringLiteral("reset")); }));
    talker.chat(mkRoom, kOpenRoom, QStringLiteral("%1 last").arg(sent));
    for (ServerTestClient *member : {&first, &talker})
        expectEveryLine(*member, QStringLiteral("talker"), sent);
}

TEST(ServerRobustness, AConnectionThatNeverLogsOnIsClosed)
{
    ServerFixture fx([](ServerOptions &o) { o.limits.logonTimeoutMs = 100; });
    ServerTestClient &idle = fx.connect();
    ServerTestClient &player = fx.connect();
    ASSERT_TRUE(player.logon(QStringLiteral("quick")));
    EXPECT_TRUE(idle.waitDisconnected());
    spinUntil([] { return false; }, 300); // well past the time limit
    EXPECT_TRUE(player.isConnected()) << "a logged-on user stays";
}

// A member that reads slowly gets the lines late but whole and in order:
// part of a line taken by the system, the rest queued, the next lines after it.
TEST(ServerRobustness, ASlowReaderGetsEveryLineWholeAndInOrder)
{
    ServerFixture fx([](ServerOptions &o) {
        o.limits.maxWriteQueueBytes = 16 << 20;
        o.limits.commandsPerSecond = 10000;
        o.limits.commandBurst = 10000;
    });
    const int fd = smallWindowMember(fx, QStringLiteral("slow"));
    ASSERT_FALSE(HasFailure());

    ServerTestClient &talker = fx.user(QStringLiteral("talker"));
    ASSERT_TRUE(talker.join(kOpenRoom));
    constexpr int kLines = 2000; // some 1.9 MB: far more than the system holds for the reader
    const QString filler(900, QLatin1Char('z'));
    for (int i = 0; i < kLines; ++i)
        talker.chat(mkRoom, kOpenRoom, QStringLiteral("%1 %2").arg(i).arg(filler));

    // The talker's own copy of the last line: the server has sent them all.
    ASSERT_TRUE(spinUntil([&] {
        return talker.count(ServerCode::ChatMessage,
                            [](const ServerCommand &c) { return chatLine(c).kind == mkRoom; }) == kLines;
    }));
    QByteArray in;
    QList<int> numbers;
    spinUntil(
        [&] {
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                in.append(buf, n);
            while (in.size() >= qsizetype(kHeaderSize)) {
                ServerCommand c;
                std::memcpy(&c.header, in.constData(), kHeaderSize);
                if (in.size() < qsizetype(kHeaderSize) + c.header.PayloadLength)
                    break;
                c.payload = in.mid(kHeaderSize, c.header.PayloadLength);
                in.remove(0, qsizetype(kHeaderSize) + c.header.PayloadLength);
                const ChatLine line = chatLine(c);
                if (c.code() == ServerCode::ChatMessage && line.kind == mkRoom &&
                    line.from == QStringLiteral("talker"))
                    numbers.append(line.text.section(QLatin1Char(' '), 0, 0).toInt());
            }
            return numbers.size() >= kLines;
        },
        20000);
    ::close(fd);
    ASSERT_EQ(numbers.size(), kLines);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(numbers[i], i) << "line " << i;
}

// A burst of connections that uses up the server's descriptors only delays
// newcomers: once the burst is gone, the game port serves again, and every
// closed connection gave its descriptor back.
TEST(ServerRobustness, RunningOutOfDescriptorsOnlyDelaysNewcomers)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime in the server checks memory through a pipe of
    // its own: with no descriptor left it reports valid objects as invalid.
    GTEST_SKIP() << "a sanitized server cannot run out of descriptors cleanly";
#endif
    RunningServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.banner);
    const qint64 pid = server.process.processId();
    const int atRest = openDescriptors(pid);
    ASSERT_GT(atRest, 0);
    // Room for a few connections beyond what the server holds at rest.
    const rlimit tight{rlim_t(atRest + 4), rlim_t(atRest + 4)};
    ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, &tight, nullptr), 0) << std::strerror(errno);

    // At once, as a crowd coming back would; those the limit leaves no room
    // for wait in the queue.
    std::vector<int> burst;
    for (int i = 0; i < 8; ++i) {
        burst.push_back(rawConnection(quint16(server.gamePort)));
        ASSERT_GE(burst.back(), 0);
    }
    const QString exhausted = QStringLiteral("cannot accept game connections");
    EXPECT_TRUE(server.waitForOutput(exhausted)) << qPrintable(server.banner);
    for (const int fd : burst)
        ::close(fd);
    EXPECT_TRUE(server.waitForOutput(QStringLiteral("accepting game connections again")))
        << qPrintable(server.banner);
    EXPECT_TRUE(spinUntil([&] { return openDescriptors(pid) == atRest; }, 20000))
        << openDescriptors(pid) << " descriptors open, " << atRest << " at rest";

    ServerTestClient newcomer;
    ASSERT_TRUE(newcomer.connectTo(quint16(server.gamePort)));
    newcomer.send(ClientCode::RequestRoomsList);
    EXPECT_EQ(newcomer.waitError(20000), QStringLiteral("Log on first"));
    EXPECT_EQ(server.banner.count(exhausted), 1) << "one report for the whole episode";
}
