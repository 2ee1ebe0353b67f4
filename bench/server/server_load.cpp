// Load benchmark of qor-server: starts the real server program on loopback
// with short game phases, connects N scripted guest clients (raw non-blocking
// sockets, one poll loop), puts them ten to a room (more when the server's
// 100 rooms would not hold them: 20 at 2,000), and lets them chat and play
// for a few seconds. Reports the server's CPU share and memory and the
// delay from a chat line's sending to its last delivery (median, p99, max).
// Loopback only; bounded in clients and time. The server runs on the first
// core and this load generator on the second, so the generator's own work
// does not delay the server's fan-out. QOR_LOAD_SECONDS sets the seconds of
// chat and play per run (default 6); QOR_LOAD_SERVER_LOG names a file that
// receives the server's log of each run.
#include "protocol/LogonPayload.h"
#include "protocol/QorCommand.h"
#include "protocol/QorRecords.h"
#include "support/bench_proc_status.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace qor;
using Clock = std::chrono::steady_clock;

namespace
{

// The base room size; usersPerRoom raises it only when kServerMaxRooms rooms of this size cannot
// hold every client.
constexpr int kUsersPerRoom = 10;
constexpr int kServerMaxRooms = 100; // the server reads no more rooms than this

// Ten to a room, more where the rooms would run out (20 at 2,000 clients).
int usersPerRoom(int clients)
{
    // Ceiling division: 500 clients give (500 + 99) / 100 = 5, so max(10, 5) = 10; 2,000 clients
    // give 20.
    return std::max(kUsersPerRoom, (clients + kServerMaxRooms - 1) / kServerMaxRooms);
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

QByteArray frame(ClientCode code, int32_t a, int32_t b, int32_t c, uint8_t arg8, const QByteArray &payload)
{
    // The static stamp is shared by every frame of every client, so each frame's stamp is larger
    // than the one before it.
    static double stamp = 45000.0;
    stamp += 1.0 / 86400000.0;
    TQorCommandHeader h = MakeHeader(code);
    h.Arg8 = arg8;
    h.Stamp = stamp;
    // Header and payload are sent as raw bytes, and PayloadLength is the payload's size as a
    // 16-bit value.
    h.PayloadLength = uint16_t(payload.size());
    h.ParamA = a;
    h.ParamB = b;
    h.ParamC = c;
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h) + payload;
}

// Bookkeeping for one chat line. expected is the room's size when the line is sent, and delivered
// counts the copies received. lastDelay is overwritten on every receipt, so once delivered reaches
// expected it holds the delay to the last delivery.
struct Line {
    Clock::time_point sent;
    int expected = 0;
    int delivered = 0;
    double lastDelay = 0;
};

// One scripted guest client. out queues bytes until the socket is writable, and in keeps a partly
// received frame until the rest arrives. gameId, captionSent and captionAt schedule one caption
// per game.
struct Client {
    int fd = -1;
    int index = 0;
    int32_t id = 0;
    int32_t room = 0;
    bool loggedOn = false;
    bool inRoom = false;
    QByteArray in, out;
    Clock::time_point nextChat;
    int32_t gameId = 0;
    bool captionSent = false;
    Clock::time_point captionAt;
};

struct Result {
    int clients = 0;
    double cpuPercent = 0;
    long rssKb = 0, peakKb = 0;
    double medianMs = 0, p99Ms = 0, maxMs = 0;
    int lines = 0, captions = 0, votes = 0, winners = 0;
    int loggedOn = 0, inRooms = 0; // when the measurement started
};

// Splits the text after the last ')', because the command name inside the parentheses may contain
// spaces. The split begins at field 3, so fields 14 and 15 sit at indices 11 and 12. Clock ticks
// are divided by ticks per second; an unreadable file gives 0.
double procCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line (12, 13 here).
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// Keeps the calling process (and what it starts afterwards) on one core.
void pinToCore(int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Writes a rooms file, starts the server and reads its port from the log, then connects count
// clients that log on and join their rooms. It measures for seconds once all clients are in their
// rooms and computes delays only from lines every room member received. Finally it closes the
// sockets and stops the server.
Result runLoad(int count, int seconds)
{
    Result result;
    result.clients = count;
    QTemporaryDir dir;
    const int perRoom = usersPerRoom(count);
    // 500 clients at 10 per room give 50 rooms; 2,000 at 20 per room give 100.
    const int rooms = (count + perRoom - 1) / perRoom;
    {
        // Written to the temporary folder, which is also the server's working directory; every
        // room admits exactly perRoom users.
        QFile f(dir.filePath(QStringLiteral("rooms.ini")));
        f.open(QIODevice::WriteOnly);
        QTextStream s(&f);
        for (int r = 1; r <= rooms; ++r)
            s << "[room" << r << "]\nname=Room " << r << "\nmax_users=" << perRoom << "\naccess=open\n\n";
    }
    QProcess server;
    // The modifier runs in the child before the program starts, so the server is on core 0 while
    // this process stays on core 1.
    server.setChildProcessModifier([] { pinToCore(0); });
    server.setWorkingDirectory(dir.path());
    // The server logs a line per logon: into a file, as a pipe nobody reads
    // after the banner fills up and then stops the server at its next line.
    const QString logPath = dir.filePath(QStringLiteral("server.log"));
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(logPath);
    // Port 0 lets the system choose both ports, so the game port is read back from the server's
    // log below.
    server.start(QStringLiteral(QOR_SERVER_PROGRAM), {QStringLiteral("--port"),
                                                      QStringLiteral("0"),
                                                      QStringLiteral("--http-port"),
                                                      QStringLiteral("0"),
                                                      QStringLiteral("--max-per-address"),
                                                      QStringLiteral("5000"),
                                                      QStringLiteral("--max-connections"),
                                                      QStringLiteral("5000"),
                                                      QStringLiteral("--commands-per-second"),
                                                      QStringLiteral("1000"),
                                                      QStringLiteral("--hash-cost"),
                                                      QStringLiteral("minimum"),
                                                      QStringLiteral("--prepare-seconds"),
                                                      QStringLiteral("1"),
                                                      QStringLiteral("--picture-seconds"),
                                                      QStringLiteral("2"),
                                                      QStringLiteral("--voting-seconds"),
                                                      QStringLiteral("1"),
                                                      QStringLiteral("--captions-seconds"),
                                                      QStringLiteral("1"),
                                                      QStringLiteral("--ending-seconds"),
                                                      QStringLiteral("1"),
                                                      QStringLiteral("--rounds"),
                                                      QStringLiteral("3")});
    QByteArray banner;
    int port = 0;
    const auto started = Clock::now();
    QFile log(logPath);
    // Checks the log every 50 ms for up to 20 s. The file is opened lazily because it may not
    // exist yet, and banner accumulates because readAll returns only the bytes that are new since
    // the last call.
    while (port == 0 && msSince(started) < 20000) {
        QThread::msleep(50);
        if (!log.isOpen())
            log.open(QIODevice::ReadOnly);
        banner += log.readAll();
        const auto m = QRegularExpression(QStringLiteral("game server on [0-9.]+:(\\d+)"))
                           .match(QString::fromUtf8(banner));
        if (m.hasMatch())
            port = m.captured(1).toInt();
    }
    // A failed start returns a Result whose counters are all zero apart from clients.
    if (port == 0) {
        std::fprintf(stderr, "server did not start: %s\n", banner.constData());
        return result;
    }

    std::vector<Client> clients(static_cast<size_t>(count));
    std::vector<pollfd> fds(static_cast<size_t>(count));
    QRandomGenerator random(42);
    for (int i = 0; i < count; ++i) {
        Client &c = clients[size_t(i)];
        c.index = i;
        // Consecutive indices fill rooms in order: with 10 per room, client 25 goes to room 1 + 25
        // / 10 = 3.
        c.room = 1 + i / perRoom;
        c.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Not blocking from the start: a full accept queue delays one
        // connection, not every one after it.
        ::fcntl(c.fd, F_SETFL, O_NONBLOCK);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(c.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        int one = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The logon leaves as soon as the connection is up (writable): the
        // server closes a connection that does not log on in time.
        const TLogonRecord logon = MakeLogonRecord(2, QStringLiteral("bot%1").arg(i), {});
        c.out = frame(ClientCode::Logon, 0, 0, 0, 0,
                      QByteArray(reinterpret_cast<const char *>(&logon), sizeof logon));
        // This first schedule is replaced once the measurement starts.
        c.nextChat = Clock::now() + std::chrono::milliseconds(1000 + random.bounded(2000));
        // fds[i] and clients[i] refer to the same connection throughout.
        fds[size_t(i)].fd = c.fd;
    }

    if (qEnvironmentVariableIsSet("QOR_LOAD_SERVER_LOG"))
        std::fprintf(stderr, "%d clients connected after %.0f ms\n", count, msSince(started));
    std::unordered_map<int, Line> lines; // line number -> delivery bookkeeping
    int nextLine = 0;
    // Scans every client on each call, so it counts the members that are in the room at the moment
    // a line is sent.
    auto roomSize = [&](int32_t room) {
        int n = 0;
        for (const Client &c : clients)
            n += c.inRoom && c.room == room;
        return n;
    };
    // The measurement starts once every client is in its room (or after 30 s).
    const auto joinDeadline = Clock::now() + std::chrono::seconds(30);
    // time_point::max() marks "not started yet"; end stays at max until then as well.
    auto measureStart = Clock::time_point::max();
    auto end = Clock::time_point::max();
    double cpuStart = -1;
    // Keeps polling 500 ms past the end, so the last lines sent can still be delivered and
    // counted.
    while (measureStart == Clock::time_point::max() || Clock::now() < end + std::chrono::milliseconds(500)) {
        if (measureStart == Clock::time_point::max() &&
            (Clock::now() >= joinDeadline ||
             std::all_of(clients.begin(), clients.end(), [](const Client &c) { return c.inRoom; }))) {
            measureStart = Clock::now();
            end = measureStart + std::chrono::seconds(seconds);
            // Lines set for while the others were still joining are due all
            // at once: spread the first ones over the next two seconds
            // instead, or the measurement opens with one burst of every client.
            for (Client &c : clients)
                c.nextChat = measureStart + std::chrono::milliseconds(random.bounded(2000));
            result.inRooms =
                int(std::count_if(clients.begin(), clients.end(), [](const Client &c) { return c.inRoom; }));
            result.loggedOn = int(
                std::count_if(clients.begin(), clients.end(), [](const Client &c) { return c.loggedOn; }));
        }
        const bool measuring = Clock::now() >= measureStart && Clock::now() < end;
        // The server's CPU time is sampled once, on the first pass inside the measuring window.
        if (measuring && cpuStart < 0)
            cpuStart = procCpuSeconds(server.processId());
        for (size_t i = 0; i < clients.size(); ++i) {
            Client &c = clients[i];
            if (measuring && c.inRoom && Clock::now() >= c.nextChat) {
                const int number = nextLine++;
                // expected counts every client in the room, the sender included.
                lines[number] = Line{Clock::now(), roomSize(c.room), 0, 0};
                c.out += frame(
                    ClientCode::SendChat, c.room, 0, 0, mkRoom,
                    MakeChatRecord(QString(), QString(), QStringLiteral("line %1 from bot").arg(number)));
                c.nextChat = Clock::now() + std::chrono::milliseconds(1000 + random.bounded(2000));
            }
            // At most one caption per game, sent once the random delay set on its picture phase
            // has passed.
            if (c.gameId && !c.captionSent && Clock::now() >= c.captionAt) {
                c.captionSent = true;
                ++result.captions;
                c.out += frame(ClientCode::SendCaption, c.room, c.id, c.gameId, 0,
                               MakeCaptionRecord(c.gameId, c.id, QString(), 0, 100,
                                                 QStringLiteral("caption of bot %1").arg(c.index)));
            }
            // POLLOUT is requested only when bytes are waiting, so poll does not wake for idle
            // writable sockets.
            fds[i].events = POLLIN | (c.out.isEmpty() ? 0 : POLLOUT);
        }
        ::poll(fds.data(), fds.size(), 5);
        for (size_t i = 0; i < clients.size(); ++i) {
            Client &c = clients[i];
            if (fds[i].revents & POLLOUT) {
                // A partial write drops only the bytes written; the rest waits for the next
                // POLLOUT.
                const ssize_t n = ::write(c.fd, c.out.constData(), size_t(c.out.size()));
                if (n > 0)
                    c.out.remove(0, n);
            }
            if (!(fds[i].revents & POLLIN))
                continue;
            char buf[65536];
            // One read per ready socket per pass; a read that returns nothing or an error is
            // skipped.
            const ssize_t n = ::read(c.fd, buf, sizeof buf);
            if (n <= 0)
                continue;
            c.in.append(buf, n);
            qsizetype pos = 0;
            // A frame is handled only when its header and its full payload have arrived; a partial
            // frame stays at pos for the next read.
            while (c.in.size() - pos >= kHeaderSize) {
                TQorCommandHeader h;
                std::memcpy(&h, c.in.constData() + pos, kHeaderSize);
                if (c.in.size() - pos - kHeaderSize < h.PayloadLength)
                    break;
                const char *p = c.in.constData() + pos + kHeaderSize;
                PayloadReader reader(reinterpret_cast<const uint8_t *>(p), h.PayloadLength);
                switch (ServerCode(h.Code)) {
                case ServerCode::LogonReply:
                    // The first four payload bytes carry the client's id, and the client asks to
                    // join its room right away.
                    std::memcpy(&c.id, p, 4);
                    c.loggedOn = true;
                    c.out += frame(ClientCode::JoinRoom, c.room, 0, 0, 0, {});
                    break;
                case ServerCode::UserJoinedRoom:
                    // Only the client's own join into its assigned room marks it as in the room.
                    if (h.ParamB == c.id && h.ParamA == c.room)
                        c.inRoom = true;
                    break;
                case ServerCode::ChatMessage: {
                    ChatData chat;
                    if (h.Arg8 == mkRoom && ReadChatRecord(reader, chat)) {
                        const int number = chat.Text.section(QLatin1Char(' '), 1, 1).toInt();
                        auto it = lines.find(number);
                        if (it != lines.end()) {
                            ++it->second.delivered;
                            it->second.lastDelay = msSince(it->second.sent);
                        }
                    }
                    break;
                }
                case ServerCode::GameState: {
                    TGameRecord g{};
                    // A picture phase of a game not seen before schedules one caption 0–1.2 s
                    // later.
                    if (reader.read(g) && g.State == gsPicture && g.GameId != c.gameId) {
                        c.gameId = g.GameId;
                        c.captionSent = false;
                        c.captionAt = Clock::now() + std::chrono::milliseconds(random.bounded(1200));
                    }
                    break;
                }
                case ServerCode::CaptionsForVoting: {
                    // The payload holds a spare int, then the caption count, then the records. The
                    // client votes once, for the first caption that is not its own, sending its
                    // index k in Arg8.
                    int32_t spare = 0, n = 0;
                    reader.read(spare);
                    reader.read(n);
                    for (int k = 0; k < n; ++k) {
                        CaptionData cap;
                        if (!ReadCaptionRecord(reader, cap))
                            break;
                        if (cap.Fixed.AuthorId != c.id) {
                            c.out += frame(ClientCode::SendVote, c.room, c.id, c.gameId, uint8_t(k), {});
                            ++result.votes;
                            break;
                        }
                    }
                    break;
                }
                case ServerCode::Winner:
                    ++result.winners;
                    break;
                default:
                    break;
                }
                // Moves past the whole frame, whether or not its code was handled.
                pos += kHeaderSize + h.PayloadLength;
            }
            // Drops every complete frame at once and keeps any partial one.
            c.in.remove(0, pos);
        }
    }
    const double cpuEnd = procCpuSeconds(server.processId());
    // Server CPU seconds over measured seconds: 3 CPU seconds across a 6 s run give 50%.
    result.cpuPercent = 100.0 * (cpuEnd - cpuStart) / double(seconds);
    result.rssKb = bench::procStatusKb(server.processId(), "VmRSS:");
    // VmHWM is the server's peak resident size and VmRSS its current one.
    result.peakKb = bench::procStatusKb(server.processId(), "VmHWM:");
    std::vector<double> delays;
    // Only lines that reached every member counted when they were sent enter the delay statistics.
    for (const auto &[number, line] : lines)
        if (line.expected > 0 && line.delivered >= line.expected)
            delays.push_back(line.lastDelay);
    result.lines = int(delays.size());
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        result.medianMs = delays[delays.size() / 2];
        // With 1,000 delays, p99 is delays[990]; min keeps the index within the vector for small
        // counts.
        result.p99Ms = delays[std::min(delays.size() - 1, size_t(double(delays.size()) * 0.99))];
        result.maxMs = delays.back();
    }
    for (Client &c : clients)
        ::close(c.fd);
    // Clients close first, then the server gets up to 5 s to exit before its log is copied.
    server.terminate();
    server.waitForFinished(5000);
    if (qEnvironmentVariableIsSet("QOR_LOAD_SERVER_LOG"))
        QFile::copy(logPath, qEnvironmentVariable("QOR_LOAD_SERVER_LOG"));
    return result;
}

void BM_ServerChat(benchmark::State &state)
{
    // An unset or zero QOR_LOAD_SECONDS gives 0, which max raises to 1; the line below then uses 6
    // when the variable is unset.
    const int seconds = std::max(1, qEnvironmentVariableIntValue("QOR_LOAD_SECONDS"));
    Result r;
    for (auto _ : state) {
        const auto start = Clock::now();
        r = runLoad(int(state.range(0)), qEnvironmentVariableIsSet("QOR_LOAD_SECONDS") ? seconds : 6);
        // Manual time covers the whole run, including server start, joining and teardown.
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    // The label flags runs where the 30 s join deadline started the measurement before every
    // client was in its room.
    state.SetLabel(r.inRooms < r.clients ? "counters; not every client was in its room after 30 s"
                                         : "counters");
    state.counters["logged_on"] = r.loggedOn;
    state.counters["in_rooms"] = r.inRooms;
    state.counters["p99_ms"] = r.p99Ms;
    state.counters["median_ms"] = r.medianMs;
    state.counters["max_ms"] = r.maxMs;
    state.counters["server_cpu_pct"] = r.cpuPercent;
    state.counters["server_rss_MiB"] = double(r.rssKb) / 1024.0;
    state.counters["lines"] = r.lines;
    state.counters["winners"] = r.winners;
}
// One run per client count, because each run starts its own server and lasts several seconds.
BENCHMARK(BM_ServerChat)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Pinned before the benchmarks start, so runLoad's poll loop stays on core 1.
    pinToCore(1); // the generator; the server is moved to core 0 as it starts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
