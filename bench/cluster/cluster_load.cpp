// Scale-out benchmark of qor-server. Starts the real server program: two of
// them on one PostgreSQL (a private one in a temporary folder) with 500
// loopback members each, against one server with SQLite and 500 members, in
// the same run. Figures: logons a second (each a first logon: the account is
// created, its password hashed at the minimum cost), and the delay from a
// chat line's sending to its last delivery in the room (p50, p99). A second
// pair measures a private message from one server to a user on the other
// (PostgreSQL NOTIFY) against one within a server.
// `LogonDatabaseWork` is what one first logon asks of PostgreSQL (find, create,
// read back, mark logged on), against SQLite as its anchor; both carry the
// time of one password hash at the default (interactive) cost, so the two can
// be compared.
// `ClusterChat` is measured against `ClusterChat_anchor`, `CrossServerMessage`
// against `CrossServerMessage_anchor`; the time is the median, the rest are
// counters. Loopback only; bounded in clients and time.
#include "core/AccountStore.h"
#include "core/PasswordHash.h"
#include "protocol/DateTime.h"
#include "protocol/LogonPayload.h"
#include "protocol/QorCommand.h"
#include "protocol/QorRecords.h"
#include "support/load_clients.h"
#include "support/postgres_instance.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace qor;
using namespace qor::bench;
using Clock = std::chrono::steady_clock;

