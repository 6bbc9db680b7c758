// Converting a 216-megapixel artwork (18000 × 12000 RGB) to the printer's CMYK profile before it goes
// on the roll. "peak_MiB" is ru_maxrss, the high-water mark of the whole process, so the 8-bit case
// runs first and the 16-bit figure covers both; "pixels_MiB" is the source plus the result, what the
// conversion cannot do without, so the excess over it is the conversion's own overhead.
//
// Beside it, what the profile gate costs for one output profile (ColorProcessor::parseICC as the
// output of a conversion), for real profiles of the system, for a matrix profile of 64 KiB whose
// tone curves are tables and for a press profile of 1 MiB of 16-bit lookup tables, the size
// vendors ship for roll printers (press_profile.h): outputVerdict/NAME/first judges bytes not
// judged before in the run (the header's creator field changes at every iteration), as an
// operator's first import of a profile or first export to it; outputVerdict/NAME/again judges the
// same bytes every time, as every later preflight and drawing of an artwork does.
//
// What the verdicts keep: distinctPressVerdicts/1000 judges 1,000 press profiles of 1 MiB, each
// with a creator field of its own, as a run that meets a new profile at every import would;
// resident_MiB is the process's resident memory after them and resident_growth_MiB its growth
// over the case. Run it alone (--benchmark_filter=distinctPressVerdicts) for a figure of its own:
// the other cases' verdicts and freed blocks stay in the process.
#include "base/file_bytes.h"
#include "icc_fixtures.h"
#include "kit/color/color_processor.h"
#include "press_profile.h"
#include "process_memory.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// An RGB display profile of 64 KiB: sRGB's primaries, each tone curve a table of 10,900 entries,
// for gammas of 2.1, 2.2 and 2.3 (curves alike would be saved once for all three).
QByteArray tabulatedCurvesProfile()
{
    constexpr std::size_t entries = 10900;
    using Curve = std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)>;
    std::vector<Curve> curves;
    for (const double gamma : {2.1, 2.2, 2.3}) {
        std::vector<cmsUInt16Number> table(entries);
        for (std::size_t index = 0; index < entries; ++index) {
            table[index] = cmsUInt16Number(std::lround(std::pow(double(index) / (entries - 1), gamma) * 0xFFFF));
        }
        curves.emplace_back(cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(entries), table.data()), cmsFreeToneCurve);
    }
    cmsToneCurve* const transfer[] = {curves[0].get(), curves[1].get(), curves[2].get()};
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    return testing::icc::saved(cmsCreateRGBProfile(&white, &primaries, transfer));
}

// The creator field of a profile never judged before in the process, repetitions of a case included.
std::uint32_t newCreator()
{
    static std::uint32_t creator = 0;
    return ++creator;
}

void outputVerdict(benchmark::State& state, const std::function<QByteArray()>& read, bool again)
{
    QByteArray profile;
    try {
        profile = read();
        ColorProcessor::parseICC(profile, true);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            profile = testing::icc::with32(profile, 80, newCreator());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(ColorProcessor::parseICC(profile, true));
    }
    state.counters["profile_KiB"] = double(profile.size()) / 1024;
}

// The file at `path`; a missing one stops its cases with the reason.
std::function<QByteArray()> systemProfile(const char* path)
{
    return [path] { return readFileBytes(path); };
}

const bool verdictCasesRegistered = [] {
    const std::pair<const char*, std::function<QByteArray()>> profiles[] = {
        {"ghostscript_srgb", systemProfile("/usr/share/color/icc/ghostscript/srgb.icc")},
        {"free_srgb", systemProfile("/usr/share/color/icc/sRGB.icc")},
        {"colord_rec709", systemProfile("/usr/share/color/icc/colord/Rec709.icc")},
        {"colord_pal_secam", systemProfile("/usr/share/color/icc/colord/PAL-RGB.icc")},
        {"colord_ntsc", systemProfile("/usr/share/color/icc/colord/NTSC-RGB.icc")},
        {"colord_smpte_c", systemProfile("/usr/share/color/icc/colord/SMPTE-C-RGB.icc")},
        {"ghostscript_default_cmyk", systemProfile("/usr/share/color/icc/ghostscript/default_cmyk.icc")},
        {"ghostscript_ps_cmyk", systemProfile("/usr/share/color/icc/ghostscript/ps_cmyk.icc")},
        {"tabulated_curves_64KiB", tabulatedCurvesProfile},
        {"press_lut16_1MiB", bench::pressProfile},
    };
    for (const auto& [name, read] : profiles) {
        for (const bool again : {false, true}) {
            const std::string caseName = std::string("outputVerdict/") + name + (again ? "/again" : "/first");
            benchmark::RegisterBenchmark(caseName.c_str(), outputVerdict, read, again)->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

void distinctPressVerdicts(benchmark::State& state)
{
    const QByteArray press = bench::pressProfile();
    const double before = bench::residentMiB();
    for (auto _ : state) {
        for (std::int64_t judged = 0; judged < state.range(0); ++judged) {
            try {
                benchmark::DoNotOptimize(ColorProcessor::parseICC(testing::icc::with32(press, 80, newCreator()), true));
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
                return;
            }
        }
    }
    state.counters["resident_MiB"] = bench::residentMiB();
    state.counters["resident_growth_MiB"] = bench::residentMiB() - before;
}
BENCHMARK(distinctPressVerdicts)->Arg(1000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace vaskel
