// The engine's hot paths: framing received bytes, and a command's whole trip
// through a loopback connection (queue, send, server confirmation and reply,
// framing, dispatch) with the dispatch tick set to 0.
#include "engine/FrameReader.h"
#include "engine/QorClient.h"
#include "support/bench_loopback_server.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace qor;

namespace {

QByteArray frame(ServerCode code, int payloadLength, int32_t paramA, double confirmed = 0)
{
    TQorCommandHeader h = MakeHeader(code);
    h.ParamA = paramA;
    h.ConfirmedStamp = confirmed;
    h.PayloadLength = uint16_t(payloadLength);
    TQorCommand c;
    c.SetHeader(h, false);
    c.SetPayload(nullptr);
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

void BM_FramesParsed(benchmark::State &state)
{
    const int frames = 10000;
    const QByteArray stream = mixedStream(frames);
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
            while (auto command = reader.next())
                ++parsed;
        }
    }
    state.SetItemsProcessed(parsed);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    state.counters["frames/s"] = benchmark::Counter(double(parsed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesParsed)->Arg(1460)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

void BM_CommandsEndToEnd(benchmark::State &state)
{
    const int batch = int(state.range(0));
    const QByteArray signal = frame(ServerCode::Signal, 0, 0);
    // Confirms every command and answers each with a Signal.
    bench::LoopbackServer server([&](const TQorCommand &command) {
        return frame(ServerCode::Confirmation, 0, 0, command.Stamp()) + signal;
    });
    TQorClient client;
    client.Timings.TickMs = 0;
    client.Timings.RequestPauseMs = 0;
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
        while (signalCount < target)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        done += batch;
    }
    state.SetItemsProcessed(done);
    state.counters["commands/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["unconfirmed"] = client.PendingCount();
    client.Disconnect();
    client.OnSignal = nullptr;
}
BENCHMARK(BM_CommandsEndToEnd)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