namespace
{

// Each room holds ten members, so 500 clients per server fill 50 rooms, which is the count chat()
// passes as `rooms`; runChat puts client i in room 1 + i/10, so clients 0 to 9 go to room 1 and
// client 499 to room 50.
constexpr int kUsersPerRoom = 10;
constexpr int kClientsPerServer = 500;
// The length of the chat phase; runChat keeps pumping for one more second so lines sent near the
// end can still arrive.
constexpr int kChatSeconds = 6;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One qor-server program in a folder of its own.
class ServerProgram
{
  public:
    // Writes a rooms.ini with `rooms` open rooms into its own temporary folder and starts the
    // server there on free ports (port 0), with limits far above the benchmark's load and the
    // minimum hash cost. It then reads the merged output until the banner gives the chosen game
    // port. Returns false when no port appears within 30 seconds or the process ends first, and
    // prints the banner read so far to stderr.
    bool start(const QString &database, int rooms)
    {
        QFile f(m_dir.filePath(QStringLiteral("rooms.ini")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QTextStream s(&f);
        for (int r = 1; r <= rooms; ++r)
            s << "[room" << r << "]\nname=Room " << r << "\nmax_users=" << kUsersPerRoom
              << "\naccess=open\n\n";
        f.close();
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QOR_SERVER_PROGRAM),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                         QStringLiteral("0"), QStringLiteral("--database"), database,
                         QStringLiteral("--max-per-address"), QStringLiteral("5000"),
                         QStringLiteral("--max-connections"), QStringLiteral("5000"),
                         QStringLiteral("--commands-per-second"), QStringLiteral("1000"),
                         QStringLiteral("--hash-cost"), QStringLiteral("minimum")});
        QByteArray banner;
        const auto started = Clock::now();
        // waitForReadyRead returns after at most 200 ms, so the 30 s deadline and the process
        // state are checked even when the server is silent.
        while (port == 0 && msSince(started) < 30000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            banner += m_process.readAll();
            // The pattern is matched against everything read so far, so a banner split across two
            // reads is still found.
            const auto m = QRegularExpression(QStringLiteral("game server on [0-9.]+:(\\d+)"))
                               .match(QString::fromUtf8(banner));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
        if (port == 0)
            std::fprintf(stderr, "qor-server did not start: %s\n", banner.constData());
        return port != 0;
    }
    // The destructor body runs before the members are destroyed, so the server has been asked to
    // end (with up to ten seconds to do so) before m_dir removes its folder.
    ~ServerProgram()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    // Stays 0 until start() reads the banner, and stays 0 if start() fails.
    int port = 0;

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// delays holds one value in ms for each chat line delivered to every member counted when it was
// sent: the time to its last delivery.
struct ChatFigures {
    int clients = 0;
    double logonsPerSecond = 0;
    std::vector<double> delays;
};

// kClientsPerServer members on each server log on (new accounts), join
// rooms of ten and chat for kChatSeconds.
ChatFigures runChat(const std::vector<int> &ports, const QString &namePrefix)
{
    ChatFigures figures;
    std::vector<Client> clients;
    // The fixed seed makes the chat timing pattern the same on every run.
    QRandomGenerator random(7);
    const auto logonStart = Clock::now();
    // Clients are interleaved by server (s0x0, s1x0, s0x1, ...), so the connections in flight
    // alternate between the servers. Each name is new, so every logon creates an account: prefix
    // "m2s", server 1 and client 7 give "m2s1x7".
    for (int i = 0; i < kClientsPerServer; ++i) { // the servers take turns
        for (size_t s = 0; s < ports.size(); ++s) {
            Client c; // connected below, a few at a time
            c.group = int(s);
            c.room = 1 + i / kUsersPerRoom;
            const TLogonRecord logon = MakeLogonRecord(
                1, QStringLiteral("%1%2x%3").arg(namePrefix).arg(s).arg(i), QStringLiteral("pw"));
            // The logon is queued in c.out now; the socket is opened later, in the connection
            // loop.
            c.out = command(ClientCode::Logon, 0, 0,
                            QByteArray(reinterpret_cast<const char *>(&logon), sizeof logon));
            clients.push_back(std::move(c));
        }
    }
    figures.clients = int(clients.size());
    std::vector<pollfd> fds(clients.size());
    std::vector<Line> lines;
    int loggedOn = 0, inRoom = 0;
    double logonSeconds = 0;
    // Called for each complete frame a client receives. A logon reply carries the user id in its
    // first 4 payload bytes and queues the room join. The logon clock stops when the last client
    // has logged on.
    auto handle = [&](Client &c, const TQorCommandHeader &h, const char *p) {
        switch (ServerCode(h.Code)) {
        case ServerCode::LogonReply:
            std::memcpy(&c.id, p, 4);
            c.loggedOn = true;
            if (++loggedOn == int(clients.size()))
                logonSeconds = msSince(logonStart) / 1000.0;
            c.out += command(ClientCode::JoinRoom, c.room, 0, {});
            break;
        case ServerCode::UserJoinedRoom:
            // Counts each client once, and only on the announcement of its own join to its own
            // room; the joins of other members arrive here too.
            if (h.ParamB == c.id && h.ParamA == c.room && !c.inRoom) {
                c.inRoom = true;
                ++inRoom;
            }
            break;
        case ServerCode::ChatMessage: {
            PayloadReader reader(reinterpret_cast<const uint8_t *>(p), h.PayloadLength);
            ChatData chat;
            if (h.Arg8 == mkRoom && ReadChatRecord(reader, chat)) {
                const qsizetype number = chat.Text.section(QLatin1Char(' '), 1, 1).toLongLong();
                if (number >= 0 && number < qsizetype(lines.size())) {
                    ++lines[size_t(number)].delivered;
                    lines[size_t(number)].lastDelay = msSince(lines[size_t(number)].sent);
                }
            }
            break;
        }
        default:
            break;
        }
    };
    // Logons in flight are bounded, as a crowd arrives over a server's
    // listen backlog: the figure is the server's pace, not SYN retries.
    constexpr int kLogonsInFlight = 32;
    // The index of the next client to connect. Clients connect in order, at most 32 ahead of those
    // already logged on.
    int connected = 0;
    // Runs until every client has logged on and joined its room, or until five minutes have
    // passed; on a timeout the figures cover only the clients that made it.
    while ((loggedOn < int(clients.size()) || inRoom < int(clients.size())) && msSince(logonStart) < 300000) {
        for (; connected < int(clients.size()) && connected - loggedOn < kLogonsInFlight; ++connected)
            clients[size_t(connected)].fd = connectTo(ports[size_t(clients[size_t(connected)].group)]);
        pump(clients, fds, handle);
    }
    // logonSeconds is set only when the last client logs on, so the rate is 0 if any client
    // failed. For example, 1000 clients in 4 s give 250 logons a second.
    figures.logonsPerSecond = logonSeconds > 0 ? double(clients.size()) / logonSeconds : 0;

    // Each client's first line falls at a random moment within the first two seconds, which
    // spreads out the load.
    for (Client &c : clients)
        c.nextChat = Clock::now() + std::chrono::milliseconds(random.bounded(2000));
    const auto end = Clock::now() + std::chrono::seconds(kChatSeconds);
    while (Clock::now() < end + std::chrono::milliseconds(1000)) {
        if (Clock::now() < end) {
            for (Client &c : clients) {
                if (!c.inRoom || Clock::now() < c.nextChat)
                    continue;
                // The expected deliveries are the joined clients with the same server and room
                // number, and the sender counts itself.
                const int members = int(std::count_if(clients.begin(), clients.end(), [&](const Client &o) {
                    return o.group == c.group && o.room == c.room && o.inRoom;
                }));
                lines.push_back(Line{Clock::now(), members, 0, 0});
                c.out += command(ClientCode::SendChat, c.room, mkRoom,
                                 MakeChatRecord({}, {}, QStringLiteral("line %1 x").arg(lines.size() - 1)));
                // The next line comes 1 to 3 seconds later, so each client sends about one line
                // every two seconds.
                c.nextChat = Clock::now() + std::chrono::milliseconds(1000 + random.bounded(2000));
            }
        }
        pump(clients, fds, handle);
    }
    // Lines short of their expected deliveries are left out rather than counted with a partial
    // delay, so delays can be shorter than lines.
    for (const Line &l : lines)
        if (l.expected > 0 && l.delivered >= l.expected)
            figures.delays.push_back(l.lastDelay);
    for (Client &c : clients)
        ::close(c.fd);
    return figures;
}

// Private messages one at a time from a member on `fromPort` to one on
// `toPort`; the delay from sending to arrival.
std::vector<double> runMessages(int fromPort, int toPort, int count)
{
    // Client 0, the receiver, is on toPort and client 1, the sender, is on fromPort; with both
    // ports equal this is the single-server anchor.
    std::vector<Client> clients(2);
    clients[0].fd = connectTo(toPort);
    clients[1].fd = connectTo(fromPort);
    const char *names[] = {"receiver", "sender"};
    for (int i = 0; i < 2; ++i) {
        const TLogonRecord logon = MakeLogonRecord(1, QString::fromLatin1(names[i]), QStringLiteral("pw"));
        clients[size_t(i)].out = command(ClientCode::Logon, 0, 0,
                                         QByteArray(reinterpret_cast<const char *>(&logon), sizeof logon));
    }
    std::vector<pollfd> fds(2);
    bool arrived = false;
    // Only a private chat frame reaching the receiver counts; every other frame, for either
    // client, is ignored apart from the logon reply.
    auto handle = [&](Client &c, const TQorCommandHeader &h, const char *) {
        if (ServerCode(h.Code) == ServerCode::LogonReply)
            c.loggedOn = true;
        else if (ServerCode(h.Code) == ServerCode::ChatMessage && &c == &clients[0] && h.Arg8 == mkPrivate)
            arrived = true;
    };
    const auto started = Clock::now();
    // Waits up to 30 s for both logons. The message loop runs even if a logon failed, and each
    // message then simply times out.
    while (!(clients[0].loggedOn && clients[1].loggedOn) && msSince(started) < 30000)
        pump(clients, fds, handle);
    std::vector<double> delays;
    for (int i = 0; i < count; ++i) {
        arrived = false;
        const auto sent = Clock::now();
        clients[1].out +=
            command(ClientCode::SendChat, 0, mkPrivate,
                    MakeChatRecord({}, QStringLiteral("receiver"), QStringLiteral("note %1").arg(i)));
        // One message is in flight at a time: the next is sent only after arrival or a 5 s
        // timeout, and a message that timed out adds no sample.
        while (!arrived && msSince(sent) < 5000)
            pump(clients, fds, handle);
        if (arrived)
            delays.push_back(msSince(sent));
    }
    for (Client &c : clients)
        ::close(c.fd);
    return delays;
}

// One PostgreSQL instance is shared by all the benchmarks. It is started when first needed and
// reset at the end of main; g_databases numbers the databases made in it.
std::unique_ptr<testkit::PostgresInstance> g_postgres;
int g_databases = 0;

// A fresh PostgreSQL database, or empty (and the reason on stderr).
QString postgresDatabase()
{
    QString error;
    if (!g_postgres) {
        g_postgres = std::make_unique<testkit::PostgresInstance>();
        if (!g_postgres->start(error)) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error));
            return {};
        }
    }
    // Each call makes a new database (qor_bench_1, qor_bench_2, ...), so no benchmark sees
    // another's accounts.
    const QString name = QStringLiteral("qor_bench_%1").arg(++g_databases);
    if (!g_postgres->createDatabase(name, error)) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error));
        return {};
    }
    return g_postgres->url(name);
}

