// The engine's hot paths, each beside an anchor measured in the same run
// (benchmarks named X and X_anchor):
// - framing received bytes, against a bare parser that copies each payload once;
// - a command's whole trip through a loopback connection (queue, send, server
//   confirmation and reply, framing, dispatch) with the engine's pacing off,
//   against raw loopback sends of one 40-byte frame each;
// - a chat line typed into qor-cli until its frame reaches the server, with
//   the program's own delays (the request pause is 100 ms).
#include "engine/FrameReader.h"
#include "engine/QorClient.h"
#include "protocol/LogonPayload.h"
#include "protocol/LogonReply.h"
#include "protocol/QorRecords.h"
#include "support/bench_loopback_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace qor;

namespace {

using SteadyClock = std::chrono::steady_clock;

QByteArray frame(ServerCode code, int payloadLength, int32_t paramA, double confirmed = 0, const void *payload = nullptr)
{
    TQorCommandHeader h = MakeHeader(code);
    h.ParamA = paramA;
    h.ConfirmedStamp = confirmed;
    h.PayloadLength = uint16_t(payloadLength);
    TQorCommand c;
    c.SetHeader(h, false);
    c.SetPayload(payload);
    return c.BuildWire();
}

// Mixed frames: 40-byte headers, payloads of 0 to 600 bytes.
QByteArray mixedStream(int frames)
{
    std::mt19937 random(1);
    QByteArray stream;
    for (int i = 0; i < frames; ++i)
        stream += frame(ServerCode::ChatMessage, int(random() % 601), i);
    return stream;
}

constexpr int kStreamFrames = 10000;

// Takes every complete command out of the reader.
void takeAll(FrameReader &reader, int64_t &parsed)
{
    while (auto command = reader.next()) {
        benchmark::DoNotOptimize(command->Payload());
        ++parsed;
    }
}

void countFrames(benchmark::State &state, int64_t parsed, qsizetype streamSize)
{
    state.SetItemsProcessed(parsed);
    state.SetBytesProcessed(int64_t(state.iterations()) * streamSize);
    state.counters["frames/s"] = benchmark::Counter(double(parsed), benchmark::Counter::kIsRate);
}

// Frames parsed from memory: the bytes are already in the reader's buffer
// (put there outside the timing, as a read would).
void BM_FramesParsed(benchmark::State &state)
{
    const QByteArray stream = mixedStream(kStreamFrames);
    FrameReader reader;
    int64_t parsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reader.append(stream.constData(), stream.size());
        state.ResumeTiming();
        takeAll(reader, parsed);
    }
    countFrames(state, parsed, stream.size());
}
BENCHMARK(BM_FramesParsed)->Unit(benchmark::kMillisecond);

// The socket path: bytes arrive in reads of the given size and are framed as they come.
void BM_FramesReceived(benchmark::State &state)
{
    const QByteArray stream = mixedStream(kStreamFrames);
    const qsizetype readSize = state.range(0);
    FrameReader reader;
    int64_t parsed = 0;
    for (auto _ : state) {
        qsizetype offset = 0;
        while (offset < stream.size()) {
            qsizetype capacity = 0;
            char *space = reader.prepareRead(capacity);
            const qsizetype n = std::min({capacity, readSize, stream.size() - offset});
            std::memcpy(space, stream.constData() + offset, size_t(n));
            reader.commitRead(n);
            offset += n;
            takeAll(reader, parsed);
        }
    }
    countFrames(state, parsed, stream.size());
}
BENCHMARK(BM_FramesReceived)->Arg(1460)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// The same frames parsed straight from memory: the header read in place and
// each payload copied once into a block of its own.
void BM_FramesParsed_anchor(benchmark::State &state)
{
    const QByteArray stream = mixedStream(kStreamFrames);
    int64_t parsed = 0;
    for (auto _ : state) {
        const char *data = stream.constData();
        qsizetype offset = 0;
        while (stream.size() - offset >= kHeaderSize) {
            TQorCommandHeader header;
            std::memcpy(&header, data + offset, kHeaderSize);
            if (stream.size() - offset - kHeaderSize < header.PayloadLength)
                break;
            std::unique_ptr<char[]> payload;
            if (header.PayloadLength > 0) {
                payload.reset(new char[header.PayloadLength]);
                std::memcpy(payload.get(), data + offset + kHeaderSize, header.PayloadLength);
            }
            benchmark::DoNotOptimize(payload.get());
            benchmark::DoNotOptimize(header);
            offset += kHeaderSize + header.PayloadLength;
            ++parsed;
        }
    }
    countFrames(state, parsed, stream.size());
}
BENCHMARK(BM_FramesParsed_anchor)->Unit(benchmark::kMillisecond);

// Turns off a pacing value where this engine has it.
template <typename T> void noBacklogWait(T &timings)
{
    if constexpr (requires { timings.BacklogAgeMs; })
        timings.BacklogAgeMs = 0;
}

