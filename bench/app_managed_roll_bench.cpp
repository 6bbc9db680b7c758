// Whole rolls exported with the program's colour management, as an operator exports them: 200 and
// 1,000 artworks whose originals are 1200 × 1800-pixel JPEGs at 100 ppi tagged with the program's
// sRGB profile, printed at 12 × 18 inches three to a row of a 60-inch roll (1,000 files, copies
// of four generated ones, about 1 GB in the temporary folder), rendered to one PDF converted to a
// real output profile: Ghostscript's sRGB and colord's Rec. 709 (tone curves of many entries,
// which the colour engine inverts for an output profile) and Ghostscript's CMYK press profile
// (lookup tables), or to a generated press profile of the size vendors ship for roll printers,
// 1 MiB of 16-bit lookup tables (press_profile.h). Preflight and drawing judge both profiles for
// every artwork. Each render runs in a child forked from this process before it has judged any
// profile, as a fresh start of the program: no case profits from what an earlier one judged.
// Every case runs once.
//
// Counters: cpu_s (the render's processor time, all threads), cpu_per_artwork_ms, wall_s and
// load_1m (the machine's load average when the case began: the machine may be shared).
//
//     build/release/bin/app_managed_roll_bench --benchmark_filter='artworks:200'
#include "app_bench_support.h"
#include "base/file_bytes.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/pdf/roll_pdf_renderer.h"

#include "forked_child.h"
#include "press_profile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

struct Originals {
    QTemporaryDir folder;
    std::vector<fs::path> files;
    std::string error;

    Originals()
    {
        try {
            files = bench::writeJpegOriginals(fs::path(folder.path().toStdString()) / "artworks", 1000, systemSRGBProfile());
        } catch (const std::exception& failure) {
            error = failure.what();
        }
    }
};

const Originals& originals()
{
    static const Originals written;
    return written;
}

// Seconds of wall time and of processor time the render took in its child, or the reason the
// child gave none.
struct RenderFigures {
    double wall = 0;
    double cpu = 0;
    std::string error;
};

RenderFigures renderInChild(const RollLayout& layout, const FileURL& destination, const QByteArray& outputICC)
{
    const ColorWorkflow workflow{ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, true};
    const std::optional<std::string> report = resultInForkedChild([&] {
        const double cpuBefore = bench::processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        try {
            RollPDFRenderer::render(layout, QStringLiteral("App-managed roll"), destination, workflow, outputICC);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        const double figures[] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                  bench::processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore};
        return std::string(reinterpret_cast<const char*>(figures), sizeof figures) + error;
    });
    double figures[2] = {};
    if (!report || report->size() < sizeof figures) {
        return {.error = "the child running the render was lost"};
    }
    std::memcpy(figures, report->data(), sizeof figures);
    return {figures[0], figures[1], report->substr(sizeof figures)};
}

void appManagedRoll(benchmark::State& state, const std::function<QByteArray()>& outputProfile)
{
    const Originals& art = originals();
    if (!art.error.empty()) {
        state.SkipWithError(art.error.c_str());
        return;
    }
    QByteArray outputICC;
    try {
        outputICC = outputProfile();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const auto count = std::size_t(state.range(0));
    const RollLayout layout =
        bench::rowsOnRoll(std::vector(art.files.begin(), art.files.begin() + std::ptrdiff_t(count)), 1200, 1800, 12, 18);
    const fs::path output = fs::path(art.folder.path().toStdString()) / "roll.pdf";
    for (auto _ : state) {
        state.counters["load_1m"] = bench::loadAverage();
        const RenderFigures figures = renderInChild(layout, *FileURL::fromPath(output), outputICC);
        if (!figures.error.empty()) {
            state.SkipWithError(figures.error.c_str());
            return;
        }
        state.SetIterationTime(figures.wall);
        state.counters["wall_s"] = figures.wall;
        state.counters["cpu_s"] = figures.cpu;
        state.counters["cpu_per_artwork_ms"] = figures.cpu * 1000 / double(count);
    }
    fs::remove(output);
}

// A profile file missing from the system stops its cases with the file's name.
const bool rollCasesRegistered = [] {
    const std::pair<const char*, std::function<QByteArray()>> profiles[] = {
        {"ghostscript_srgb", [] { return readFileBytes("/usr/share/color/icc/ghostscript/srgb.icc"); }},
        {"colord_rec709", [] { return readFileBytes("/usr/share/color/icc/colord/Rec709.icc"); }},
        {"ghostscript_default_cmyk", [] { return readFileBytes("/usr/share/color/icc/ghostscript/default_cmyk.icc"); }},
        {"press_lut16_1MiB", bench::pressProfile},
    };
    for (const auto& [name, read] : profiles) {
        benchmark::RegisterBenchmark((std::string("appManagedRoll/") + name).c_str(), appManagedRoll, read)
            ->ArgName("artworks")->Arg(200)->Arg(1000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
    }
    return true;
}();

} // namespace
} // namespace vaskel
