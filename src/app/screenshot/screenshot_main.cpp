// vaskel-screenshot: a developer tool, not installed. It fills a fresh QA workspace from a named
// fixture, starts the program's window on it in the chosen language (optionally on a tab and at a
// size), optionally against a private print scheduler with queues, ink levels and state reasons,
// waits until the window's background work has settled and saves the window, with the dialogs open
// over it, as a PNG.
// tools/vaskel.sh screenshot runs it under Xvfb.
#include "screenshot_fixture.h"
#include "screenshot_scheduler.h"

#include "app/views/vaskel_application.h"
#include "localization/vaskel_language.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace vaskel;

struct Request {
    const ScreenshotFixture* fixture = nullptr;
    VaskelLanguage language = VaskelLanguage::simplifiedChinese;
    std::optional<int> tab;
    QSize size = VaskelWindow::defaultSize;
    std::optional<ScreenshotSchedulerState> scheduler;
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
    const QCommandLineOption scheduler(QStringLiteral("scheduler"),
                                       QStringLiteral("Start against a private print scheduler: ready or disabled."),
                                       QStringLiteral("state"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
    parser.addOptions({fixture, language, tab, size, scheduler, output});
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
    if (parser.isSet(scheduler)) {
        if (parser.value(scheduler) == QStringLiteral("ready")) {
            request.scheduler = ScreenshotSchedulerState::ready;
        } else if (parser.value(scheduler) == QStringLiteral("disabled")) {
            request.scheduler = ScreenshotSchedulerState::disabled;
        } else {
            fail(QStringLiteral("the scheduler state is ready or disabled"));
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

// The window's task has restored the previews and finished a refresh, and nothing is busy.
bool settled(VaskelApplication& vaskel)
{
    return vaskel.window().refreshLoop().waiting() && !vaskel.model().busy() && !vaskel.model().refreshing();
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

    VaskelApplication vaskel(application, workspace.path().toStdString(), tools);
    if (request.tab) {
        vaskel.model().setTab(*request.tab);
    }
    vaskel.window().resize(request.size);
    vaskel.showWindow();

    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!settled(vaskel)) {
        if (deadline.hasExpired()) {
            fail(QStringLiteral("the window's background work did not settle"));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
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
