// Opening a saved layout of many artworks in the running window, as the operator does with
// Layout File ▸ Open Layout…: the model and the whole window (offscreen, 1440 × 940 on a screen of
// that size, no print scheduler) over a QA folder of generated originals. Every case runs once.
//
// - openLayout/artworks:1000 and 5000 open a roll as an operator has one: artworks whose originals
//   are 1200 × 1800-pixel JPEGs at 100 ppi, printed at 12 × 18 inches, three to a row of a 60-inch
//   roll (1,000 files, copies of four generated ones; at 5,000 artworks each file is used five
//   times). Once it is ready the canvas is zoomed to its largest, scrolled across the whole roll at
//   that zoom and zoomed back to the roll's width.
// - openTaggedLayout/artworks:1000 opens the same roll with every original tagged with the
//   program's sRGB profile (an import judges each file's profile, a preview is converted through
//   it for the screen), without the zoom and the scroll.
// - openSmallOriginals/artworks:5000: one 96 × 64-pixel PNG per artwork, so that the figures show
//   what grows with the number of artworks rather than the cost of decoding.
// - arrangeRoll/artworks:1000 and 5000: Auto Pack in the window over its autosaved roll of artworks
//   of mixed sizes (printed 2 to 16 inches wide, shelved row by row in list order; their originals
//   a few small PNGs they share), once the start has restored the previews.
//
// Counters, for N artworks, from the menu command on:
// - open_N_s until the model has restored the previews (the window is no longer busy: Export is
//   enabled) and every view has caught up; open_N_max_stall_ms the longest time the GUI thread
//   went without turning its event loop until then (what an operator's click waits for at worst,
//   the largest gap between the beats of a 2 ms timer, less the 2 ms); open_N_gui_cpu_s the
//   processor time the GUI thread spent until then.
// - ready_N_s until, beyond that, every preview is in at the density the canvas draws it at and
//   none is being read or reduced any more; max_stall_ms the longest stall until then; gui_cpu_s
//   and cpu_s the processor time of the GUI thread and of the whole process until then;
//   resident_MiB the process's resident memory then.
// - After the zoom to the largest (the zoom buttons' limit): zoom_in_visible_s until every artwork
//   the canvas shows has a preview as fine as it is drawn (is sharp), zoom_in_ready_s until no
//   preview is being read or reduced any more, zoom_in_cpu_s the process's processor time and
//   zoom_in_resident_MiB the resident memory then.
// - The scroll across the whole roll at that zoom, a view's height at a time from the roll's start
//   to its end and at each the width a view's width at a time (zoom_scroll_stops places, as an
//   operator stops the view), going on at each stop once the artworks shown are sharp:
//   zoom_scroll_s its time, scroll_sharp_mean_s and scroll_sharp_max_s how long the artworks shown
//   took to become sharp after the view stopped, zoom_scroll_peak_MiB the largest resident memory
//   during it.
// - Back at the roll's width: zoom_out_ready_s until every preview fits it again, zoom_out_cpu_s
//   and zoom_out_resident_MiB then (to compare with resident_MiB); zoom_cpu_s the process's
//   processor time from the zoom until then, the scroll included; zoom_max_stall_ms the longest
//   stall of the zoom, the scroll and the way back.
// - arrange_N_s from the click on Auto Pack until the packed layout is in (the window is no longer
//   busy) and every view has caught up; arrange_N_max_stall_ms and arrange_N_gui_cpu_s as for
//   opening.
// - load_1m, the machine's load average when the case began (the machine is shared: read a figure
//   with it).
//
//     build/release/bin/app_open_layout_bench
#include "app/model/roll_workspace_file.h"
#include "app/views/roll/canvas_geometry.h"
#include "app/views/roll/roll_board_view.h"
#include "app/views/roll/roll_canvas_widget.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/content_view.h"
#include "app/views/window/file_commands.h"
#include "app_bench_support.h"
#include "kit/color/system_srgb_profile.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using bench::Span;

// bench::rowsOnRoll() of `originals`, saved as the layout file `folder` holds.
fs::path writeLayout(const fs::path& folder, const std::vector<fs::path>& originals, std::int64_t pixelWidth,
                     std::int64_t pixelHeight, double width, double height)
{
    RollWorkspaceFile file;
    file.layout = bench::rowsOnRoll(originals, pixelWidth, pixelHeight, width, height);
    file.selection = file.layout.items.front().id;
    const fs::path saved = folder / "opened-layout.json";
    file.write(saved);
    return saved;
}

