// Start-up: the command line, the rooms file, and the real program's first
// start in an empty folder (database, sample rooms, our pictures, the
// administrator from the environment); the rooms file reloaded on SIGHUP.
#include "server_fixture.h"
#include "server_process.h"
#include "support/file_size_limit.h"

#include "core/RoomsConfig.h"
#include "core/ServerOptions.h"
#include "protocol/LogonPayload.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace qor;
using namespace qor::testkit;

// Parsing only the program name must succeed and leave help empty; the loopback address, ports
// 7080 and 8080 and the file name qor-server.db are the defaults a bare start uses.
TEST(ServerStartup, DefaultsServeTheLocalMachine)
{
    ServerOptions o;
    QString error, help;
    ASSERT_TRUE(parseServerOptions({QStringLiteral("qor-server")}, o, error, help));
    EXPECT_EQ(o.address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(o.gamePort, 7080);
    EXPECT_EQ(o.httpPort, 8080);
    EXPECT_EQ(o.databasePath, QStringLiteral("qor-server.db"));
    // With no --public-host, advertisedHost falls back to the bound address; the next test shows
    // --public-host games.lan taking its place.
    EXPECT_EQ(o.advertisedHost(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(help.isEmpty());
}

TEST(ServerStartup, OptionsAndTheirErrors)
{
    ServerOptions o;
    QString error, help;
    // Both the "--name value" and the "--name=value" forms are accepted, as --http-port=9001
    // shows. --picture-seconds is given in seconds but stored in milliseconds, so 45 becomes 45000
    // in phases.pictureMs.
    ASSERT_TRUE(parseServerOptions(
        {QStringLiteral("qor-server"), QStringLiteral("--address"), QStringLiteral("0.0.0.0"),
         QStringLiteral("--port"), QStringLiteral("9000"), QStringLiteral("--http-port=9001"),
         QStringLiteral("--picture-seconds"), QStringLiteral("45"), QStringLiteral("--rounds"),
         QStringLiteral("3"), QStringLiteral("--public-host"), QStringLiteral("games.lan"),
         QStringLiteral("--no-auto-register")},
        o, error, help))
        << qPrintable(error);
    EXPECT_EQ(o.gamePort, 9000);
    EXPECT_EQ(o.httpPort, 9001);
    EXPECT_EQ(o.phases.pictureMs, 45000);
    EXPECT_EQ(o.roundsPerGame, 3);
    EXPECT_FALSE(o.autoRegister);
    EXPECT_EQ(o.advertisedHost(), QStringLiteral("games.lan"));

    // Each list is one case that must fail with a message: a port above 65535, an address that is
    // not an IP, zero rounds, a hash cost word that is not accepted ("minimum" is accepted in the
    // tests below), and an unknown option.
    const QStringList bad[] = {
        {QStringLiteral("qor-server"), QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("qor-server"), QStringLiteral("--address"), QStringLiteral("not-an-ip")},
        {QStringLiteral("qor-server"), QStringLiteral("--rounds"), QStringLiteral("0")},
        {QStringLiteral("qor-server"), QStringLiteral("--hash-cost"), QStringLiteral("cheap")},
        {QStringLiteral("qor-server"), QStringLiteral("--what")},
    };
    for (const QStringList &args : bad) {
        // Each case gets a fresh ServerOptions, and the error is cleared first, so a message left
        // by an earlier case cannot satisfy the non-empty check.
        ServerOptions x;
        error.clear();
        EXPECT_FALSE(parseServerOptions(args, x, error, help)) << qPrintable(args.join(QLatin1Char(' ')));
        EXPECT_FALSE(error.isEmpty());
    }
}

// QOR_DATABASE_URL supplies databasePath when --database is absent, and --database wins when it is
// present. The variable is set for the whole test process, so it is removed again before any other
// test can read it.
TEST(ServerStartup, TheDatabaseComesFromTheOptionOrElseTheEnvironment)
{
    const QString url = QStringLiteral("postgresql://qor@db.lan:5432/qor");
    qputenv("QOR_DATABASE_URL", url.toUtf8());
    QString error, help;
    ServerOptions fromEnvironment;
    ASSERT_TRUE(parseServerOptions(
        {QStringLiteral("qor-server"), QStringLiteral("--heartbeat-ms"), QStringLiteral("500")},
        fromEnvironment, error, help))
        << qPrintable(error);
    EXPECT_EQ(fromEnvironment.databasePath, url);
    EXPECT_EQ(fromEnvironment.heartbeatMs, 500);

    ServerOptions fromOption;
    ASSERT_TRUE(parseServerOptions(
        {QStringLiteral("qor-server"), QStringLiteral("--database"), QStringLiteral("local.db")}, fromOption,
        error, help));
    EXPECT_EQ(fromOption.databasePath, QStringLiteral("local.db"));
    // Without --heartbeat-ms the value is 2000. Here 500 is accepted and 10 is rejected, so the
    // lowest allowed value lies above 10 and no higher than 500.
    EXPECT_EQ(fromOption.heartbeatMs, 2000);
    // The variable is removed here so that it does not leak into other tests, such as the one
    // expecting the default qor-server.db.
    qunsetenv("QOR_DATABASE_URL");

    ServerOptions tooFast;
    EXPECT_FALSE(parseServerOptions(
        {QStringLiteral("qor-server"), QStringLiteral("--heartbeat-ms"), QStringLiteral("10")}, tooFast,
        error, help));
}

// Rooms come out ordered by the number in the section title, not by file order or text order. Here
// room2, room10 and room1 load as ids 1, 2 and 10, where a text sort would put room10 before
// room2. The [empty] section, with a blank name and no number, is not counted, which leaves 3 of
// the 4 sections.
TEST(ServerStartup, RoomsFileIsReadInOrderWithAccessAndLanguage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rooms.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The description of room1 contains a comma, and the check below requires the comma to stay
    // part of the text rather than split the value.
    f.write("[room2]\nname=Second\naccess=members\nlanguage=dirty\nmax_users=5\n\n"
            "[room10]\nname=Tenth\n\n[room1]\nname=First\ndescription=The first one, with a "
            "comma\n\n[empty]\nname=\n");
    f.close();
    QList<RoomConfig> rooms;
    QString error;
    ASSERT_TRUE(loadRoomsConfig(path, rooms, error)) << qPrintable(error);
    ASSERT_EQ(rooms.size(), 3);
    EXPECT_EQ(rooms[0].name, QStringLiteral("First"));
    EXPECT_EQ(rooms[0].id, 1);
    EXPECT_EQ(rooms[0].description, QStringLiteral("The first one, with a comma"));
    // room1 gives no access or language, so it gets the defaults raOpenHouse and rlClean. room2's
    // access=members and language=dirty map to raMembersOnly and rlDirty.
    EXPECT_EQ(rooms[0].access, raOpenHouse);
    EXPECT_EQ(rooms[0].language, rlClean);
    EXPECT_EQ(rooms[1].name, QStringLiteral("Second"));
    EXPECT_EQ(rooms[1].access, raMembersOnly);
    EXPECT_EQ(rooms[1].language, rlDirty);
    EXPECT_EQ(rooms[1].maxUsers, 5);
    EXPECT_EQ(rooms[2].name, QStringLiteral("Tenth"));

    // A missing file must make loadRoomsConfig fail; the contents of rooms are not checked after
    // that failure.
    EXPECT_FALSE(loadRoomsConfig(dir.filePath(QStringLiteral("missing.ini")), rooms, error));
    // The sample written on first start must read back through the same loader with at least three
    // rooms, at least one of them members-only, and a set text as the first room's description.
    ASSERT_TRUE(writeSampleRooms(dir.filePath(QStringLiteral("sample.ini")), error));
    ASSERT_TRUE(loadRoomsConfig(dir.filePath(QStringLiteral("sample.ini")), rooms, error));
    EXPECT_GE(rooms.size(), 3);
    EXPECT_TRUE(std::any_of(rooms.begin(), rooms.end(),
                            [](const RoomConfig &r) { return r.access == raMembersOnly; }));
    EXPECT_EQ(rooms[0].description, QStringLiteral("Open to everybody, clean language please."));

    // On a full disk no short rooms file appears.
    {
        // While `full` is alive, the sample cannot be written in full. The call must report the
        // failure with a message and must leave no file named full.ini, which is checked after the
        // scope ends.
        FileSizeLimit full(100);
        EXPECT_FALSE(writeSampleRooms(dir.filePath(QStringLiteral("full.ini")), error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("full.ini"))));
}

// The real binary runs in an empty temporary folder. Both ports are 0, so the system picks free
// ones, and the banner is read to learn the game port actually bound. The "minimum" hash cost
// keeps the administrator's setup quick.
TEST(ServerStartup, FirstStartOfTheProgramInAnEmptyFolder)
{
    QTemporaryDir dir;
    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The administrator password comes from the environment. The test checks that it is not echoed
    // in the output and that logging on with it works.
    env.insert(QStringLiteral("QOR_ADMIN_PASSWORD"), QStringLiteral("chosen"));
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(QOR_SERVER_PROGRAM),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                  QStringLiteral("0"), QStringLiteral("--hash-cost"), QStringLiteral("minimum")});
    QString banner;
    int port = 0;
    // Each pass waits up to 50 ms for output and appends it to banner, because output can arrive
    // in pieces. The pattern is therefore matched against all the text so far. Polling stops when
    // a port is seen or the process has exited, so a crash at start fails at once with its output
    // shown.
    spinUntil(
        [&] {
            server.waitForReadyRead(50);
            banner += QString::fromUtf8(server.readAll());
            const auto m =
                QRegularExpression(QStringLiteral("game server on 127\\.0\\.0\\.1:(\\d+)")).match(banner);
            // Zero means the port is not printed yet. Since --port 0 was passed, a printed port is
            // the one really bound, which is never 0.
            port = m.hasMatch() ? m.captured(1).toInt() : 0;
            return port != 0 || server.state() == QProcess::NotRunning;
        },
        20000);
    ASSERT_NE(port, 0) << qPrintable(banner);
    EXPECT_FALSE(banner.contains(QStringLiteral("password:"))) << "a chosen password is not printed";
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("qor-server.db"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rooms.ini"))));
    // The pictures folder created on first start must hold at least 10 files.
    EXPECT_GE(QDir(dir.filePath(QStringLiteral("pictures"))).entryList(QDir::Files).size(), 10);

    ServerTestClient admin;
    ASSERT_TRUE(admin.connectTo(quint16(port)));
    EXPECT_TRUE(admin.logon(QStringLiteral("admin"), QStringLiteral("chosen"), 1))
        << qPrintable(admin.lastError);
    // The Uptime request is answered with a chat line starting "Server uptime", which shows that
    // the administrator session is served after logon.
    admin.send(ClientCode::Uptime);
    EXPECT_TRUE(
        admin.waitChat([](const ChatLine &l) { return l.text.startsWith(QStringLiteral("Server uptime")); }));
    admin.close();
    // QProcess::terminate sends SIGTERM on Unix, and exit code 0 requires the server to treat that
    // signal as an orderly shutdown.
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(5000));
    EXPECT_EQ(server.exitCode(), 0);
}

// One database is built with 200 real accounts, so the file spans more than four 4096-byte pages;
// one whole page in the middle is then overwritten. A second file holds only 'g' bytes. For each
// file the server must exit non-zero with a message that starts with the quoted prefix and the
// file's name.
TEST(ServerStartup, ADamagedDatabaseIsReportedAsDamaged)
{
    QTemporaryDir dir;
    const QString healthy = dir.filePath(QStringLiteral("healthy.db"));
    {
        AccountStore store;
        QString error;
        ASSERT_TRUE(store.open(healthy, error)) << qPrintable(error);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(
                store.create(QStringLiteral("member%1").arg(i), QByteArray(64, 'h'), 1, 0.0, 0).has_value());
    }
    QFile file(healthy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // More than four pages guarantees that bytes 8192 to 12287 already exist, so the write
    // replaces data instead of extending the file.
    ASSERT_GT(file.size(), 4 * 4096);
    file.seek(2 * 4096); // a table page, not the header
    file.write(QByteArray(4096, '\xab'));
    file.close();
    QFile garbage(dir.filePath(QStringLiteral("garbage.db")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'g'));
    garbage.close();

    for (const QString &name : {QStringLiteral("healthy.db"), QStringLiteral("garbage.db")}) {
        QProcess server;
        server.setWorkingDirectory(dir.path());
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(QOR_SERVER_PROGRAM),
                     {QStringLiteral("--database"), name, QStringLiteral("--port"), QStringLiteral("0"),
                      QStringLiteral("--http-port"), QStringLiteral("0")});
        // The server has to stop on its own within 20 seconds instead of starting to serve.
        ASSERT_TRUE(server.waitForFinished(20000)) << qPrintable(name);
        const QString output = QString::fromUtf8(server.readAll());
        EXPECT_NE(server.exitCode(), 0) << qPrintable(name);
        EXPECT_TRUE(
            output.startsWith(QStringLiteral("qor-server: database %1: the file is damaged (").arg(name)))
            << qPrintable(output);
    }
}

namespace
{

// The file is truncated and rewritten as sections room1 to roomN in list order, with each name
// reused as the description. Calling this with a shorter list therefore replaces the whole file. A
// failed ASSERT here returns only from this helper.
void writeRooms(const QString &path, const QStringList &names)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int i = 0; i < names.size(); ++i)
        file.write(
            QStringLiteral("[room%1]\nname=%2\ndescription=%2\nmax_users=20\naccess=open\nlanguage=clean\n\n")
                .arg(i + 1)
                .arg(names[i])
                .toUtf8());
}

