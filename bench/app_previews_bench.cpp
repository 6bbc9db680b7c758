// The window over a roll of many artworks, as the operator meets it: a generated QA folder whose
// autosaved roll holds 300 artworks of 3000 × 2000-pixel JPEGs (previews at the 2400-pixel cap),
// opened by the real model and window at 1440 × 940 on a screen of that size (the offscreen
// platform, no print scheduler: the window's refresh does nothing), and an import of 50 generated
// images (JPEGs and PNGs of several sizes) through the model's own import.
//
// Counters: settle_s (from making the model to the end of the preview restoration), MiB_per_artwork
// (the growth of resident memory from before the model to after the restoration and the first
// paint, over the artworks), import_s and decode_s (the import's wall time, and that of measuring
// the same files on every processor at once), import_over_decode (their ratio), and load_1m (the
// machine's load average when the case began: the machine is shared, figures taken under load are
// slower). Every case runs once.
#include "app/model/model_services.h"
#include "app/model/vaskel_model.h"
#include "app/views/print/widget_print_dialogs.h"
#include "app/views/window/desktop_url_opener.h"
#include "app/views/window/vaskel_window.h"
#include "base/worker_pool.h"
#include "image_writers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t rollArtworks = 300;
constexpr std::size_t importedImages = 50;
constexpr double mebibyte = 1024.0 * 1024.0;

double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