// A `width` × `height`-pixel PNG at 16 ppi in one colour of the hue `hue`.
QByteArray smallOriginal(std::uint32_t width, std::uint32_t height, int hue)
{
    const QColor colour = QColor::fromHsv(hue % 360, 160, 200);
    const auto dotsPerMetre = std::uint32_t(std::lround(16 / 0.0254));
    return testing::writePng({.width = width,
                              .height = height,
                              .samples = testing::solid({std::uint16_t(colour.red()), std::uint16_t(colour.green()),
                                                         std::uint16_t(colour.blue())}),
                              .phys = testing::PngPhys{.x = dotsPerMetre, .y = dotsPerMetre}});
}

// `count` generated 96 × 64-pixel PNGs at 16 ppi, each a different colour.
std::vector<fs::path> writeSmallOriginals(const fs::path& folder, std::size_t count)
{
    return bench::writeImages(folder, count, [](std::size_t index) {
        return std::pair(bench::artworkName(index, ".png"), smallOriginal(96, 64, int(index * 37)));
    });
}

// The autosaved workspace in `folder` of `count` artworks printed 2 to 16 inches wide on the
// quarter-inch grid, shelved row by row in list order, whose originals are six small PNGs of
// different proportions.
void writeMixedSizeRoll(const fs::path& folder, std::size_t count)
{
    struct Original {
        std::uint32_t width;
        std::uint32_t height;
    };
    constexpr Original originals[] = {{96, 64}, {64, 96}, {120, 40}, {80, 80}, {50, 100}, {100, 75}};
    std::vector<ImageMetadata> images;
    for (const auto& [width, height] : originals) {
        const fs::path path = folder / ("Original " + std::to_string(width) + "x" + std::to_string(height) + ".png");
        testing::writeFile(path, smallOriginal(width, height, int(width) * 3));
        images.push_back(ImageMetadata::load(*FileURL::fromPath(path)));
    }
    std::mt19937 random(4711);
    std::uniform_int_distribution<std::size_t> pick(0, images.size() - 1);
    std::uniform_int_distribution<int> quarters(8, 64);
    RollWorkspaceFile file;
    file.layout.widthInches = bench::rollWidth;
    for (std::size_t index = 0; index < count; ++index) {
        const ImageMetadata& image = images[pick(random)];
        file.layout.items.push_back(RollArtwork::make(QUuid::createUuid(), image.url, std::nullopt, image.pixelWidth,
                                                      image.pixelHeight, image.originalWidthInches,
                                                      image.originalHeightInches, quarters(random) / 4.0, 0, 0, 0));
    }
    file.layout.items = *file.layout.shelfArrangement(0);
    file.selection = file.layout.items.front().id;
    file.write(folder / RollWorkspaceFile::autosaveFileName);
}

// Whether every artwork the canvas shows has a preview at least as fine as the canvas draws it.
bool shownPreviewsSharp(const VaskelModel& model, const RollBoardView& board)
{
    const RollCanvasWidget& canvas = board.canvas();
    const std::optional<CanvasGeometry>& geometry = canvas.geometry();
    if (!geometry) {
        return false;
    }
    const QRectF shown = QRectF(board.scrollArea().viewport()->rect()).translated(-canvas.pos());
    const double density = geometry->scale() * canvas.devicePixelRatioF();
    return std::ranges::all_of(geometry->artworks(), [&](const CanvasGeometry::Artwork& drawn) {
        if (!drawn.layer.intersects(shown)) {
            return true;
        }
        const RollArtwork& artwork = canvas.layout().items.at(drawn.index);
        const ImageMetadata* held = model.metadata(artwork);
        const double side = std::ceil(density * std::max(artwork.widthInches, artwork.heightInches()));
        const auto original = double(std::min<std::int64_t>(ImageMetadata::previewMaximum,
                                                            std::max(artwork.pixelWidth, artwork.pixelHeight)));
        return held != nullptr && double(std::max(held->preview.width, held->preview.height)) >= std::min(side, original);
    });
}

// The scroll positions that take the canvas of `area` across the whole roll: a view's height at a
// time from the roll's start to its end, at each the width a view's width at a time, to and fro.
std::vector<QPoint> stopsAcrossTheRoll(const QScrollArea& area)
{
    const auto positions = [](const QScrollBar& bar) {
        std::vector<int> values;
        for (int value = bar.minimum(); value < bar.maximum(); value += std::max(1, bar.pageStep())) {
            values.push_back(value);
        }
        values.push_back(bar.maximum());
        return values;
    };
    const std::vector<int> across = positions(*area.horizontalScrollBar());
    std::vector<QPoint> stops;
    bool rightwards = true;
    for (const int y : positions(*area.verticalScrollBar())) {
        for (std::size_t step = 0; step < across.size(); ++step) {
            stops.emplace_back(across[rightwards ? step : across.size() - 1 - step], y);
        }
        rightwards = !rightwards;
    }
    return stops;
}