// The client is drained first, so that waitFor returns the reply to this request and not an older
// RoomsList. The reply carries the count at byte offset 4, followed by the records from offset 8.
// For example, three rooms start at offsets 8, 8+s and 8+2s, where s is sizeof(TRoomRecord). If no
// reply arrives, a placeholder name makes the list comparison fail with readable output.
QStringList roomNames(ServerTestClient &client)
{
    client.drain();
    client.send(ClientCode::RequestRoomsList);
    const auto list = client.waitFor(ServerCode::RoomsList);
    if (!list)
        return {QStringLiteral("<no rooms list>")};
    int32_t count = 0;
    std::memcpy(&count, list->payload.constData() + 4, 4);
    QStringList names;
    for (int32_t i = 0; i < count; ++i) {
        TRoomRecord room{};
        std::memcpy(&room, list->payload.constData() + 8 + i * int(sizeof(TRoomRecord)), sizeof(TRoomRecord));
        names << room.Name.Get();
    }
    return names;
}

} // namespace

// The test sends SIGHUP three times. The first reload renames a room and adds one. The second
// drops two rooms while the guest sits in one of them. The third follows the rooms file being
// replaced by a folder. Each reload is confirmed through the server's output before the room list
// is checked.
TEST(ServerStartup, HangUpSignalReloadsTheRoomsFileAndKeepsOccupiedRooms)
{
    QTemporaryDir dir;
    const QString rooms = dir.filePath(QStringLiteral("rooms.ini"));
    writeRooms(rooms, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(QOR_SERVER_PROGRAM),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                  QStringLiteral("0"), QStringLiteral("--hash-cost"), QStringLiteral("minimum")});
    QString output;
    // Matching is done against all output since start, so a pattern that was printed earlier would
    // match at once. Each step therefore waits for a distinct text, such as "reloaded 3" and later
    // "reloaded 1".
    const auto waitOutput = [&](const QString &pattern) {
        QRegularExpressionMatch match;
        spinUntil(
            [&] {
                server.waitForReadyRead(50);
                output += QString::fromUtf8(server.readAll());
                match = QRegularExpression(pattern).match(output);
                return match.hasMatch() || server.state() == QProcess::NotRunning;
            },
            20000);
        return match;
    };
    const auto started = waitOutput(QStringLiteral("game server on 127\\.0\\.0\\.1:(\\d+)"));
    ASSERT_TRUE(started.hasMatch()) << qPrintable(output);

    ServerTestClient guest;
    ASSERT_TRUE(guest.connectTo(quint16(started.captured(1).toInt())));
    ASSERT_TRUE(guest.logon(QStringLiteral("visitor"))) << qPrintable(guest.lastError);
    EXPECT_EQ(roomNames(guest), QStringList({"Alpha", "Beta"}));

    // A renamed room and a new one.
    writeRooms(rooms, {QStringLiteral("Alpha"), QStringLiteral("Beta Two"), QStringLiteral("Gamma")});
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(waitOutput(QStringLiteral("reloaded 3 rooms")).hasMatch()) << qPrintable(output);
    EXPECT_EQ(roomNames(guest), QStringList({"Alpha", "Beta Two", "Gamma"}));

    // Gone from the file: the empty room closes, the occupied one stays.
    ASSERT_TRUE(guest.join(3));
    writeRooms(rooms, {QStringLiteral("Alpha")});
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(waitOutput(QStringLiteral("reloaded 1 rooms")).hasMatch()) << qPrintable(output);
    EXPECT_EQ(roomNames(guest), QStringList({"Alpha", "Gamma"}));

    // A broken file changes nothing and the server goes on.
    QFile::remove(rooms);
    // A folder at the file's path makes reading fail, so the server must report the failure and
    // keep the current rooms.
    QDir().mkdir(rooms);
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(waitOutput(QStringLiteral("rooms file not reloaded")).hasMatch()) << qPrintable(output);
    EXPECT_EQ(roomNames(guest), QStringList({"Alpha", "Gamma"}));

    guest.close();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(5000));
    EXPECT_EQ(server.exitCode(), 0);
}

