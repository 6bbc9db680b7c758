// Opening a saved layout of many artworks in the running window, as the operator does with
// Layout File ▸ Open Layout…: the model and the whole window (offscreen, 1440 × 940, no print
// scheduler) over a QA folder of generated originals, one small PNG per artwork, so that the
// figures show what grows with the number of artworks rather than the cost of decoding.
//
// Counters, for N artworks: open_N_s, the wall time from the menu command until the previews are
// restored and every view has caught up; open_N_max_stall_ms, the longest time the GUI thread
// went without turning its event loop (what an operator's click waits for at worst, measured as
// the largest gap between the beats of a 2 ms timer, less the 2 ms); open_N_gui_cpu_s, the
// processor time the GUI thread spent meanwhile (the rest of open_N_s is the workers' reading of
// the originals and the waiting between them); load_1m, the machine's load average when the case
// began (the machine is shared: read a figure with it).
//
//     QT_QPA_PLATFORM=offscreen build/release/bin/app_open_layout_bench
#include "app/model/file_dialogs.h"
#include "app/model/model_services.h"
#include "app/model/roll_workspace_file.h"
#include "app/model/vaskel_model.h"
#include "app/views/print/widget_print_dialogs.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/content_view.h"
#include "app/views/window/desktop_url_opener.h"
#include "app/views/window/file_commands.h"
#include "app/views/window/vaskel_window.h"
#include "app/views/window/widget_file_dialogs.h"
#include "kit/image/image_metadata.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr int pixelWidth = 96;
constexpr int pixelHeight = 64;
constexpr double ppi = 16;
constexpr double artworkWidth = pixelWidth / ppi;
constexpr double artworkHeight = pixelHeight / ppi;
constexpr double rollWidth = 60;
constexpr int heartbeatMs = 2;

// Processor seconds the calling thread has used.
double threadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Answers the open dialog with one file; the bench asks nothing else.
class AnsweringDialogs final : public FileDialogs {
public:
    explicit AnsweringDialogs(QString file) : file_(std::move(file)) {}

    std::optional<QString> openFile(const QString&, const QList<FileType>&) override { return file_; }
    QStringList openFiles(const QString&, const QList<FileType>&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const FileType&) override { return std::nullopt; }

private:
    QString file_;
};