// The originals a case opens: `write(folder, count)` writes them, each `pixelWidth` ×
// `pixelHeight` pixels and printed `width` × `height` inches.
struct Originals {
    std::function<std::vector<fs::path>(const fs::path& folder, std::size_t count)> write;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    double width = 0;
    double height = 0;
};

// Opens a layout of state.range(0) artworks of `originals` in the window, once its start has
// settled, and waits until the window is ready; sets the open and ready counters, then runs
// `afterwards` on the ready window.
void openRoll(benchmark::State& state, const Originals& originals,
              const std::function<void(benchmark::State&, bench::Workspace&)>& afterwards = {})
{
    const auto count = std::size_t(state.range(0));
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    const fs::path layout = writeLayout(root, originals.write(root / "artworks", count), originals.pixelWidth,
                                        originals.pixelHeight, originals.width, originals.height);
    bool started = false;
    bench::Workspace workspace(
        root / "workspace",
        std::make_unique<bench::AnsweringDialogs>(QString::fromStdString(layout.string()), QStringList{}),
        [&] { started = true; });
    bench::waitUntil([&] { return started; });
    // What the window posted as it was shown, so that the measure begins with the menu command.
    QCoreApplication::processEvents();
    VaskelModel& model = *workspace.model;
    const auto restored = [&] {
        return model.rollLayout().items.size() == count && !model.busy() && model.artworkPreviews().size() == count;
    };

    for (auto _ : state) {
        state.counters["load_1m"] = bench::loadAverage();
        const std::vector<Span> spans = bench::measure([&] { workspace.window->commands().openLayout().trigger(); },
                                                       {restored, [&] { return workspace.ready(); }});
        const std::string name = "open_" + std::to_string(count);
        state.counters[name + "_s"] = spans[0].seconds;
        state.counters[name + "_max_stall_ms"] = spans[0].longestStallMs;
        state.counters[name + "_gui_cpu_s"] = spans[0].guiProcessorSeconds;
        state.counters["ready_" + std::to_string(count) + "_s"] = spans[1].seconds;
        state.counters["max_stall_ms"] = spans[1].longestStallMs;
        state.counters["gui_cpu_s"] = spans[1].guiProcessorSeconds;
        state.counters["cpu_s"] = spans[1].processorSeconds;
        state.counters["resident_MiB"] = bench::residentMiB();
        state.SetIterationTime(spans[1].seconds);
        if (!model.rollLoadWarnings().empty()) {
            state.SkipWithError("not every preview was restored");
        }
        if (afterwards) {
            afterwards(state, workspace);
        }
    }
    workspace.window->close();
}

