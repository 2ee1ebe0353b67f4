// CPU cost of the sound mixer: eight MP3 streams and one tracker module
// playing at once (the game's own music, all looping), mixed at the
// program's rate of 22050 Hz through the null output. The counter
// "x_realtime" says how many seconds of sound one second of CPU mixes.
#include "media/AudioNullOutput.h"
#include "media/Sounds.h"
#include "media/ZPackage.h"

#include <benchmark/benchmark.h>

#include <QDir>

namespace qor {
namespace {

struct Mix {
    NullAudioOutput *out = nullptr;
    std::shared_ptr<AudioLibrary> library;
    std::vector<std::unique_ptr<TSound>> playing;
};

// Loads every track of the music packs and starts `streams` MP3 voices and
// `modules` module voices, all looping.
bool startMix(Mix &mix, int streams, int modules)
{
    auto output = std::make_unique<NullAudioOutput>();
    mix.out = output.get();
    mix.library = std::make_shared<AudioLibrary>(std::move(output));
    TSounds sounds(mix.library);
    sounds.LoadPacks(QStringLiteral(QOR_ASSETS_DIR "/music/"), "*.dat", true);
    if (!mix.library->init(22050, 128, 0))
        return false;
    std::vector<QByteArray> mp3s, mods;
    for (int p = 0; p < sounds.PackCount(); ++p) {
        TZPackage *pack = sounds.FindPack(sounds.PackName(p));
        for (int e = 0; e < pack->EntryCount(); ++e) {
            QByteArray data;
            pack->Extract(pack->EntryName(e), data);
            (pack->EntryName(e).endsWith(".mp3") ? mp3s : mods).push_back(data);
        }
    }
    if (mp3s.empty() || mods.empty())
        return false;
    auto start = [&](const QByteArray &data) {
        auto sound = std::make_unique<TSound>(*mix.library, "bench");
        sound->LoadFromData(data);
        sound->Play(true, -1);
        mix.playing.push_back(std::move(sound));
    };
    for (int i = 0; i < streams; ++i)
        start(mp3s[size_t(i) % mp3s.size()]);
    for (int i = 0; i < modules; ++i)
        start(mods[size_t(i) % mods.size()]);
    return true;
}

void BM_MixStreamsAndModule(benchmark::State &state)
{
    Mix mix;
    if (!startMix(mix, int(state.range(0)), int(state.range(1)))) {
        state.SkipWithError("music packs not found or output not opened");
        return;
    }
    constexpr size_t kFrames = 22050; // one second of sound per iteration
    for (auto _ : state) {
        std::vector<float> block = mix.out->pull(kFrames);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MixStreamsAndModule)
    ->ArgNames({"mp3", "mod"})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qor

BENCHMARK_MAIN();
