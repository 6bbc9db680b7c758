// The layout autosave writes the whole roll after every edit; it must stay far below a frame.
#include "base/json_writer.h"
#include "kit/layout/roll_layout.h"

#include <benchmark/benchmark.h>

#include <random>

namespace vaskel {
namespace {

// Builds `count` artworks with sizes from a fixed seed, so each run measures the same widths and
// heights; only the UUIDs differ between runs, and every path carries non-ASCII characters.
RollLayout randomLayout(std::size_t count)
{
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::int64_t> pixels(600, 18000);
    RollLayout layout;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t width = pixels(random);
        const std::int64_t height = pixels(random);
        layout.items.push_back(RollArtwork::make(QUuid::createUuid(),
                                                 *FileURL::fromPath("/Users/operator/Artwork/作品 " + std::to_string(i) + ".tif"),
                                                 std::nullopt, width, height, std::nullopt, std::nullopt, std::nullopt,
                                                 0, double(i) * 7.3, 0));
    }
    return layout;
}

void writeLayout(benchmark::State& state)
{
    // The layout is built once outside the timed loop, so each iteration times only `toJson` plus
    // `writeJson`.
    const RollLayout layout = randomLayout(std::size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeJson(layout.toJson()));
    }
}
// Rolls of 20, 300 and 5000 artworks.
BENCHMARK(writeLayout)->Arg(20)->Arg(300)->Arg(5000);

void readLayout(benchmark::State& state)
{
    // The text is written once before timing, so each iteration times `parseJson` plus
    // `RollLayout::fromJson` alone.
    const std::string text = writeJson(randomLayout(std::size_t(state.range(0))).toJson());
    for (auto _ : state) {
        benchmark::DoNotOptimize(RollLayout::fromJson(JsonObject(parseJson(text))));
    }
}
BENCHMARK(readLayout)->Arg(20)->Arg(300)->Arg(5000);

} // namespace
} // namespace vaskel