void BM_CommandsEndToEnd(benchmark::State &state)
{
    const int batch = int(state.range(0));
    // Confirms every command and answers each with a Signal.
    const QByteArray answer = frame(ServerCode::Confirmation, 0, 0) + frame(ServerCode::Signal, 0, 0);
    bench::LoopbackServer server([&](const TQorCommand &command) {
        QByteArray out = answer;
        const double stamp = command.Stamp();
        std::memcpy(out.data() + offsetof(TQorCommandHeader, ConfirmedStamp), &stamp, sizeof stamp);
        return out;
    });
    TQorClient client;
    client.Timings.TickMs = 0;
    client.Timings.RequestPauseMs = 0;
    noBacklogWait(client.Timings);
    client.Port = server.port;
    client.Connect(QStringLiteral("127.0.0.1"));
    client.StartReader();
    int64_t signalCount = 0;
    client.OnSignal = [&](TQorClient *) { ++signalCount; };

    double stamp = 40000.0;
    int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Distinct stamps without the 1 ms stamp pause, which is not what is measured here.
        std::vector<std::unique_ptr<TQorCommand>> commands;
        for (int i = 0; i < batch; ++i) {
            TQorCommandHeader h = MakeHeader(ClientCode::Uptime);
            h.Stamp = stamp += 1.0;
            auto c = std::make_unique<TQorCommand>();
            c->SetHeader(h, false);
            commands.push_back(std::move(c));
        }
        const int64_t target = signalCount + batch;
        state.ResumeTiming();
        for (auto &c : commands)
            client.Enqueue(std::move(c));
        // As a program's event loop does: asleep until there is something to do.
        while (signalCount < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        done += batch;
    }
    state.SetItemsProcessed(done);
    state.counters["commands/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["unconfirmed"] = client.PendingCount();
    client.Disconnect();
    client.OnSignal = nullptr;
}
BENCHMARK(BM_CommandsEndToEnd)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Raw loopback: one send per 40-byte frame, a server thread that only reads.
void BM_CommandsEndToEnd_anchor(benchmark::State &state)
{
    const int batch = int(state.range(0));
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    std::atomic<int64_t> received{0};
    std::thread reader([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            received += n;
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const QByteArray wire = frame(ServerCode::Signal, 0, 0);

    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            ::send(fd, wire.constData(), size_t(wire.size()), MSG_NOSIGNAL);
        sent += int64_t(batch) * wire.size();
        while (received.load() < sent)
            std::this_thread::yield();
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    reader.join();
    ::close(listener);
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
    state.counters["commands/s"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandsEndToEnd_anchor)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QOR_CLI_PATH
// A chat line written to qor-cli's standard input until its frame reaches
// the server; the time of each iteration is that latency.
void BM_InputLineToServer(benchmark::State &state)
{
    std::mutex lock;
    std::map<QString, SteadyClock::time_point> arrived;
    bench::LoopbackServer server([&](const TQorCommand &command) {
        const auto now = SteadyClock::now();
        QByteArray answer = frame(ServerCode::Confirmation, 0, 0, command.Stamp());
        if (command.IsCode(uint8_t(ClientCode::Logon))) {
            TLogonRecord logon{};
            PayloadReader reader = command.Reader();
            reader.read(logon);
            TLogonReplyRecord fixed{};
            fixed.User.Id = 1;
            fixed.User.AccountType = 1;
            fixed.User.Name.Set(logon.UserName.Get());
            const QByteArray payload = MakeLogonReplyPayload(fixed, QString());
            answer += frame(ServerCode::LogonReply, int(payload.size()), 0, 0, payload.constData());
        } else if (command.IsCode(uint8_t(ClientCode::SendChat))) {
            PayloadReader reader = command.Reader();
            ChatData chat;
            if (ReadChatRecord(reader, chat)) {
                std::lock_guard guard(lock);
                arrived[chat.Text] = now;
            }
        }
        return answer;
    });
    QTemporaryDir store;
    QProcess cli;
    cli.setProgram(QStringLiteral(QOR_CLI_PATH));
    cli.setArguments({"--server", QStringLiteral("127.0.0.1:%1").arg(server.port), "--user", "bench", "--password",
                      "pw", "--store", store.path()});
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.start();
    cli.waitForStarted();
    // Logged on once the first line arrives.
    const auto waitFor = [&](const QString &text) {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                std::lock_guard guard(lock);
                if (auto it = arrived.find(text); it != arrived.end())
                    return it->second;
            }
            if (SteadyClock::now() > deadline)
                return SteadyClock::time_point{};
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    cli.write("warm-up\n");
    cli.waitForBytesWritten(5000);
    if (waitFor(QStringLiteral("warm-up")) == SteadyClock::time_point{}) {
        state.SkipWithError("qor-cli did not log on");
        cli.kill();
        cli.waitForFinished();
        return;
    }
    std::vector<double> latencies;
    int line = 0;
    for (auto _ : state) {
        const QString text = QStringLiteral("line %1").arg(line++);
        const auto start = SteadyClock::now();
        cli.write(text.toUtf8() + '\n');
        cli.waitForBytesWritten(5000);
        const auto end = waitFor(text);
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
    }
    cli.closeWriteChannel();
    cli.waitForFinished(10000);
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["max_ms"] = latencies.back();
    }
}
BENCHMARK(BM_InputLineToServer)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
