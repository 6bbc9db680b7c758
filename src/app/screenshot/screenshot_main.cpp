// vaskel-screenshot: a developer tool, not installed. It fills a fresh QA workspace from a named
// fixture, starts the program's window on it in the chosen language (optionally on a tab, at a size
// and with the canvas at a zoom), optionally against a private print scheduler with queues, ink
// levels and state reasons, waits until the window's background work has settled, optionally opens
// the batch sizing sheet (and calculates its preview) and saves the window, with the dialogs open
// over it, as a PNG. tools/vaskel.sh screenshot runs it under Xvfb.
#include "screenshot_fixture.h"
#include "screenshot_scheduler.h"

#include "app/model/batch_sizing_state.h"
#include "app/views/batch/batch_sizing_presenter.h"
#include "app/views/batch/batch_sizing_sheet.h"
#include "app/views/roll/canvas_geometry.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/window/content_view.h"
#include "app/views/window/vaskel_application.h"
#include "localization/vaskel_language.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace vaskel;

// The zoom buttons' range, in whole percent.
constexpr int smallestZoomPercent = int(CanvasGeometry::smallestZoom * 100 + 0.5);
constexpr int largestZoomPercent = int(CanvasGeometry::largestZoom * 100 + 0.5);

// How far the batch sizing sheet is taken before the picture.
enum class BatchStage { open, calculated };

struct Request {
    const ScreenshotFixture* fixture = nullptr;
    VaskelLanguage language = VaskelLanguage::simplifiedChinese;
    std::optional<int> tab;
    QSize size = VaskelWindow::defaultSize;
    std::optional<double> zoom;
    std::optional<ScreenshotSchedulerState> scheduler;
    std::optional<BatchStage> batch;
    QString output;
};

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "vaskel-screenshot: %s\n", qPrintable(message));
    std::exit(2);
}

