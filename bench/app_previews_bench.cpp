// The window over a roll of many artworks, as the operator meets it: a generated QA folder whose
// autosaved roll holds 300 artworks of 3000 × 2000-pixel JPEGs, opened by the real model and
// window at 1440 × 940 on a screen of that size (the offscreen platform, no print scheduler: the
// window's refresh does nothing), and an import of 50 generated images (JPEGs and PNGs of several
// sizes) through the model's own import.
//
// Counters: settle_s (from making the model to the end of the preview restoration, when the window
// is no longer busy), ready_s (until, beyond that, every preview is in at the density the canvas
// draws it at and none is being read or reduced any more), max_stall_ms (the longest time the GUI
// thread went without turning its event loop from the window's making until then), gui_cpu_s and
// cpu_s (the processor time of the GUI thread and of the whole process until then), resident_MiB
// (the process's resident memory then), MiB_per_artwork (the growth of resident memory from before
// the model until then, over the artworks), import_s and decode_s (the import's wall time, and
// that of measuring the same files on every processor at once, each decoded as the import decodes
// it: reduced while it is read, a JPEG by its decoder's scaling, to the preview the import kept),
// import_over_decode (their ratio),
// and load_1m (the machine's load average when the case began: the machine is shared, figures
// taken under load are slower). Every case runs once.
#include "app_bench_support.h"
#include "base/worker_pool.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t rollArtworks = 300;
constexpr std::size_t importedImages = 50;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void restoredRoll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const fs::path qa = folder.path().toStdString();
        const std::vector<fs::path> files = bench::writeImages(qa / "images", rollArtworks, [](std::size_t index) {
            return std::pair(std::to_string(index) + ".jpg", bench::jpeg(3000, 2000, index, 300));
        });
        RollWorkspaceFile record;
        for (const fs::path& file : files) {
            const FileURL url = *FileURL::fromPath(file);
            record.layout.append(RollArtwork::make(QUuid::createUuid(), url, std::nullopt, 3000, 2000, 10, 20.0 / 3, 10, 0, 0, 0), 0);
        }
        record.selection = record.layout.items.front().id;
        record.write(qa / "roll-layout.json");
        state.counters["load_1m"] = bench::loadAverage();
        const double before = bench::residentMiB();
        state.ResumeTiming();

        bool restored = false;
        std::optional<bench::Workspace> workspace;
        const std::vector<bench::Span> spans = bench::measure(
            [&] {
                workspace.emplace(qa, std::make_unique<bench::AnsweringDialogs>(std::nullopt, QStringList{}),
                                  [&] { restored = true; });
            },
            {[&] { return restored; }, [&] { return workspace->ready(); }}, bench::StartStalls::ignore);
        // The first paint of what the window shows.
        workspace->window->repaint();
        QCoreApplication::processEvents();
        state.counters["settle_s"] = spans[0].seconds;
        state.counters["ready_s"] = spans[1].seconds;
        state.counters["max_stall_ms"] = spans[1].longestStallMs;
        state.counters["gui_cpu_s"] = spans[1].guiProcessorSeconds;
        state.counters["cpu_s"] = spans[1].processorSeconds;
        state.counters["resident_MiB"] = bench::residentMiB();
        state.counters["MiB_per_artwork"] = (bench::residentMiB() - before) / double(rollArtworks);
        if (!workspace->model->rollLoadWarnings().empty() || workspace->model->artworkPreviews().size() != rollArtworks) {
            state.SkipWithError("not every preview was restored");
        }
    }
}

void importOverDecode(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const fs::path qa = folder.path().toStdString();
        // JPEGs at and above the preview cap, smaller PNGs.
        const std::vector<fs::path> files = bench::writeImages(qa / "images", importedImages, [](std::size_t index) {
            if (index % 3 == 2) {
                const std::uint32_t side = 1200 + std::uint32_t(index) * 20;
                return std::pair(std::to_string(index) + ".png",
                                 testing::writePng({.width = side, .height = side * 3 / 4, .samples = bench::picture(index)}));
            }
            const std::uint32_t width = index % 2 == 0 ? 3000 : 4800;
            return std::pair(std::to_string(index) + ".jpg", bench::jpeg(width, width * 2 / 3, index, 300));
        });
        state.counters["load_1m"] = bench::loadAverage();

        QStringList chosen;
        for (const fs::path& file : files) {
            chosen << QString::fromStdString(file.native());
        }
        bool restored = false;
        bench::Workspace workspace(qa, std::make_unique<bench::AnsweringDialogs>(std::nullopt, chosen), [&] { restored = true; });
        bench::waitUntil([&] { return restored; });
        auto start = std::chrono::steady_clock::now();
        workspace.model->importRollArtworks();
        bench::waitUntil([&] { return !workspace.model->busy(); });
        const double import = secondsSince(start);
        const std::vector<RollArtwork>& imported = workspace.model->rollLayout().items;
        if (imported.size() != importedImages) {
            state.SkipWithError("not every image was imported");
            continue;
        }

        // The same measuring and decoding, each file reduced as it is read to the preview the
        // import kept of it.
        std::vector<std::uint32_t> sides;
        for (const RollArtwork& artwork : imported) {
            const Raster& kept = workspace.model->metadata(artwork)->preview;
            sides.push_back(std::max(kept.width, kept.height));
        }
        start = std::chrono::steady_clock::now();
        {
            WorkerPool workers;
            workers.forEach(imported.size(), [&](std::size_t index) {
                benchmark::DoNotOptimize(ImageMetadata::load(imported[index].sourceURL, {}, nullptr,
                                                             [side = sides[index]](const ImageMetadata&) { return side; }));
            });
        }
        const double decode = secondsSince(start);
        state.SetIterationTime(import);
        state.counters["import_s"] = import;
        state.counters["decode_s"] = decode;
        state.counters["import_over_decode"] = import / decode;
    }
}

BENCHMARK(restoredRoll)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(importOverDecode)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace vaskel

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    vaskel::bench::useOffscreenScreen(std::filesystem::path(settings.path().toStdString()) / "screen.json");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
