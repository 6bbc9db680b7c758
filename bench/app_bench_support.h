// What the application's benchmarks share: the screen they run the window on, the originals they
// generate, the window over a QA folder, and how they watch the GUI thread, the processors and
// the memory while the window works.
#pragma once

#include "app/model/file_dialogs.h"
#include "app/model/model_services.h"
#include "app/model/vaskel_model.h"
#include "app/views/print/widget_print_dialogs.h"
#include "app/views/window/desktop_url_opener.h"
#include "app/views/window/vaskel_window.h"
#include "base/worker_pool.h"
#include "image_writers.h"
#include "process_memory.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaskel::bench {

// The machine's load average over the last minute: the machine may be shared, read every time
// with it.
inline double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

inline double processorSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Ramps with texture, different for every seed, so that the decoder has real work.
inline testing::SampleFunction picture(std::size_t seed)
{
    return [seed](std::uint32_t x, std::uint32_t y, int component) {
        return std::uint16_t((x * (3 + component) + y * (5 + seed % 7) + (x ^ y) % 17 + seed * 31) % 256);
    };
}

// A JPEG as a camera or an editor leaves it: quality 85, its resolution stated in the JFIF segment.
inline QByteArray jpeg(std::uint32_t width, std::uint32_t height, std::size_t seed, std::uint16_t ppi)
{
    return testing::writeJpeg({.width = width, .height = height, .samples = picture(seed), .quality = 85,
                               .jfif = testing::JfifDensity{.unit = 1, .x = ppi, .y = ppi}});
}

// Writes `count` images into `folder` on every processor; `describe(index)` names each and gives
// its bytes.
inline std::vector<std::filesystem::path> writeImages(
    const std::filesystem::path& folder, std::size_t count,
    const std::function<std::pair<std::string, QByteArray>(std::size_t)>& describe)
{
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files(count);
    WorkerPool workers;
    workers.forEach(count, [&](std::size_t index) {
        auto [name, bytes] = describe(index);
        files[index] = folder / name;
        testing::writeFile(files[index], bytes);
    });
    return files;
}

// "Artwork <index>" with `extension`: the name of an original.
inline std::string artworkName(std::size_t index, const char* extension)
{
    return "Artwork " + std::to_string(index) + extension;
}

// The originals of `count` artworks in `folder`: up to 1,000 files, each used in turn by as many
// artworks as it takes, copies of four 1200 × 1800-pixel JPEGs at 100 ppi, each generated on a
// processor of its own, with `profile` embedded when one is given.
inline std::vector<std::filesystem::path> writeJpegOriginals(const std::filesystem::path& folder, std::size_t count,
                                                             const std::optional<QByteArray>& profile = std::nullopt)
{
    constexpr std::size_t generated = 4;
    constexpr std::size_t mostFiles = 1000;
    const std::size_t files = std::min(count, mostFiles);
    std::vector<std::filesystem::path> originals = writeImages(folder, generated, [&](std::size_t index) {
        const QByteArray written = jpeg(1200, 1800, index, 100);
        return std::pair(artworkName(index, ".jpg"), profile ? testing::withJpegProfile(written, *profile) : written);
    });
    originals.resize(files);
    WorkerPool workers;
    workers.forEach(files - generated, [&](std::size_t index) {
        originals[generated + index] = folder / artworkName(generated + index, ".jpg");
        std::filesystem::copy_file(originals[index % generated], originals[generated + index]);
    });
    originals.resize(count);
    for (std::size_t index = files; index < count; ++index) {
        originals[index] = originals[index % files];
    }
    return originals;
}

// The width of the rolls the benchmarks lay out, in inches.
inline constexpr double rollWidth = 60;

// One artwork per original of `originals`, `width` × `height` inches, placed row by row on a
// 60-inch roll with their trim frames side by side.
inline RollLayout rowsOnRoll(const std::vector<std::filesystem::path>& originals, std::int64_t pixelWidth,
                             std::int64_t pixelHeight, double width, double height)
{
    const int perRow = int(rollWidth / (width + 5));
    RollLayout layout;
    layout.widthInches = rollWidth;
    for (std::size_t index = 0; index < originals.size(); ++index) {
        layout.items.push_back(RollArtwork::make(
            QUuid::createUuid(), *FileURL::fromPath(originals[index]), std::nullopt, pixelWidth, pixelHeight, width,
            height, width, double(index % perRow) * (width + 5), double(index / perRow) * (height + 5), 0));
    }
    return layout;
}