// Sets the median as the iteration time, in seconds for manual timing, and the percentiles in ms
// as counters; the 1.0 percentile is the maximum.
void report(benchmark::State &state, const std::vector<double> &delays)
{
    state.SetIterationTime(percentile(delays, 0.5) / 1000.0);
    state.counters["p50_ms"] = percentile(delays, 0.5);
    state.counters["p99_ms"] = percentile(delays, 0.99);
    state.counters["max_ms"] = percentile(delays, 1.0);
    state.counters["samples"] = double(delays.size());
}

void chat(benchmark::State &state, int servers)
{
    const int rooms = kClientsPerServer / kUsersPerRoom;
    QTemporaryDir dir;
    // Two servers share one PostgreSQL database, while a single server uses an SQLite file in a
    // temporary folder. An empty result from postgresDatabase makes the loop below skip the
    // benchmark.
    const QString database = servers > 1 ? postgresDatabase() : dir.filePath(QStringLiteral("accounts.db"));
    std::vector<std::unique_ptr<ServerProgram>> programs;
    std::vector<int> ports;
    for (int s = 0; s < servers; ++s) {
        programs.push_back(std::make_unique<ServerProgram>());
        if (database.isEmpty() || !programs.back()->start(database, rooms)) {
            state.SkipWithError("a server did not start");
            return;
        }
        ports.push_back(programs.back()->port);
    }
    for (auto _ : state) {
        // The prefix differs between the two-server and one-server runs, "m2s" against "m1s".
        const ChatFigures f = runChat(ports, QStringLiteral("m%1s").arg(servers));
        report(state, f.delays);
        state.counters["clients"] = f.clients;
        state.counters["logons_per_s"] = f.logonsPerSecond;
    }
}

