// Extracting a 64 MB entry that sits at the end of an enciphered package, on
// demand, against inflating the same zlib data with zlib directly. The
// enciphered stream keeps its key-stream position between the pieces it
// reads, so extraction should cost little more than the inflate itself; the
// program prints the ratio (goal: at most 1.15).
#include "media/PackageWriter.h"
#include "media/ZPackage.h"

#include <QBuffer>
#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <zlib.h>

using namespace qor;

namespace {

constexpr qsizetype kEntrySize = 64 * 1024 * 1024;
constexpr int64_t kKey = 0x2F6B1D93C4E7A058;

struct Fixture {
    QTemporaryDir dir;
    QString file;
    QByteArray data;     // the entry, decompressed
    QByteArray zlibData; // the entry as stored
};
Fixture *fixture = nullptr;

// Text-like bytes that compress about as well as the game's sounds and
// pictures do (roughly 2:1).
QByteArray makeData()
{
    static const char *const words[] = {"caption ", "round ", "vote ", "picture ", "winner ", "lobby ", "token ",
                                        "chat ",    "room ",  "guest ", "player ", "\n"};
    QByteArray data;
    data.reserve(kEntrySize + 16);
    uint32_t state = 12345;
    while (data.size() < kEntrySize) {
        state = state * 1664525u + 1013904223u;
        if ((state >> 28) < 5) {
            data.append(words[(state >> 8) % 12]);
        } else {
            data.append(char('a' + (state >> 10) % 26));
            data.append(char('a' + (state >> 15) % 26));
            data.append(char('0' + (state >> 20) % 10));
        }
    }
    data.truncate(kEntrySize);
    return data;
}

QByteArray zlibCompress(const QByteArray &data)
{
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 6);
    out.resize(qsizetype(length));
    return out;
}

void BM_ExtractOnDemand(benchmark::State &state)
{
    TZPackage package;
    package.SetKey(kKey);
    package.Load(fixture->file, true);
    QByteArray out;
    out.reserve(kEntrySize);
    for (auto _ : state) {
        out.resize(0);
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        if (!package.Extract(QStringLiteral("music.mod"), buffer))
            state.SkipWithError("entry not found");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != fixture->data)
        state.SkipWithError("extracted data differ");
    state.SetBytesProcessed(state.iterations() * kEntrySize);
}

void BM_InflateDirectly(benchmark::State &state)
{
    QByteArray out(kEntrySize, Qt::Uninitialized);
    for (auto _ : state) {
        uLongf length = uLongf(out.size());
        const int rc = uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                                  reinterpret_cast<const Bytef *>(fixture->zlibData.constData()),
                                  uLong(fixture->zlibData.size()));
        if (rc != Z_OK || qsizetype(length) != kEntrySize)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kEntrySize);
}

// The same inflate without the Adler-32 check, as package extraction does it:
// the difference to BM_ExtractOnDemand is the file, the cipher and the copy.
void BM_InflateRawDirectly(benchmark::State &state)
{
    QByteArray out(kEntrySize, Qt::Uninitialized);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef *>(fixture->zlibData.data() + 2);
        z.avail_in = uInt(fixture->zlibData.size() - 2);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_FINISH);
        if (rc != Z_STREAM_END || qsizetype(z.total_out) != kEntrySize)
            state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kEntrySize);
}

// Prints what the console reporter prints and keeps each benchmark's mean
// time, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    auto owned = std::make_unique<Fixture>();
    fixture = owned.get();
    if (!fixture->dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    fixture->file = fixture->dir.filePath(QStringLiteral("music.dat"));
    fixture->data = makeData();
    fixture->zlibData = zlibCompress(fixture->data);
    {
        // Other entries first, so the big one sits well into the file.
        PackageWriter writer;
        writer.addEntry(QStringLiteral("intro.mod"), makeData().left(16 * 1024 * 1024));
        writer.addCompressedEntry(QStringLiteral("music.mod"), fixture->zlibData);
        writer.setEncrypted(true, kKey);
        writer.write(fixture->file);
    }
    std::printf("entry: %lld bytes, %lld compressed\n", qlonglong(kEntrySize), qlonglong(fixture->zlibData.size()));

    benchmark::RegisterBenchmark("BM_ExtractOnDemand", BM_ExtractOnDemand)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_InflateDirectly", BM_InflateDirectly)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_InflateRawDirectly", BM_InflateRawDirectly)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto extract = reporter.seconds.find("BM_ExtractOnDemand");
    const auto inflate = reporter.seconds.find("BM_InflateDirectly");
    const auto raw = reporter.seconds.find("BM_InflateRawDirectly");
    if (extract != reporter.seconds.end() && inflate != reporter.seconds.end())
        std::printf("extract / inflate = %.3f (goal: at most 1.15)\n", extract->second / inflate->second);
    if (extract != reporter.seconds.end() && raw != reporter.seconds.end())
        std::printf("extract / inflate without Adler-32 = %.3f\n", extract->second / raw->second);
    std::fflush(stdout);
    owned.reset(); // removes the temporary folder
    return 0;
}
