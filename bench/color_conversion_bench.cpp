// Converting a 216-megapixel artwork (18000 × 12000 RGB) to the printer's CMYK profile before it goes
// on the roll. "peak_MiB" is ru_maxrss, the high-water mark of the whole process, so the 8-bit case
// runs first and the 16-bit figure covers both; "pixels_MiB" is the source plus the result, what the
// conversion cannot do without, so the excess over it is the conversion's own overhead.
#include "icc_fixtures.h"
#include "kit/color/color_processor.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <lcms2.h>

namespace vaskel {
namespace {

constexpr std::uint32_t width = 18000;
constexpr std::uint32_t height = 12000;

// Ramps with a little texture, so the engine's cache of the last pixel rarely hits.
Raster artwork(std::uint8_t bitsPerComponent, const QByteArray& sourceICC)
{
    const std::uint32_t maximum = bitsPerComponent == 8 ? 0xFF : 0xFFFF;
    const std::size_t bytesPerSample = bitsPerComponent / 8;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * 3 * bytesPerSample);
    std::uint8_t* out = pixels->data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t texture = (x * 7 + y * 13) % 61;
            const std::uint32_t samples[3] = {std::uint32_t(std::uint64_t(x) * maximum / width),
                                              std::uint32_t(std::uint64_t(y) * maximum / height),
                                              (texture * maximum / 60 + x + y) % (maximum + 1)};
            for (const std::uint32_t sample : samples) {
                if (bitsPerComponent == 8) {
                    *out++ = std::uint8_t(sample);
                } else {
                    const std::uint16_t wide = std::uint16_t(sample);
                    std::memcpy(out, &wide, sizeof wide);
                    out += sizeof wide;
                }
            }
        }
    }
    Raster raster;
    raster.width = width;
    raster.height = height;
    raster.bitsPerComponent = bitsPerComponent;
    raster.model = RasterColorModel::rgb;
    raster.colorProfile = sourceICC;
    raster.pixels = std::move(pixels);
    return raster;
}

void toPrinterCmyk(benchmark::State& state)
{
    const QByteArray sourceICC = testing::icc::saved(cmsCreate_sRGBProfile());
    const QByteArray outputICC = testing::icc::cmykPrinter();
    if (sourceICC.isEmpty() || outputICC.isEmpty()) {
        state.SkipWithError("the colour engine cannot save the profiles");
        return;
    }
    const Raster image = artwork(std::uint8_t(state.range(0)), sourceICC);
    const SourceColorProfile source{sourceICC, QStringLiteral("sRGB")};
    const ColorWorkflow workflow{ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, true};

    std::size_t resultBytes = 0;
    for (auto _ : state) {
        try {
            const Raster converted = ColorProcessor::apply(image, source, workflow, outputICC);
            benchmark::DoNotOptimize(converted.pixels->data());
            resultBytes = converted.pixels->size();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
    state.counters["pixels_MiB"] = double(image.pixels->size() + resultBytes) / (1024 * 1024);
}
BENCHMARK(toPrinterCmyk)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace vaskel
