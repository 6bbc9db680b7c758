// Embedding a 216-megapixel artwork (18000 × 12000 8-bit RGB) in the roll PDF with each compression
// engine, on one worker thread and on one per processor (threads 0), finish() and its fsync included. "peak_MiB" is ru_maxrss, the high-water mark of the
// whole process; the artwork is built once before the first run, so the excess over "image_MiB"
// is what the writer holds on top of the pixels. "output_MiB" is the size of the file.
#include "kit/pdf/pdf_writer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t width = 18000;
constexpr std::uint32_t height = 12000;

// Smooth ramps, as in skies and skin, under the grain of a camera sensor (±3 levels per sample).
const Raster& artwork()
{
    static const Raster image = [] {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * 3);
        std::uint8_t* out = pixels->data();
        std::uint32_t random = 0x9E3779B9;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                const int ramps[3] = {int(std::uint64_t(x) * 255 / width), int(std::uint64_t(y) * 255 / height),
                                      std::abs(int((x + y) % 1200) - 600) * 255 / 600};
                for (int channel = 0; channel < 3; ++channel) {
                    const int grain = int((random >> (channel * 8)) % 7) - 3;
                    *out++ = std::uint8_t(std::clamp(ramps[channel] + grain, 0, 255));
                }
            }
        }
        Raster raster;
        raster.width = width;
        raster.height = height;
        raster.bitsPerComponent = 8;
        raster.model = RasterColorModel::rgb;
        raster.pixels = std::move(pixels);
        return raster;
    }();
    return image;
}

void embedArtwork(benchmark::State& state)
{
    const Raster& image = artwork();
    const fs::path file = fs::temp_directory_path() / ("pdf_writer_bench_" + std::to_string(::getpid()) + ".pdf");
    // 300 pixels per inch: a 60 × 40 inch print.
    const Rect placement{0, 0, width * 72.0 / 300, height * 72.0 / 300};
    std::uintmax_t outputBytes = 0;
    for (auto _ : state) {
        try {
            PDFCompression compression;
            compression.engine = state.range(0) == 0 ? DeflateEngine::isal : DeflateEngine::zlib;
            compression.level = int(state.range(1));
            compression.threads = unsigned(state.range(2));
            PDFWriter writer(file, placement.width, placement.height, QStringLiteral("bench"), QStringLiteral("bench"),
                             compression);
            writer.drawImage(image, placement);
            writer.finish();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        outputBytes = fs::file_size(file);
    }
    fs::remove(file);

    state.SetBytesProcessed(std::int64_t(image.pixels->size()) * state.iterations());
    state.counters["image_MiB"] = double(image.pixels->size()) / (1024 * 1024);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
    state.counters["output_MiB"] = double(outputBytes) / (1024 * 1024);
    state.counters["output_ratio"] = double(outputBytes) / double(image.pixels->size());
}
// Engine 0 is ISA-L, 1 zlib.
BENCHMARK(embedArtwork)
    ->ArgNames({"engine", "level", "threads"})
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Args({0, 3, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 6, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace vaskel