// The canvas zoomed to its largest, scrolled across the whole roll and back to the roll's width.
void zoomScrollAndBack(benchmark::State& state, bench::Workspace& workspace)
{
    VaskelModel& model = *workspace.model;
    const RollBoardView& board = workspace.window->content().rollWorkspace().board();
    const RollCanvasWidget& canvas = board.canvas();
    const QScrollArea& area = board.scrollArea();
    const double fitted = canvas.geometry()->scale();
    const auto zoomedTo = [&](double zoom) { return canvas.geometry()->scale() == fitted * zoom; };
    const double processor = bench::processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const std::vector<Span> zoomingIn = bench::measure(
        [&] { model.setRollZoom(CanvasGeometry::largestZoom); },
        {[&] { return zoomedTo(CanvasGeometry::largestZoom) && shownPreviewsSharp(model, board); },
         [&] { return workspace.ready(); }});
    state.counters["zoom_in_visible_s"] = zoomingIn[0].seconds;
    state.counters["zoom_in_ready_s"] = zoomingIn[1].seconds;
    state.counters["zoom_in_cpu_s"] = zoomingIn[1].processorSeconds;
    state.counters["zoom_in_resident_MiB"] = bench::residentMiB();

    // At each stop, from the scroll on, until the artworks shown are sharp.
    const std::vector<QPoint> stops = stopsAcrossTheRoll(area);
    std::vector<double> sharp;
    QElapsedTimer stopped;
    const auto stopAt = [&](const QPoint& stop) {
        area.horizontalScrollBar()->setValue(stop.x());
        area.verticalScrollBar()->setValue(stop.y());
        stopped.start();
    };
    bench::resetPeakResident();
    const std::vector<Span> scrolling = bench::measure([&] { stopAt(stops.front()); }, {[&] {
        if (!shownPreviewsSharp(model, board)) {
            return false;
        }
        sharp.push_back(double(stopped.nsecsElapsed()) / 1e9);
        if (sharp.size() == stops.size()) {
            return true;
        }
        stopAt(stops[sharp.size()]);
        return false;
    }});
    state.counters["zoom_scroll_peak_MiB"] = bench::peakResidentMiB();
    state.counters["zoom_scroll_s"] = scrolling[0].seconds;
    state.counters["zoom_scroll_stops"] = double(stops.size());
    state.counters["scroll_sharp_mean_s"] = std::accumulate(sharp.begin(), sharp.end(), 0.0) / double(sharp.size());
    state.counters["scroll_sharp_max_s"] = std::ranges::max(sharp);

    const std::vector<Span> zoomingOut =
        bench::measure([&] { model.setRollZoom(1); }, {[&] { return zoomedTo(1) && workspace.ready(); }});
    state.counters["zoom_out_ready_s"] = zoomingOut[0].seconds;
    state.counters["zoom_out_cpu_s"] = zoomingOut[0].processorSeconds;
    state.counters["zoom_out_resident_MiB"] = bench::residentMiB();
    state.counters["zoom_cpu_s"] = bench::processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processor;
    state.counters["zoom_max_stall_ms"] =
        std::max({zoomingIn[1].longestStallMs, scrolling[0].longestStallMs, zoomingOut[0].longestStallMs});
}

void openLayout(benchmark::State& state)
{
    openRoll(state, {[](const fs::path& folder, std::size_t count) { return bench::writeJpegOriginals(folder, count); }, 1200,
                     1800, 12, 18},
             zoomScrollAndBack);
}
BENCHMARK(openLayout)->ArgName("artworks")->Arg(1000)->Arg(5000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The same roll with every original tagged with the program's sRGB profile, as cameras and
// editors tag their files: each import judges the profile, each preview is converted through it.
void openTaggedLayout(benchmark::State& state)
{
    openRoll(state, {[](const fs::path& folder, std::size_t count) {
                         return bench::writeJpegOriginals(folder, count, systemSRGBProfile());
                     },
                     1200, 1800, 12, 18});
}
BENCHMARK(openTaggedLayout)->ArgName("artworks")->Arg(1000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void openSmallOriginals(benchmark::State& state)
{
    openRoll(state, {writeSmallOriginals, 96, 64, 6, 4});
}
BENCHMARK(openSmallOriginals)->ArgName("artworks")->Arg(5000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void arrangeRoll(benchmark::State& state)
{
    const auto count = std::size_t(state.range(0));
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    writeMixedSizeRoll(root / "workspace", count);
    bench::Workspace workspace(root / "workspace", std::make_unique<bench::AnsweringDialogs>(std::nullopt, QStringList{}));
    bench::waitUntil([&] { return workspace.ready(); });
    VaskelModel& model = *workspace.model;
    const RollLayout shelved = model.rollLayout();

    for (auto _ : state) {
        state.counters["load_1m"] = bench::loadAverage();
        bool clicked = false;
        const std::vector<Span> spans = bench::measure(
            [&] {
                workspace.window->content().rollWorkspace().autoPackButton().click();
                clicked = true;
            },
            {[&] { return clicked && !model.busy(); }});
        const std::string name = "arrange_" + std::to_string(count);
        state.counters[name + "_s"] = spans[0].seconds;
        state.counters[name + "_max_stall_ms"] = spans[0].longestStallMs;
        state.counters[name + "_gui_cpu_s"] = spans[0].guiProcessorSeconds;
        state.SetIterationTime(spans[0].seconds);
        if (model.rollLayout() == shelved) {
            state.SkipWithError("Auto Pack left the shelved roll as it was");
        }
    }
    workspace.window->close();
}
BENCHMARK(arrangeRoll)->ArgName("artworks")->Arg(1000)->Arg(5000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
} // namespace vaskel

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    vaskel::bench::useOffscreenScreen(std::filesystem::path(settings.path().toStdString()) / "screen.json");
    QApplication application(argc, argv);
    vaskel::VaskelTheme::apply(application);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