// Both variants run on PostgreSQL. Server b is started only for the cross-server case, and a is
// the receiver's server in both.
void messages(benchmark::State &state, bool acrossServers)
{
    const QString database = postgresDatabase();
    ServerProgram a, b;
    if (database.isEmpty() || !a.start(database, 1) || (acrossServers && !b.start(database, 1))) {
        state.SkipWithError("a server did not start");
        return;
    }
    // 200 messages each time; the sender is on b across servers and on a otherwise.
    for (auto _ : state)
        report(state, runMessages(acrossServers ? b.port : a.port, a.port, 200));
}

// Negative until measured. The interactive-cost hash is timed once and the value is reused in
// every report.
double g_interactiveHashMs = -1;

double interactiveHashMs()
{
    if (g_interactiveHashMs < 0) {
        const auto started = Clock::now();
        server::hashPassword(QStringLiteral("a password"), server::HashCost::Interactive);
        g_interactiveHashMs = msSince(started);
    }
    return g_interactiveHashMs;
}

// Times the database steps of a first logon for 300 names. The minimum-cost hash is made once,
// outside the timing, so only database work is measured; the interactive hash time is reported as
// a separate counter to compare against.
void logonDatabaseWork(benchmark::State &state, bool postgres)
{
    QTemporaryDir dir;
    const QString database = postgres ? postgresDatabase() : dir.filePath(QStringLiteral("accounts.db"));
    server::AccountStore store;
    QString error;
    if (database.isEmpty() || !store.open(database, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    constexpr int kLogons = 300;
    std::vector<double> times;
    const QByteArray hash = server::hashPassword(QStringLiteral("pw"), server::HashCost::Minimum);
    for (auto _ : state) {
        for (int i = 0; i < kLogons; ++i) {
            const QString name = QStringLiteral("user%1").arg(i);
            const auto started = Clock::now();
            // A name already present costs only the lookup. A new one costs a find, a create, a
            // second find and setting the last logon time, and with one iteration every name is
            // new.
            if (!store.findByName(name)) {
                const auto created = store.create(name, hash, 1, wireNow(), 0);
                store.findByName(name);
                if (created)
                    store.setLastLogged(created->id, wireNow());
            }
            times.push_back(msSince(started));
        }
        report(state, times);
        state.counters["interactive_hash_ms"] = interactiveHashMs();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without PostgreSQL the program prints the reason and exits with success without running any
    // benchmark, the SQLite anchors included.
    if (!testkit::PostgresInstance::missingReason().isEmpty()) {
        std::fprintf(stderr, "bench_cluster: %s\n", qPrintable(testkit::PostgresInstance::missingReason()));
        return 0;
    }
    // Called before the first hashPassword call in logonDatabaseWork and interactiveHashMs.
    server::initPasswordHashing();
    // Each benchmark runs once with manual time, so its reported time is the median that report()
    // sets.
    benchmark::RegisterBenchmark("LogonDatabaseWork", [](benchmark::State &s) { logonDatabaseWork(s, true); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LogonDatabaseWork_anchor",
                                 [](benchmark::State &s) { logonDatabaseWork(s, false); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClusterChat", [](benchmark::State &s) { chat(s, 2); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClusterChat_anchor", [](benchmark::State &s) { chat(s, 1); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CrossServerMessage", [](benchmark::State &s) { messages(s, true); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CrossServerMessage_anchor", [](benchmark::State &s) { messages(s, false); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // Initialize comes after registration, so command-line filters select among the benchmarks
    // registered above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the shared PostgreSQL instance here, while the QCoreApplication still exists, and not
    // during static destruction after main returns.
    g_postgres.reset();
    return 0;
}