// Runs the event loop until `done` holds.
inline void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

// The offscreen platform with one screen of the window's default size, so that previews are sized
// as on such a desktop. To be called before the application is made.
inline void useOffscreenScreen(const std::filesystem::path& configuration)
{
    std::ofstream(configuration) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1440, "height": 940,
                                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configuration.string()).c_str(), 1);
}

// The file dialogs of the operator the benchmarks play: Open Layout gets `opened`, an import the
// files `chosen`.
class AnsweringDialogs final : public FileDialogs {
public:
    AnsweringDialogs(std::optional<QString> opened, QStringList chosen) : opened_(std::move(opened)), chosen_(std::move(chosen)) {}

    std::optional<QString> openFile(const QString&, const QList<FileType>&) override { return opened_; }
    QStringList openFiles(const QString&, const QList<FileType>&) override { return chosen_; }
    std::optional<QString> saveFile(const QString&, const FileType&) override { return std::nullopt; }

private:
    std::optional<QString> opened_;
    QStringList chosen_;
};

// The model over `qaFolder` with the program's services and the window over it at its default
// size, shown. Without a print scheduler the window's task only restores the previews (calling
// `restored` after) and never refreshes.
struct Workspace {
    Workspace(const std::filesystem::path& qaFolder, std::unique_ptr<FileDialogs> dialogs,
              std::function<void()> restored = [] {})
    {
        ModelServices services = productionModelServices();
        services.fileDialogs = std::move(dialogs);
        services.urlOpener = std::make_unique<DesktopURLOpener>();
        services.printDialogs = std::make_unique<WidgetPrintDialogs>();
        services.endTextEditing = endTextEditing;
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
    // Every artwork of the layout has its preview and none is being read or reduced for the view,
    // and nothing holds the window busy.
    bool ready() const
    {
        return !model->busy() && !model->rollPreviewsFitting()
            && std::ranges::all_of(model->rollLayout().items,
                                   [this](const RollArtwork& artwork) { return model->metadata(artwork) != nullptr; });
    }

    // Declared in this order, the window goes before the model it shows.
    std::unique_ptr<VaskelModel> model;
    std::unique_ptr<VaskelWindow> window;
};

// What the window did from the start of a measure to one of its milestones.
struct Span {
    double seconds = 0;
    // The longest time the GUI thread went without turning its event loop (what an operator's
    // click waits for at worst): the largest gap between the beats of a 2 ms timer, less the 2 ms.
    double longestStallMs = 0;
    // Processor time of the GUI thread, and of the whole process.
    double guiProcessorSeconds = 0;
    double processorSeconds = 0;
};

// Whether the time `start` takes counts as a stall: not when it makes the window, which nobody
// sees yet.
enum class StartStalls { count, ignore };

// Runs `start` from the event loop, then turns the loop until each of `milestones` has held in
// turn (one is looked at only once the one before has held), each time once more after it held,
// for what the views had posted before. One span per milestone.
inline std::vector<Span> measure(const std::function<void()>& start, const std::vector<std::function<bool()>>& milestones,
                                 StartStalls startStalls = StartStalls::count)
{
    constexpr int heartbeatMs = 2;
    QElapsedTimer clock;
    const double gui = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    bool looking = true;
    std::vector<Span> spans;
    const auto reach = [&] {
        spans.push_back({double(clock.nsecsElapsed()) / 1e9, double(std::max<qint64>(0, longestGap - heartbeatMs)),
                         processorSeconds(CLOCK_THREAD_CPUTIME_ID) - gui, processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - process});
        looking = true;
    };
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(heartbeatMs);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
        if (looking && spans.size() < milestones.size() && milestones[spans.size()]()) {
            looking = false;
            QTimer::singleShot(0, reach);
        }
    });
    clock.start();
    heartbeat.start();
    QTimer::singleShot(0, [&] {
        start();
        if (startStalls == StartStalls::ignore) {
            lastBeat = clock.elapsed();
        }
    });
    while (spans.size() < milestones.size()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return spans;
}

} // namespace vaskel::bench
