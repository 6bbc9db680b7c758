// The refresh cycle against a private print scheduler, with the program's own printing-system
// services pointed at it through the scheduler address.
#include "app/model/vaskel_model.h"

#include "app/screenshot/screenshot_fixture.h"
#include "base/uuid_text.h"
#include "cups_sandbox.h"
#include "error_dismissal.h"
#include "forked_child.h"
#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "test_runners.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::CupsSandbox;

const QString recorded
    = QStringLiteral("Existing local settings fingerprints were recorded. Driver settings are not written or restored.");
const QString changed = QStringLiteral("Local settings files have changed. Review the Canon settings; the app will not "
                                       "restore or overwrite them automatically.");
const QString unverified = QStringLiteral("Readable local settings are unchanged; some files could not be verified. "
                                          "Confirm panel cutting on the printer.");
// The sizes the fixture PPD is expected to yield, in whatever units Size holds. The two A4 entries
// share the same dimensions.
const std::map<QString, Size> fixturePaperSizes{{"A4", {595, 842}}, {"A4_CUT", {595, 842}}, {"Roll60x40", {4320, 2880}}};

// Only the scheduler address is set, and every other tool location keeps its default.
ToolLocations toolsFor(const CupsSandbox& sandbox)
{
    ToolLocations tools;
    tools.schedulerAddress = sandbox.schedulerAddress();
    return tools;
}

// The program's own services at the sandbox's address, with the settings files of `home` and of
// the sandbox's configuration folder and the data in `qa`.
ModelServices servicesFor(const CupsSandbox& sandbox, const fs::path& home, const fs::path& qa)
{
    // Starting from the production bundle keeps the real clock, runner and printing services, now
    // aimed at the sandbox. The view services that the production bundle leaves empty are filled
    // next, because the model refuses a bundle with a service missing.
    ModelServices services = productionModelServices(toolsFor(sandbox));
    services.fileDialogs = std::make_unique<testing::FakeFileDialogs>();
    services.urlOpener = std::make_unique<testing::FakeURLOpener>();
    services.printDialogs = std::make_unique<testing::FakePrintDialogs>();
    // A no-op stands in for the view's hook, so the hook is set but does nothing.
    services.endTextEditing = [] {};
    // The settings check then fingerprints the test's own files rather than the real home folder
    // or /etc/cups.
    services.settingsPaths = {.home = home, .cupsConfiguration = sandbox.folder() / "etc"};
    services.qaFolder = qa;
    return services;
}

// Runs one cycle and waits for its end in the event loop.
void cycle(VaskelModel& model)
{
    // With the production runner the refresh finishes asynchronously. qWaitFor spins the event
    // loop until refreshing() turns false, for up to 120 seconds. A failed ASSERT here only
    // returns from this helper, and the calling test goes on.
    model.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&model] { return !model.refreshing(); }, 120'000));
}

QStringList namesOf(const std::vector<PrinterSnapshot>& printers)
{
    QStringList names;
    for (const PrinterSnapshot& printer : printers) {
        names << printer.name;
    }
    return names;
}

class PrinterRefreshSchedulerTest : public ::testing::Test {
protected:
    // One scheduler for the program, started from the main thread: "Café" (a name the telemetry
    // reader accepts but the paper-size reader does not) and "X_9400" have the fixture PPD,
    // "Test" and "Y_9400" are raw.
    // The simulator reports two ink tanks, which reach "X_9400" with its first job.
    static void SetUpTestSuite()
    {
        // The sandbox lives for the whole suite, so it is released into a raw static pointer and
        // freed in TearDownTestSuite. The tests that need a scheduler of their own, one they can
        // stop or fill, start a separate one.
        sandbox_ = CupsSandbox::startWithSimulator("ATTR keyword marker-types ink-cartridge,ink-cartridge\n"
                                                   "ATTR name marker-names \"Photo Black\",\"Matte Black\"\n"
                                                   "ATTR integer marker-levels 62,18\n")
                       .release();
        sandbox_->addAcceptingRawQueue("Test");
        sandbox_->addFixtureQueue("X_9400");
        sandbox_->addAcceptingRawQueue("Y_9400");
        sandbox_->addFixtureQueue(CupsSandbox::nonAsciiQueue);
        // Printing a raw job lets the simulator's marker attributes reach X_9400 before any test
        // reads telemetry.
        sandbox_->printRawJob("X_9400", "markers\n");
    }

