// The packing of the whole roll (the arrange command, every width change and removal) runs on a
// worker while the window shows busy; placing one artwork (an import, a duplicate) runs on the GUI
// thread, so `append` must stay within a frame or two on a long roll. "length/bound" is the roll
// length over the area lower bound (the trim-frame areas summed and divided by the roll width), so
// a faster packing that wastes canvas shows up too.
#include "kit/layout/roll_layout.h"

#include <benchmark/benchmark.h>

#include <random>

namespace vaskel {
namespace {

RollLayout randomLayout(std::size_t count)
{
    std::mt19937_64 random(4711);
    std::uniform_int_distribution<std::int64_t> pixels(300, 4000);
    std::uniform_real_distribution<double> scale(0.5, 1.0);
    RollLayout layout;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t width = pixels(random);
        const std::int64_t height = pixels(random);
        // 100 ppi originals printed at 50 to 100 %: 1.5 to 40 inches on a side.
        RollArtwork artwork = RollArtwork::make(QUuid::createUuid(),
                                                *FileURL::fromPath("/home/operator/Artwork/" + std::to_string(i) + ".tif"),
                                                std::nullopt, width, height, double(width) / 100, double(height) / 100,
                                                std::nullopt, 0, 0, 0);
        artwork.widthInches *= scale(random);
        layout.items.push_back(artwork);
    }
    return layout;
}

void reportLength(benchmark::State& state, const RollLayout& packed)
{
    double area = 0;
    for (const RollArtwork& artwork : packed.items) {
        const Rect frame = artwork.trimRectInches();
        area += frame.width * frame.height;
    }
    state.counters["length/bound"] = packed.lengthInches() / (area / packed.widthInches);
}

void autoArrange(benchmark::State& state)
{
    const RollLayout layout = randomLayout(std::size_t(state.range(0)));
    RollLayout packed;
    for (auto _ : state) {
        packed = layout;
        packed.autoArrange(0);
        benchmark::DoNotOptimize(packed);
    }
    reportLength(state, packed);
}
BENCHMARK(autoArrange)->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void optimizeArrangement(benchmark::State& state)
{
    const RollLayout layout = randomLayout(std::size_t(state.range(0)));
    RollLayout packed;
    for (auto _ : state) {
        packed = layout;
        packed.optimizeArrangement(true, 0);
        benchmark::DoNotOptimize(packed);
    }
    reportLength(state, packed);
}
BENCHMARK(optimizeArrangement)->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// One artwork placed at the first free place among `count` shelved ones, on a copy of the layout
// as the model edits one.
void append(benchmark::State& state)
{
    RollLayout layout = randomLayout(std::size_t(state.range(0)) + 1);
    const RollArtwork added = layout.items.back();
    layout.items.pop_back();
    layout.items = *layout.shelfArrangement(0);
    for (auto _ : state) {
        RollLayout appended = layout;
        appended.append(added, 0);
        benchmark::DoNotOptimize(appended);
    }
}
BENCHMARK(append)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vaskel