double residentMiB()
{
    std::size_t pages = 0;
    std::size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / mebibyte;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ramps with texture, different for every image, so that the decoder has real work.
testing::SampleFunction picture(std::size_t seed)
{
    return [seed](std::uint32_t x, std::uint32_t y, int component) {
        return std::uint16_t((x * (3 + component) + y * (5 + seed % 7) + (x ^ y) % 17 + seed * 31) % 256);
    };
}

// Writes `count` images into `folder` on every processor; `describe(index)` says what each is.
std::vector<fs::path> writeImages(const fs::path& folder, std::size_t count,
                                  const std::function<std::pair<std::string, QByteArray>(std::size_t)>& describe)
{
    fs::create_directories(folder);
    std::vector<fs::path> files(count);
    WorkerPool workers;
    workers.forEach(count, [&](std::size_t index) {
        auto [name, bytes] = describe(index);
        files[index] = folder / name;
        std::ofstream(files[index], std::ios::binary).write(bytes.constData(), bytes.size());
    });
    return files;
}

QByteArray jpeg(std::uint32_t width, std::uint32_t height, std::size_t seed)
{
    return testing::writeJpeg({.width = width, .height = height, .samples = picture(seed), .quality = 85,
                               .jfif = testing::JfifDensity{.unit = 1, .x = 300, .y = 300}});
}

// The file dialog of an import: always the same files.
class ChosenFiles final : public FileDialogs {
public:
    explicit ChosenFiles(QStringList files) : files_(std::move(files)) {}
    std::optional<QString> openFile(const QString&, const QList<FileType>&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QList<FileType>&) override { return files_; }
    std::optional<QString> saveFile(const QString&, const FileType&) override { return std::nullopt; }

private:
    QStringList files_;
};

// The model over `qaFolder` with the program's services and the window over it at its default
// size, whose task restores the previews (calling `restored` after) and never refreshes.
struct Workspace {
    Workspace(const fs::path& qaFolder, QStringList chosen, std::function<void()> restored)
    {
        ModelServices services = productionModelServices();
        services.fileDialogs = std::make_unique<ChosenFiles>(std::move(chosen));
        services.urlOpener = std::make_unique<DesktopURLOpener>();
        services.printDialogs = std::make_unique<WidgetPrintDialogs>();
        services.endTextEditing = [] {};
        services.qaFolder = qaFolder;
        model = std::make_unique<VaskelModel>(std::move(services));
        VaskelModel& shown = *model;
        window = std::make_unique<VaskelWindow>(
            shown, WindowTask{.restorePreviews = [&shown, restored = std::move(restored)](auto finished) {
                                  shown.restoreRollPreviews(false, [restored, finished] {
                                      restored();
                                      finished();
                                  });
                              },
                              .refresh = [](auto finished) { finished(); }});
        window->show();
    }
    ~Workspace()
    {
        window.reset();
        model.reset();
    }

    std::unique_ptr<VaskelModel> model;
    std::unique_ptr<VaskelWindow> window;
};

// Runs the event loop until `done` holds.
void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

void restoredRoll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const fs::path qa = folder.path().toStdString();
        const std::vector<fs::path> files = writeImages(qa / "images", rollArtworks, [](std::size_t index) {
            return std::pair(std::to_string(index) + ".jpg", jpeg(3000, 2000, index));
        });
        RollWorkspaceFile record;
        for (const fs::path& file : files) {
            const FileURL url = *FileURL::fromPath(file);
            record.layout.append(RollArtwork::make(QUuid::createUuid(), url, std::nullopt, 3000, 2000, 10, 20.0 / 3, 10, 0, 0, 0), 0);
        }
        record.selection = record.layout.items.front().id;
        record.write(qa / "roll-layout.json");
        state.counters["load_1m"] = loadAverage();
        const double before = residentMiB();
        state.ResumeTiming();

        bool restored = false;
        const auto start = std::chrono::steady_clock::now();
        double settle = 0;
        Workspace workspace(qa, {}, [&] {
            settle = secondsSince(start);
            restored = true;
        });
        waitUntil([&] { return restored; });
        // The first paint of what the window shows.
        workspace.window->repaint();
        QCoreApplication::processEvents();
        state.counters["settle_s"] = settle;
        state.counters["MiB_per_artwork"] = (residentMiB() - before) / double(rollArtworks);
        if (!workspace.model->rollLoadWarnings().empty() || workspace.model->artworkPreviews().size() != rollArtworks) {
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
        const std::vector<fs::path> files = writeImages(qa / "images", importedImages, [](std::size_t index) {
            if (index % 3 == 2) {
                const std::uint32_t side = 1200 + std::uint32_t(index) * 20;
                return std::pair(std::to_string(index) + ".png",
                                 testing::writePng({.width = side, .height = side * 3 / 4, .samples = picture(index)}));
            }
            const std::uint32_t width = index % 2 == 0 ? 3000 : 4800;
            return std::pair(std::to_string(index) + ".jpg", jpeg(width, width * 2 / 3, index));
        });
        state.counters["load_1m"] = loadAverage();

        auto start = std::chrono::steady_clock::now();
        {
            WorkerPool workers;
            workers.forEach(files.size(), [&](std::size_t index) {
                benchmark::DoNotOptimize(ImageMetadata::load(*FileURL::fromPath(files[index])));
            });
        }
        const double decode = secondsSince(start);

        QStringList chosen;
        for (const fs::path& file : files) {
            chosen << QString::fromStdString(file.native());
        }
        bool restored = false;
        Workspace workspace(qa, chosen, [&] { restored = true; });
        waitUntil([&] { return restored; });
        start = std::chrono::steady_clock::now();
        workspace.model->importRollArtworks();
        waitUntil([&] { return !workspace.model->busy(); });
        const double import = secondsSince(start);
        state.SetIterationTime(import);
        state.counters["import_s"] = import;
        state.counters["decode_s"] = decode;
        state.counters["import_over_decode"] = import / decode;
        if (workspace.model->rollLayout().items.size() != importedImages) {
            state.SkipWithError("not every image was imported");
        }
    }
}

BENCHMARK(restoredRoll)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(importOverDecode)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A screen of the window's default size, so that previews are sized as on such a desktop.
void useOffscreenScreen(const fs::path& configuration)
{
    std::ofstream(configuration) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1440, "height": 940,
                                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configuration.string()).c_str(), 1);
}

} // namespace
} // namespace vaskel

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    vaskel::useOffscreenScreen(std::filesystem::path(settings.path().toStdString()) / "screen.json");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