    static void TearDownTestSuite()
    {
        // Frees the shared sandbox once every test in the suite has run, and nulls the pointer so
        // that nothing holds it afterwards.
        delete sandbox_;
        sandbox_ = nullptr;
    }

    fs::path root() const { return folder_.path().toStdString(); }

    // The expected messages below are English texts, so the language is held at English for each
    // test.
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    // Each test gets a fresh temporary folder for its home and QA data. The scheduler is shared,
    // so any change a test makes to a queue must be undone within that test.
    QTemporaryDir folder_;
    static CupsSandbox* sandbox_;
};

CupsSandbox* PrinterRefreshSchedulerTest::sandbox_ = nullptr;

TEST_F(PrinterRefreshSchedulerTest, CyclesSelectReadAndWatchTheQueueTheOperatorUses)
{
    const fs::path home = root() / "home";
    fs::create_directories(home / ".cups");
    // The user's lpoptions names X_9400 as the default, and the first cycle is expected to select
    // that queue.
    std::ofstream(home / ".cups" / "lpoptions") << "Default X_9400\n";
    VaskelModel model(servicesFor(*sandbox_, home, root() / "qa"));

    cycle(model);
    EXPECT_EQ(namesOf(model.printers()), (QStringList{"Café", "Test", "X_9400", "Y_9400"}));
    EXPECT_EQ(model.lastRefreshError(), std::nullopt);
    EXPECT_EQ(model.selectedPrinterName(), "X_9400");
    EXPECT_EQ(model.paperGeometry(), fixturePaperSizes);
    // On failure the telemetry error text is printed, to show why nothing was read.
    ASSERT_TRUE(model.telemetry()) << model.telemetryError().value_or(QString()).toStdString();
    EXPECT_EQ(model.telemetry()->queueName, "X_9400");
    ASSERT_EQ(model.telemetry()->markers.size(), 2u);
    EXPECT_EQ(model.telemetry()->markers[1].name, "Matte Black");
    EXPECT_EQ(model.telemetry()->markers[1].level, 18);
    ASSERT_TRUE(model.cachedNativePrintReadiness());
    EXPECT_EQ(model.cachedNativePrintReadiness()->state, NativePrintReadinessState::ready);
    EXPECT_EQ(model.qualityChoices(), (QStringList{"300dpi", "600dpi", "1200dpi"}));

    // The first cycle with a printer recorded the three settings files in the data folder.
    EXPECT_EQ(model.protectionMessage(), recorded);
    const fs::path ppd = sandbox_->folder() / "etc" / "ppd" / "X_9400.ppd";
    const QStringList roots{QString::fromStdString((home / ".cups" / "lpoptions").native()),
                            QString::fromStdString((sandbox_->folder() / "etc" / "lpoptions").native()),
                            QString::fromStdString(ppd.native())};
    // The first cycle stored its fingerprint baseline in the QA folder given to servicesFor, and
    // the baseline is read back from there.
    const auto stored = ProtectedSettingsBaselineStore(root() / "qa").load();
    ASSERT_TRUE(stored);
    // The roots are expected in this order: the user's lpoptions, the system lpoptions, then the
    // selected queue's PPD.
    EXPECT_EQ(stored->rootPaths, roots);

    // Appending a line changes only the first root, so the next cycle reports exactly that one
    // file.
    std::ofstream(home / ".cups" / "lpoptions", std::ios::app) << "Resolution=1200dpi\n";
    cycle(model);
    EXPECT_EQ(model.protectionMessage(), changed);
    EXPECT_EQ(model.protectionChanges(), QStringList{roots.front()});

    // A disabled queue is not ready from the next cycle on.
    sandbox_->runTool("/usr/sbin/cupsdisable", {"-r", "Cutter open", "X_9400"});
    cycle(model);
    // The queue is re-enabled at once so that the shared scheduler stays ready for later tests.
    // The readiness checked below was cached by the cycle run while the queue was disabled.
    sandbox_->runTool("/usr/sbin/cupsenable", {"X_9400"});
    const auto readiness = model.cachedNativePrintReadiness();
    ASSERT_TRUE(readiness);
    EXPECT_EQ(readiness->state, NativePrintReadinessState::unavailable);
    ASSERT_TRUE(readiness->blockingReason);
    EXPECT_TRUE(readiness->blockingReason->contains("Cutter open")) << readiness->blockingReason->toStdString();

    // A name the paper-size reader refuses gets no sizes, while its telemetry is read.
    model.selectPrinter(CupsSandbox::nonAsciiQueue);
    ASSERT_TRUE(QTest::qWaitFor([&model] { return !model.refreshing(); }, 120'000));
    EXPECT_EQ(model.selectedPrinterName(), CupsSandbox::nonAsciiQueue);
    EXPECT_EQ(model.paperGeometry(), (std::map<QString, Size>()));
    ASSERT_TRUE(model.telemetry());
    EXPECT_EQ(model.telemetry()->queueName, CupsSandbox::nonAsciiQueue);
}

TEST_F(PrinterRefreshSchedulerTest, AStoppedSchedulerKeepsTheListAndIsReported)
{
    // A private scheduler, so stopping it leaves the shared sandbox running.
    const std::unique_ptr<CupsSandbox> scheduler = CupsSandbox::startEmpty();
    // The -E option enables the queue and makes it accept jobs, and its device discards whatever
    // is sent.
    scheduler->runTool("/usr/sbin/lpadmin", {"-p", "Only_9400", "-E", "-v", "file:///dev/null"});
    VaskelModel model(servicesFor(*scheduler, root() / "home", root() / "qa"));
    cycle(model);
    ASSERT_EQ(namesOf(model.printers()), QStringList{"Only_9400"});

    scheduler->stop();
    // The second round checks that a repeated failure still keeps the last good list and selection
    // and reports the same error.
    for (int round = 0; round < 2; ++round) {
        // Clearing earlier errors makes errorMessage reflect this cycle's failure alone.
        testing::dismissAllErrors(model);
        cycle(model);
        EXPECT_EQ(namesOf(model.printers()), QStringList{"Only_9400"});
        EXPECT_EQ(model.selectedPrinterName(), "Only_9400");
        EXPECT_EQ(model.lastRefreshError(),
                  "Local CUPS did not list its printers. Exit status 1. lpstat: Scheduler is not running.");
        // The general error message is expected to be the refresh error with a fixed prefix.
        EXPECT_EQ(model.errorMessage(), "Could not read printer status: " + model.lastRefreshError().value_or(""));
        EXPECT_EQ(model.telemetry(), std::nullopt);
        EXPECT_TRUE(model.telemetryError());
    }
}

// The "presets" fixture binds its "Matte roll" preset to the screenshot scheduler's iPF9400 queue.
TEST_F(PrinterRefreshSchedulerTest, TheBoundPresetIsAppliedOncePerSelectionOfItsQueue)
{
    const std::unique_ptr<CupsSandbox> scheduler = CupsSandbox::startEmpty();
    for (const char* queue : {"Canon_iPF9400", "Office_Plotter"}) {
        scheduler->runTool("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "file:///dev/null"});
    }
    const fs::path qa = root() / "qa";
    fs::create_directories(qa);
    // The fixture is written before the model exists, and the model's presets are read straight
    // after construction, where Matte roll must already be present.
    ScreenshotFixture::named("presets")->write(qa);
    VaskelModel model(servicesFor(*scheduler, root() / "home", qa));
    const auto matte = std::ranges::find(model.presets(), QStringLiteral("Matte roll"), &PrintPreset::name);
    ASSERT_NE(matte, model.presets().end());
    // uuidText gives the same form of the id that selectedPresetID returns.
    const QString matteID = QString::fromStdString(uuidText(matte->id));
    const QString loaded = QStringLiteral("The local canvas preset was loaded automatically. Printer panel and Canon "
                                          "settings are unchanged.");
    // An ASSERT inside the lambda only returns from the lambda, not from the test.
    const auto choose = [&model](const QString& queue) {
        model.selectPrinter(queue);
        ASSERT_TRUE(QTest::qWaitFor([&model] { return !model.refreshing(); }, 120'000));
    };

    cycle(model);
    EXPECT_EQ(model.selectedPrinterName(), "Canon_iPF9400");
    EXPECT_EQ(model.message(), loaded);
    EXPECT_EQ(model.selectedPresetID(), matteID);
    EXPECT_EQ(model.presetName(), "Matte roll");
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // After the name is edited and the message cleared, a second cycle on the same queue must not
    // apply the preset again.
    model.setPresetName(QStringLiteral("edited"));
    VaskelModelTestAccess::setMessage(model, QString());
    cycle(model);
    EXPECT_EQ(model.presetName(), "edited");
    EXPECT_EQ(model.message(), "");

    // Another queue leaves the edited name alone.
    choose(QStringLiteral("Office_Plotter"));
    cycle(model);
    EXPECT_EQ(model.presetName(), "edited");
    EXPECT_EQ(model.message(), "");

    // Selecting the bound queue again counts as a new selection, so the preset replaces the edit
    // and its message returns.
    choose(QStringLiteral("Canon_iPF9400"));
    EXPECT_EQ(model.presetName(), "Matte roll");
    EXPECT_EQ(model.message(), loaded);
}

// Debian's scheduler writes each queue's PPD readable only by root and lp: an ordinary user gets
// the paper sizes from the scheduler, and the settings check can fingerprint the PPD only as
// unreadable, which it never reports as a change.
TEST_F(PrinterRefreshSchedulerTest, AnOrdinaryUserReadsPaperSizesThroughTheSchedulerAndCannotVerifyThePPD)
{
    const fs::path ppd = sandbox_->folder() / "etc" / "ppd" / "X_9400.ppd";
    struct stat status {};
    // This is a precondition of the scenario: the PPD must be exactly mode 0640, or the unreadable
    // case is never reached.
    ASSERT_EQ(::stat(ppd.c_str(), &status), 0);
    ASSERT_EQ(status.st_mode & 07777, 0640u);
    const fs::path home = root() / "home";
    fs::create_directories(home / ".cups");
    std::ofstream(home / ".cups" / "lpoptions") << "Default X_9400\n";
    fs::create_directories(root() / "qa");
    // The folder, the home tree and the QA folder are handed to nobodyID so the child can read
    // lpoptions and write its baseline.
    for (const fs::path& path : {root(), home, home / ".cups", home / ".cups" / "lpoptions", root() / "qa"}) {
        ASSERT_EQ(::chown(path.c_str(), nobodyID, nobodyID), 0) << path;
    }

    // The uid change happens in a forked child, so the test process keeps its own rights. The
    // child reports back only the string it returns.
    const std::optional<std::string> report = resultInForkedChild([&] {
        becomeNobody();
        ModelServices services = servicesFor(*sandbox_, home, root() / "qa");
        // InlineRunner finishes each refresh within the call, so no event loop is needed in the
        // child.
        services.runner = std::make_unique<testing::InlineRunner>();
        VaskelModel model(std::move(services));
        model.refresh();
        // This is captured after the first refresh, which both read the sizes and recorded the
        // baseline.
        const bool sizesRead = model.paperGeometry() == fixturePaperSizes;
        const QString first = model.protectionMessage();
        // The second refresh compares against that baseline. lpoptions is unchanged and the PPD is
        // still unreadable, so the expected result is the unverified message with zero changes.
        model.refresh();
        return QStringList{model.selectedPrinterName(), sizesRead ? "sizes read" : "no sizes", first,
                           model.protectionMessage(), QString::number(model.protectionChanges().size())}
            .join(u'\n')
            .toStdString();
    });
    ASSERT_TRUE(report);
    EXPECT_EQ(QString::fromStdString(*report),
              QStringList({"X_9400", "sizes read", recorded, unverified, "0"}).join(u'\n'));
}

} // namespace
} // namespace vaskel