// `count` originals in `folder`, each a different colour, placed row by row on a 60-inch roll.
fs::path writeLayout(const fs::path& folder, int count)
{
    const fs::path images = folder / "artworks";
    fs::create_directories(images);
    const int perRow = int((rollWidth) / (artworkWidth + 5));
    RollWorkspaceFile file;
    file.layout.widthInches = rollWidth;
    for (int index = 0; index < count; ++index) {
        const fs::path path = images / ("Artwork " + std::to_string(index) + ".png");
        QImage image(pixelWidth, pixelHeight, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(index * 37 % 360, 160, 200));
        const int dotsPerMetre = qRound(ppi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        if (!image.save(QString::fromStdString(path.string()), "PNG")) {
            throw std::runtime_error("cannot write " + path.string());
        }
        file.layout.items.push_back(RollArtwork::make(
            QUuid::createUuid(), *FileURL::fromPath(path), std::nullopt, pixelWidth, pixelHeight, artworkWidth,
            artworkHeight, artworkWidth, (index % perRow) * (artworkWidth + 5), (index / perRow) * (artworkHeight + 5), 0));
    }
    file.selection = file.layout.items.front().id;
    const fs::path saved = folder / "opened-layout.json";
    file.write(saved);
    return saved;
}

void openLayout(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const fs::path saved = writeLayout(folder.path().toStdString(), count);

    ModelServices services = productionModelServices();
    services.fileDialogs = std::make_unique<AnsweringDialogs>(QString::fromStdString(saved.string()));
    services.urlOpener = std::make_unique<DesktopURLOpener>();
    services.printDialogs = std::make_unique<WidgetPrintDialogs>();
    services.endTextEditing = endTextEditing;
    services.qaFolder = fs::path(folder.path().toStdString()) / "workspace";
    VaskelModel model(std::move(services));
    // No print scheduler: the window's task restores the previews and reads no printers.
    VaskelWindow window(model, WindowTask{.restorePreviews = [&model](auto finished) {
                                              model.restoreRollPreviews(false, std::move(finished));
                                          },
                                          .refresh = [](auto finished) { finished(); }});
    window.show();
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    for (auto _ : state) {
        state.counters["load_1m"] = loadAverage();
        QElapsedTimer clock;
        qint64 lastBeat = 0;
        qint64 longestGap = 0;
        bool finishing = false;
        bool finished = false;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(heartbeatMs);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - lastBeat);
            lastBeat = now;
            const bool restored = model.rollLayout().items.size() == std::size_t(count) && !model.busy()
                && model.artworkPreviews().size() == std::size_t(count);
            if (restored && !finishing) {
                finishing = true;
                // After the views' own catching up, which was posted before.
                QTimer::singleShot(0, [&] { finished = true; });
            }
        });
        const double processorBefore = threadProcessorSeconds();
        clock.start();
        heartbeat.start();
        QTimer::singleShot(0, [&] { window.commands().openLayout().trigger(); });
        while (!finished) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        heartbeat.stop();
        const std::string name = "open_" + std::to_string(count);
        state.counters[name + "_s"] = seconds;
        state.counters[name + "_max_stall_ms"] = double(std::max<qint64>(0, longestGap - heartbeatMs));
        state.counters[name + "_gui_cpu_s"] = threadProcessorSeconds() - processorBefore;
        state.SetIterationTime(seconds);
    }
    window.close();
}
BENCHMARK(openLayout)->ArgName("artworks")->Arg(1000)->Arg(5000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Auto Pack on a roll of N artworks of mixed sizes, in the window over its autosaved layout (the
// artworks shelved row by row in list order, their originals a few small PNGs they share):
// arrange_N_s from the click until the packed layout is in and every view has caught up;
// arrange_N_max_stall_ms and arrange_N_gui_cpu_s as for opening, load_1m likewise.
RollWorkspaceFile mixedSizeRoll(const fs::path& folder, int count)
{
    struct Original {
        int width;
        int height;
    };
    constexpr Original originals[] = {{96, 64}, {64, 96}, {120, 40}, {80, 80}, {50, 100}, {100, 75}};
    constexpr double originalPPI = 16;
    fs::create_directories(folder);
    std::vector<ImageMetadata> images;
    for (const auto& [width, height] : originals) {
        const fs::path path = folder / ("Original " + std::to_string(width) + "x" + std::to_string(height) + ".png");
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(width * 3 % 360, 160, 200));
        const int dotsPerMetre = qRound(originalPPI / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        if (!image.save(QString::fromStdString(path.string()), "PNG")) {
            throw std::runtime_error("cannot write " + path.string());
        }
        images.push_back(ImageMetadata::load(*FileURL::fromPath(path)));
    }
    std::mt19937 random(4711);
    std::uniform_int_distribution<std::size_t> pick(0, images.size() - 1);
    // Printed 2 to 16 inches wide, on the quarter-inch grid.
    std::uniform_int_distribution<int> quarters(8, 64);
    RollWorkspaceFile file;
    for (int index = 0; index < count; ++index) {
        const ImageMetadata& image = images[pick(random)];
        file.layout.items.push_back(RollArtwork::make(QUuid::createUuid(), image.url, std::nullopt, image.pixelWidth,
                                                      image.pixelHeight, image.originalWidthInches,
                                                      image.originalHeightInches, quarters(random) / 4.0, 0, 0, 0));
    }
    file.layout.items = *file.layout.shelfArrangement(0);
    file.selection = file.layout.items.front().id;
    return file;
}

void arrangeRoll(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const fs::path workspace = fs::path(folder.path().toStdString()) / "workspace";
    mixedSizeRoll(workspace / "originals", count).write(workspace / RollWorkspaceFile::autosaveFileName);

    ModelServices services = productionModelServices();
    services.fileDialogs = std::make_unique<WidgetFileDialogs>();
    services.urlOpener = std::make_unique<DesktopURLOpener>();
    services.printDialogs = std::make_unique<WidgetPrintDialogs>();
    services.endTextEditing = endTextEditing;
    services.qaFolder = workspace;
    VaskelModel model(std::move(services));
    bool restored = false;
    VaskelWindow window(model, WindowTask{.restorePreviews = [&model, &restored](auto finished) {
                                              model.restoreRollPreviews(false, [&restored, finished] {
                                                  restored = true;
                                                  finished();
                                              });
                                          },
                                          .refresh = [](auto finished) { finished(); }});
    window.show();
    QElapsedTimer settling;
    settling.start();
    while (!restored || model.busy() || settling.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const RollLayout shelved = model.rollLayout();

    for (auto _ : state) {
        state.counters["load_1m"] = loadAverage();
        QElapsedTimer clock;
        qint64 lastBeat = 0;
        qint64 longestGap = 0;
        bool clicked = false;
        bool finishing = false;
        bool finished = false;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(heartbeatMs);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - lastBeat);
            lastBeat = now;
            if (clicked && !model.busy() && !finishing) {
                finishing = true;
                // After the views' own catching up, which was posted before.
                QTimer::singleShot(0, [&] { finished = true; });
            }
        });
        const double processorBefore = threadProcessorSeconds();
        clock.start();
        heartbeat.start();
        QTimer::singleShot(0, [&] {
            window.content().rollWorkspace().autoPackButton().click();
            clicked = true;
        });
        while (!finished) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        heartbeat.stop();
        if (model.rollLayout() == shelved) {
            state.SkipWithError("Auto Pack left the shelved roll as it was");
        }
        const std::string name = "arrange_" + std::to_string(count);
        state.counters[name + "_s"] = seconds;
        state.counters[name + "_max_stall_ms"] = double(std::max<qint64>(0, longestGap - heartbeatMs));
        state.counters[name + "_gui_cpu_s"] = threadProcessorSeconds() - processorBefore;
        state.SetIterationTime(seconds);
    }
    window.close();
}
BENCHMARK(arrangeRoll)->ArgName("artworks")->Arg(1000)->Arg(5000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
} // namespace vaskel

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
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