// A server started under a small soft limit on open files (the usual 1,024
// is the same fault at a larger scale) still takes every client: it raises
// the limit to the hard one before it listens.
TEST(ServerStartup, ManyClientsConnectingAtOnceAllLogOnUnderASmallDescriptorLimit)
{
    // The hard limit must allow at least three descriptors per client, 360 in all; otherwise the
    // test is skipped.
    rlimit hard{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &hard), 0);
    constexpr rlim_t kSoftLimit = 64;
    constexpr int kClients = 120;
    if (hard.rlim_max != RLIM_INFINITY && hard.rlim_max < rlim_t(kClients) * 3)
        GTEST_SKIP() << "the hard limit on open files is too low to show the fault";
    RunningServer server;
    // The modifier runs in the child before the server program starts. It lowers only the soft
    // limit to 64 and leaves the hard one as it is. With 120 clients the test passes only if the
    // server raises the soft limit itself.
    server.process.setChildProcessModifier([] {
        rlimit small{};
        getrlimit(RLIMIT_NOFILE, &small);
        small.rlim_cur = kSoftLimit;
        setrlimit(RLIMIT_NOFILE, &small);
    });
    // All clients come from the same loopback address, so the per-address limit is set well above
    // 120.
    ASSERT_TRUE(server.start({QStringLiteral("--max-per-address"), QStringLiteral("1000")}))
        << qPrintable(server.banner);

    std::vector<std::unique_ptr<ServerTestClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<ServerTestClient>());
        ASSERT_TRUE(clients.back()->connectTo(quint16(server.gamePort))) << "client " << i << " not accepted";
        // Every logon is sent at once, without waiting for a reply, so the server faces all the
        // connections together.
        const TLogonRecord r = MakeLogonRecord(2, QStringLiteral("crowd%1").arg(i), {});
        clients.back()->send(ClientCode::Logon, {}, QByteArray(reinterpret_cast<const char *>(&r), sizeof r));
    }
    // A client counts as logged on once any LogonReply has been received on its connection.
    const auto loggedOn = [&] {
        return int(std::count_if(clients.begin(), clients.end(), [](const auto &c) {
            return std::any_of(c->received.begin(), c->received.end(),
                               [](const ServerCommand &s) { return s.code() == ServerCode::LogonReply; });
        }));
    };
    spinUntil([&] { return loggedOn() == kClients; }, 20000);
    EXPECT_EQ(loggedOn(), kClients);
}

// Clients arriving faster than the server accepts them (here: while it is
// stopped) are held by the system until the server takes them, not dropped
// into the system's retries after one, three, seven... seconds.
TEST(ServerStartup, ABurstOfConnectionsWaitsForTheServerToAcceptThem)
{
    // The server is stopped, so it cannot accept. All 300 connections must still complete within 3
    // seconds, held by the system until the server takes them.
    constexpr int kClients = 300;
    RunningServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--max-per-address"), QStringLiteral("1000")}))
        << qPrintable(server.banner);
    const qint64 pid = server.process.processId();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < kClients; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, quint16(server.gamePort));
    }
    const auto connected = [&] {
        return int(std::count_if(sockets.begin(), sockets.end(), [](const auto &s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    };
    spinUntil([&] { return connected() == kClients; }, 3000);
    // The count is taken while the server is still stopped. The server is resumed before the
    // check, so the process is left running whatever the result.
    const int heldWhileStopped = connected();
    ::kill(pid_t(pid), SIGCONT);
    EXPECT_EQ(heldWhileStopped, kClients);
}