Request parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption fixture(QStringLiteral("fixture"), QStringLiteral("QA workspace to start from."), QStringLiteral("name"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("zh or en."), QStringLiteral("language"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("Tab to show (the model's tab value)."), QStringLiteral("n"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size, WIDTHxHEIGHT."), QStringLiteral("size"));
    const QCommandLineOption zoom(QStringLiteral("zoom"),
                                  QStringLiteral("Canvas zoom in percent, %1 to %2.").arg(smallestZoomPercent).arg(largestZoomPercent),
                                  QStringLiteral("percent"));
    const QCommandLineOption scheduler(QStringLiteral("scheduler"),
                                       QStringLiteral("Start against a private print scheduler: ready or disabled."),
                                       QStringLiteral("state"));
    const QCommandLineOption batch(QStringLiteral("batch"),
                                   QStringLiteral("Open the batch sizing sheet: open, or calculated with its preview."),
                                   QStringLiteral("stage"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
    parser.addOptions({fixture, language, tab, size, zoom, scheduler, batch, output});
    parser.process(arguments);

    Request request;
    request.fixture = ScreenshotFixture::named(parser.value(fixture).toStdString());
    if (!request.fixture) {
        QStringList names;
        for (const ScreenshotFixture& known : ScreenshotFixture::all()) {
            names << QString::fromUtf8(known.name.data(), qsizetype(known.name.size()));
        }
        fail(QStringLiteral("unknown fixture \"%1\"; fixtures: %2").arg(parser.value(fixture), names.join(QStringLiteral(", "))));
    }
    if (parser.value(language) == QStringLiteral("en")) {
        request.language = VaskelLanguage::english;
    } else if (parser.value(language) != QStringLiteral("zh")) {
        fail(QStringLiteral("the language is zh or en"));
    }
    if (parser.isSet(tab)) {
        bool ok = false;
        request.tab = parser.value(tab).toInt(&ok);
        if (!ok) {
            fail(QStringLiteral("the tab is a whole number"));
        }
    }
    if (parser.isSet(size)) {
        const QStringList sides = parser.value(size).split(QLatin1Char('x'));
        bool widthOk = false, heightOk = false;
        if (sides.size() == 2) {
            request.size = QSize(sides[0].toInt(&widthOk), sides[1].toInt(&heightOk));
        }
        if (!widthOk || !heightOk || request.size.isEmpty()) {
            fail(QStringLiteral("the size is WIDTHxHEIGHT"));
        }
    }
    if (parser.isSet(zoom)) {
        bool ok = false;
        const int percent = parser.value(zoom).toInt(&ok);
        if (!ok || percent < smallestZoomPercent || percent > largestZoomPercent) {
            fail(QStringLiteral("the zoom is a whole percent from %1 to %2").arg(smallestZoomPercent).arg(largestZoomPercent));
        }
        request.zoom = percent / 100.0;
    }
    if (parser.isSet(scheduler)) {
        if (parser.value(scheduler) == QStringLiteral("ready")) {
            request.scheduler = ScreenshotSchedulerState::ready;
        } else if (parser.value(scheduler) == QStringLiteral("disabled")) {
            request.scheduler = ScreenshotSchedulerState::disabled;
        } else {
            fail(QStringLiteral("the scheduler state is ready or disabled"));
        }
    }
    if (parser.isSet(batch)) {
        if (parser.value(batch) == QStringLiteral("open")) {
            request.batch = BatchStage::open;
        } else if (parser.value(batch) == QStringLiteral("calculated")) {
            request.batch = BatchStage::calculated;
        } else {
            fail(QStringLiteral("the batch stage is open or calculated"));
        }
    }
    request.output = parser.value(output);
    if (request.output.isEmpty()) {
        fail(QStringLiteral("--output names the PNG file"));
    }
    return request;
}

// The window as the operator sees it: with its open dialogs (an error alert, say) centred over it,
// where a window manager puts them (Xvfb has none).
QImage windowImage(QWidget& window)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == &window || !widget->isVisible() || widget->parentWidget() == nullptr
            || widget->parentWidget()->window() != &window) {
            continue;
        }
        const QPixmap dialog = widget->grab();
        painter.drawPixmap(image.rect().center() - dialog.rect().center(), dialog);
    }
    return image;
}

// The window's task has restored the previews and finished a refresh, nothing is busy and every
// preview fits the canvas.
bool settled(VaskelApplication& vaskel)
{
    return vaskel.window().refreshLoop().waiting() && !vaskel.model().busy() && !vaskel.model().refreshing()
        && !vaskel.model().rollPreviewsFitting();
}

// Runs the events until `done` holds; fails after two minutes.
template <typename Done>
void waitUntil(Done done, const char* what)
{
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!done()) {
        if (deadline.hasExpired()) {
            fail(QString::fromUtf8(what) + QStringLiteral(" did not settle"));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Raises the model's flag and, for `calculated`, runs the preview calculation and waits until the
// drawing has the display image of every artwork that has a preview.
void openBatchSheet(VaskelApplication& vaskel, BatchStage stage)
{
    VaskelWindow& window = vaskel.window();
    vaskel.model().setBatchSizingPresented(true);
    waitUntil([&window] { return window.batchSizing().sheet() != nullptr; }, "the batch sizing sheet");
    if (stage == BatchStage::open) {
        return;
    }
    BatchSizingSheet& sheet = *window.batchSizing().sheet();
    sheet.calculateButton().click();
    waitUntil([&sheet] { return !sheet.state().calculating(); }, "the batch preview");
    if (!sheet.state().preview()) {
        return;
    }
    DisplayImageCache& images = window.content().rollWorkspace().displayImages();
    waitUntil(
        [&] {
            const RollLayout& proposal = sheet.state().preview()->layout;
            return std::ranges::all_of(proposal.items, [&](const RollArtwork& artwork) {
                return vaskel.model().metadata(artwork) == nullptr || !images.image(artwork).isNull();
            });
        },
        "the preview images");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const Request request = parse(QApplication::arguments());
    const VaskelLanguage::ScopedOverride language(request.language);

    QTemporaryDir workspace;
    if (!workspace.isValid()) {
        fail(QStringLiteral("no temporary folder: ") + workspace.errorString());
    }
    request.fixture->write(workspace.path().toStdString());

    std::unique_ptr<testing::CupsSandbox> scheduler;
    ToolLocations tools;
    if (request.scheduler) {
        try {
            scheduler = startScreenshotScheduler(*request.scheduler);
        } catch (const std::exception& error) {
            fail(QStringLiteral("the private scheduler did not start: ") + QString::fromStdString(error.what()));
        }
        tools.schedulerAddress = scheduler->schedulerAddress();
    }

    const std::unique_ptr<VaskelApplication> started
        = VaskelApplication::start(application, workspace.path().toStdString(), tools);
    if (!started) {
        fail(QStringLiteral("the fresh workspace is in use"));
    }
    VaskelApplication& vaskel = *started;
    if (request.tab) {
        vaskel.model().setTab(*request.tab);
    }
    if (request.zoom) {
        vaskel.model().setRollZoom(*request.zoom);
    }
    vaskel.window().resize(request.size);
    vaskel.showWindow();

    waitUntil([&vaskel] { return settled(vaskel); }, "the window's background work");
    if (request.batch) {
        openBatchSheet(vaskel, *request.batch);
    }
    // The last changes reach the views through zero-timeout timers.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!windowImage(vaskel.window()).save(request.output, "PNG")) {
        fail(QStringLiteral("could not write ") + request.output);
    }
    vaskel.window().close();
    return 0;
}
