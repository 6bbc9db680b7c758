/*
 * Checks how VaskelModel finds printer queues, picks one and reads its paper sizes and status
 * during a refresh cycle, and how it starts an external monitor program. The first fixture hands
 * the model a ManualRunner, so each background job can be run and then completed one at a time.
 * Tests swap the FakePrintingSystem closures between cycles to serve queue lists or to throw.
 * VaskelModelTestAccess writes private model state directly, which lets a test start from a chosen
 * selection, telemetry or error. The monitor fixture builds a model whose launcher only looks at
 * candidate paths inside a temporary folder.
 */
#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"
#include "error_dismissal.h"
#include "model_fakes.h"
#include "printcore/cups_inspection_error.h"
#include "printcore/printer_telemetry_error.h"
#include "qstring_printer.h"
#include "test_runners.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vaskel {

// Lets GoogleTest show sizes in failure messages.
static void PrintTo(const Size& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

namespace {

namespace fs = std::filesystem;
using testing::FakePrintingSystem;
using testing::ManualRunner;
using testing::TestServices;
using Sizes = std::map<QString, Size>;

// Builds a snapshot whose summary is the name followed by " is idle.". The options are moved in,
// and every other field keeps its default.
PrinterSnapshot queue(const QString& name, std::vector<DriverOption> options = {})
{
    PrinterSnapshot snapshot;
    snapshot.name = name;
    snapshot.summary = name + QStringLiteral(" is idle.");
    snapshot.options = std::move(options);
    return snapshot;
}

// One snapshot per name, in the given order; an empty list gives an empty vector.
std::vector<PrinterSnapshot> queues(const QStringList& names)
{
    std::vector<PrinterSnapshot> list;
    for (const QString& name : names) {
        list.push_back(queue(name));
    }
    return list;
}

// The paper table the fake reports for a queue: one size named after the queue.
Sizes paperOf(const QString& queueName)
{
    // Every queue gets the same 100 x 200 size, so only the key shows which queue's paper was
    // read.
    return {{queueName, {100, 200}}};
}

// Each test gets a fresh model over a temporary data folder, driven by a ManualRunner that holds
// every background job until the test releases it.
class VaskelModelPrintersTest : public ::testing::Test {
protected:
    VaskelModelPrintersTest()
    {
        // The runner is created here so that its concrete type is known for the cast on the next
        // line.
        TestServices services(folder_.path().toStdString(), std::make_unique<ManualRunner>());
        // The pointer is taken before the bundle is moved into the model below; moving the owning
        // unique_ptr does not move the runner object itself.
        runner_ = static_cast<ManualRunner*>(services.bundle.runner.get());
        clock_ = services.clock;
        printingSystem_ = services.printingSystem;
        // Set before the model is built, so every paper request the model makes is answered by
        // paperOf.
        printingSystem_->paperGeometry = paperOf;
        model_ = std::make_unique<VaskelModel>(std::move(services.bundle));
    }

    void serve(const QStringList& names)
    {
        // Captures the names by value and replaces any closure set earlier, including a throwing
        // one.
        printingSystem_->queues = [names] { return queues(names); };
    }

    // Runs one whole refresh cycle and returns how often it reported its end.
    int cycle()
    {
        // The count lets a test check that the completion runs exactly once, whether the cycle did
        // work or returned at once.
        int ended = 0;
        model_->refresh([&ended] { ++ended; });
        // Drains every waiting job, including jobs queued by earlier steps of the same cycle.
        runner_->finishAll();
        return ended;
    }

    // Choices the operator made for the current printer, which a change of printer forgets.
    void chooseForPrinter()
    {
        // Sets the three printer-bound choices through the public setters, as the operator would.
        model_->setQualityChoice(QStringLiteral("600dpi"));
        DocumentSettings settings = model_->settings();
        settings.driverPageSize = QStringLiteral("Roll60x40");
        model_->setSettings(settings);
        ColorWorkflow workflow = model_->colorWorkflow();
        workflow.driverColorCorrectionDisabledConfirmed = true;
        model_->setColorWorkflow(workflow);
    }

    // True only when all three choices set by chooseForPrinter are back at their empty or false
    // defaults.
    bool printerChoicesCleared() const
    {
        return model_->qualityChoice().isEmpty() && model_->settings().driverPageSize.isEmpty()
            && !model_->colorWorkflow().driverColorCorrectionDisabledConfirmed;
    }

    // Members are destroyed in reverse order, so the model goes first while the temporary folder
    // and the language override still exist.
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
    // Borrowed from the services that the model owns; they are valid only while model_ lives.
    ManualRunner* runner_;
    testing::FakeClock* clock_;
    FakePrintingSystem* printingSystem_;
    std::unique_ptr<VaskelModel> model_;
};

// Expected pick: the first listed queue whose name contains "9400", else the first queue, else
// none.
TEST_F(VaskelModelPrintersTest, FirstCycleSelectsTheFirstQueueNamed9400ElseTheFirstElseNone)
{
    struct Case {
        QStringList queues;
        QString selected;
    };
    const Case cases[] = {
        {{"Office", "Canon_iPF9400", "Backup_ipf9400"}, "Canon_iPF9400"},
        {{"Office", "Plotter"}, "Office"},
        {{"x9400y"}, "x9400y"},
        {{}, ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.queues.join(u',').toStdString());
        // The same model serves every case, so the selection, the stale "Old" telemetry and the
        // recorded requests are reset before each one.
        VaskelModelTestAccess::setSelectedPrinterName(*model_, QString());
        VaskelModelTestAccess::setTelemetry(*model_, FakePrintingSystem::idleTelemetry(QStringLiteral("Old")));
        printingSystem_->telemetryRequests.clear();
        printingSystem_->paperGeometryRequests.clear();
        // Set before each cycle to show that a cycle which picks a printer from no selection
        // clears them.
        chooseForPrinter();
        serve(testCase.queues);

        EXPECT_EQ(cycle(), 1);
        EXPECT_EQ(model_->selectedPrinterName(), testCase.selected);
        EXPECT_TRUE(printerChoicesCleared());
        EXPECT_EQ(model_->printers().size(), std::size_t(testCase.queues.size()));
        EXPECT_FALSE(model_->refreshing());
        // With no queue, nothing is asked of the printing system, and the stale telemetry is
        // dropped rather than kept.
        if (testCase.selected.isEmpty()) {
            EXPECT_EQ(model_->telemetry(), std::nullopt);
            EXPECT_TRUE(printingSystem_->telemetryRequests.isEmpty());
            EXPECT_TRUE(printingSystem_->paperGeometryRequests.isEmpty());
        } else {
            // Exactly one paper read and one telemetry read per cycle, both for the queue just
            // selected.
            EXPECT_EQ(printingSystem_->paperGeometryRequests, QStringList{testCase.selected});
            EXPECT_EQ(printingSystem_->telemetryRequests, QStringList{testCase.selected});
            EXPECT_EQ(model_->paperGeometry(), paperOf(testCase.selected));
            EXPECT_EQ(model_->telemetry(), FakePrintingSystem::idleTelemetry(testCase.selected));
        }
    }
}

TEST_F(VaskelModelPrintersTest, ASelectionStaysOnlyWhileAQueueHasExactlyItsName)
{
    // B exists under exactly that name, so it stays selected even though A_9400 would win a fresh
    // pick.
    serve({"A_9400", "B"});
    VaskelModelTestAccess::setSelectedPrinterName(*model_, QStringLiteral("B"));
    chooseForPrinter();
    cycle();
    EXPECT_EQ(model_->selectedPrinterName(), "B");
    EXPECT_EQ(model_->qualityChoice(), "600dpi") << "a kept selection keeps its choices";

    // The scheduler matches names ignoring case; the selection does not.
    serve({"A_9400", "b"});
    // "b" no longer matches "B", so the pick starts over and lands on the queue containing "9400".
    cycle();
    EXPECT_EQ(model_->selectedPrinterName(), "A_9400");
    EXPECT_TRUE(printerChoicesCleared());

    // Without queues every cycle forgets the choices again.
    serve({});
    // Two rounds show the choices are cleared on every empty cycle, not only when a selection is
    // lost.
    for (int round = 0; round < 2; ++round) {
        chooseForPrinter();
        cycle();
        EXPECT_EQ(model_->selectedPrinterName(), "");
        EXPECT_TRUE(printerChoicesCleared());
    }
}

// A failed discovery leaves the last good list and selection in place. The reason goes to
// errorMessage, and the next successful discovery removes it again.
TEST_F(VaskelModelPrintersTest, FailedDiscoveryKeepsListAndSelectionAndReportsUntilAReadingSucceeds)
{
    serve({"Gone_9400", "Other"});
    cycle();
    const std::vector<PrinterSnapshot> listed = model_->printers();

    // The selected queue was deleted and the scheduler cannot list queues either.
    printingSystem_->queues = []() -> std::vector<PrinterSnapshot> {
        // Makes queue discovery fail with this reason on every cycle until the closure is
        // replaced.
        throw CUPSInspectionError::inspectionFailed(QStringLiteral("lpstat: scheduler not responding"));
    };
    printingSystem_->telemetry = [](const QString&) -> PrinterTelemetrySnapshot { throw PrinterTelemetryError::queryFailed(); };
    // The same reason while the first still waits for the operator is not repeated.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cycle(), 1);
        EXPECT_EQ(model_->printers(), listed);
        EXPECT_EQ(model_->selectedPrinterName(), "Gone_9400");
        EXPECT_EQ(model_->lastRefreshError(), "lpstat: scheduler not responding");
        EXPECT_EQ(model_->errorMessage(), "Could not read printer status: lpstat: scheduler not responding");
        EXPECT_EQ(model_->telemetry(), std::nullopt);
        // The telemetry failure gets its own fixed text and does not bring back the last good
        // reading.
        EXPECT_EQ(model_->telemetryError(), "The local CUPS status query failed. Device status is unknown.");
        EXPECT_FALSE(model_->refreshing());
    }

    // Another error reported during the outage still waits for the operator once it is over.
    printingSystem_->queues = []() -> std::vector<PrinterSnapshot> {
        throw CUPSInspectionError::inspectionFailed(QStringLiteral("lpstat: connection refused"));
    };
    cycle();
    VaskelModelTestAccess::setErrorMessage(*model_, QStringLiteral("Another failure"));
    // Pending messages are joined with blank lines in the order they arrived: the two refresh
    // failures, then the one set by hand.
    ASSERT_EQ(model_->errorMessage(), "Could not read printer status: lpstat: scheduler not responding\n\n"
                                      "Could not read printer status: lpstat: connection refused\n\nAnother failure");
    // Gone_9400 has disappeared and no queue contains "9400", so the pick falls back to the first
    // queue, Other.
    serve({"Other"});
    printingSystem_->telemetry = FakePrintingSystem::idleTelemetry;
    cycle();
    // A successful discovery removes only the refresh failures; the unrelated message stays until
    // the operator dismisses it.
    EXPECT_EQ(model_->errorMessage(), "Another failure");
    EXPECT_EQ(model_->lastRefreshError(), std::nullopt);
    EXPECT_EQ(model_->selectedPrinterName(), "Other");
    EXPECT_EQ(model_->telemetry(), FakePrintingSystem::idleTelemetry(QStringLiteral("Other")));
    EXPECT_EQ(model_->telemetryError(), std::nullopt);
}

// Each case drives the runner by hand. The first run/complete pair is discovery, which selects
// A_9400; the next pairs are A's paper read and A's telemetry read, both finishing after the
// selection has moved to B.
TEST_F(VaskelModelPrintersTest, ReadingsOfAPrinterNoLongerSelectedAreDropped)
{
    struct Case {
        const char* name;
        bool telemetryFails;
    };
    // Both cases run on the same model, so the selection, paper, error and telemetry closure are
    // reset at the top of each round.
    for (const Case testCase : {Case{"reading", false}, Case{"failed reading", true}}) {
        SCOPED_TRACE(testCase.name);
        VaskelModelTestAccess::setSelectedPrinterName(*model_, QString());
        VaskelModelTestAccess::setPaperGeometry(*model_, {});
        // A dropped success must not clear this text, and a dropped failure must not overwrite it.
        VaskelModelTestAccess::setTelemetryError(*model_, QStringLiteral("earlier failure"));
        if (testCase.telemetryFails) {
            printingSystem_->telemetry = [](const QString&) -> PrinterTelemetrySnapshot { throw PrinterTelemetryError::timedOut(); };
        }
        serve({"A_9400", "B"});
        model_->refresh();
        runner_->runNext();
        runner_->completeNext();
        ASSERT_EQ(model_->selectedPrinterName(), "A_9400");

        // The operator picks B while A's paper sizes are being read: that refresh returns at once.
        model_->selectPrinter(QStringLiteral("B"));
        // selectPrinter starts a refresh, which returns at once because A's cycle is still
        // running, so only A's paper job is waiting.
        EXPECT_EQ(runner_->waitingJobs(), 1u);
        runner_->runNext();
        runner_->completeNext();
        runner_->runNext();
        runner_->completeNext();
        // The telemetry request still went out for A, but its result and any error are dropped
        // because A is no longer selected.
        EXPECT_EQ(printingSystem_->telemetryRequests.last(), "A_9400");
        EXPECT_EQ(model_->paperGeometry(), Sizes());
        EXPECT_EQ(model_->telemetry(), std::nullopt);
        EXPECT_EQ(model_->telemetryError(), "earlier failure");
        // Runs whatever is left of A's cycle, ending it.
        runner_->finishAll();
        EXPECT_FALSE(model_->refreshing());

        // The next cycle reads the new printer.
        printingSystem_->telemetry = FakePrintingSystem::idleTelemetry;
        cycle();
        EXPECT_EQ(model_->selectedPrinterName(), "B");
        EXPECT_EQ(model_->paperGeometry(), paperOf(QStringLiteral("B")));
        EXPECT_EQ(model_->telemetry(), FakePrintingSystem::idleTelemetry(QStringLiteral("B")));
    }
}

// A refresh requested while another runs calls its own completion at once and queues nothing. The
// running cycle still delivers its completion only after its last step.
TEST_F(VaskelModelPrintersTest, ACycleStartedWhileOneRunsReturnsAtOnce)
{
    serve({"A_9400"});
    int firstEnded = 0;
    int secondEnded = 0;
    model_->refresh([&firstEnded] { ++firstEnded; });
    EXPECT_TRUE(model_->refreshing());
    model_->refresh([&secondEnded] { ++secondEnded; });
    EXPECT_EQ(secondEnded, 1);
    EXPECT_EQ(runner_->waitingJobs(), 1u);

    // Discovery, paper sizes, telemetry and the settings capture, all on the utility pool.
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(runner_->waitingPriorities(), std::vector{BackgroundPriority::utility});
        EXPECT_TRUE(model_->refreshing());
        EXPECT_EQ(firstEnded, 0);
        runner_->runNext();
        runner_->completeNext();
    }
    EXPECT_EQ(runner_->waitingJobs(), 0u);
    EXPECT_FALSE(model_->refreshing());
    EXPECT_EQ(firstEnded, 1);
    // One discovery in total shows that the second request did no work.
    EXPECT_EQ(printingSystem_->discoveries, 1);
}

// Stopping while a step is running still ends the cycle and calls its completion, but applies
// nothing. Every cycle requested afterwards ends at once without starting work.
TEST_F(VaskelModelPrintersTest, ACycleEndsAlsoWhenTheBackgroundWorkStops)
{
    serve({"A_9400"});
    int ended = 0;
    model_->refresh([&ended] { ++ended; });
    runner_->runNext();
    // Called between the run and the completion of the discovery job, so the completion arrives
    // after the stop.
    model_->stopBackgroundWork();
    runner_->completeNext();
    EXPECT_FALSE(model_->refreshing());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(model_->printers().empty()) << "a stopped cycle applies nothing";

    // A cycle asked for after the stop starts nothing and ends at once.
    EXPECT_EQ(cycle(), 1);
    EXPECT_FALSE(model_->refreshing());
    // Still one discovery: the cycle asked for after the stop did not reach the printing system.
    EXPECT_EQ(printingSystem_->discoveries, 1);
}

// Selecting the current printer again behaves like a change of printer. The choices are cleared,
// telemetry and the applied canvas are reset at once, and a new refresh starts; the telemetry
// error is left as it was.
TEST_F(VaskelModelPrintersTest, SelectingThePrinterAlreadySelectedResetsItsChoicesAndRefreshes)
{
    serve({"A_9400"});
    cycle();
    ASSERT_TRUE(model_->telemetry());
    VaskelModelTestAccess::setTelemetryError(*model_, QStringLiteral("kept"));
    chooseForPrinter();

    model_->selectPrinter(QStringLiteral("A_9400"));
    EXPECT_EQ(model_->selectedPrinterName(), "A_9400");
    EXPECT_TRUE(printerChoicesCleared());
    EXPECT_EQ(model_->telemetry(), std::nullopt);
    EXPECT_EQ(model_->telemetryError(), "kept");
    EXPECT_FALSE(model_->canvasApplied());
    EXPECT_TRUE(model_->refreshing());
    runner_->finishAll();
    EXPECT_EQ(printingSystem_->discoveries, 2);
    EXPECT_EQ(model_->telemetry(), FakePrintingSystem::idleTelemetry(QStringLiteral("A_9400")));
}

// Quality choices come from the selected queue's first option whose keyword is exactly
// "Resolution". A's second Resolution option and B's lower-case keyword add nothing.
TEST_F(VaskelModelPrintersTest, SelectedPrinterAndItsQualityChoices)
{
    const auto option = [](const char* keyword, QStringList choices) {
        return DriverOption{keyword, keyword, std::move(choices), std::nullopt};
    };
    printingSystem_->queues = [&] {
        return std::vector{
            queue(QStringLiteral("A_9400"), {option("PageSize", {"A4"}), option("Resolution", {"300dpi", "600dpi"}),
                                             option("Resolution", {"1200dpi"})}),
            queue(QStringLiteral("B"), {option("resolution", {"300dpi"})}),
        };
    };
    EXPECT_EQ(model_->selectedPrinter(), nullptr);
    EXPECT_TRUE(model_->qualityChoices().isEmpty());
    cycle();
    ASSERT_NE(model_->selectedPrinter(), nullptr);
    EXPECT_EQ(model_->selectedPrinter()->name, "A_9400");
    EXPECT_EQ(model_->qualityChoices(), (QStringList{"300dpi", "600dpi"}));

    // Both selections are set directly, without a refresh, to show that selectedPrinter and
    // qualityChoices are worked out from the current name each time they are read.
    VaskelModelTestAccess::setSelectedPrinterName(*model_, QStringLiteral("B"));
    EXPECT_TRUE(model_->qualityChoices().isEmpty());
    VaskelModelTestAccess::setSelectedPrinterName(*model_, QStringLiteral("Elsewhere"));
    // A name that no listed queue carries gives no printer rather than a default one.
    EXPECT_EQ(model_->selectedPrinter(), nullptr);
}

// Cached readiness uses only telemetry of the queue whose name matches the selection exactly. The
// reading must be sampled within 45 seconds of the clock in either direction; otherwise there is
// no judgement.
TEST_F(VaskelModelPrintersTest, CachedReadinessJudgesOnlyTheSelectedQueuesRecentTelemetry)
{
    VaskelModelTestAccess::setSelectedPrinterName(*model_, QStringLiteral("A_9400"));
    EXPECT_EQ(model_->cachedNativePrintReadiness(), std::nullopt) << "no telemetry";

    struct Case {
        const char* queue;
        double age;
        std::optional<NativePrintReadinessState> state;
    };
    const Case cases[] = {
        {"A_9400", 0, NativePrintReadinessState::ready},
        {"A_9400", 45, NativePrintReadinessState::ready},
        {"A_9400", -45, NativePrintReadinessState::ready},
        {"A_9400", 46, std::nullopt},
        {"A_9400", -46, std::nullopt},
        {"a_9400", 0, std::nullopt},
        {"B", 0, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.queue) + " " + std::to_string(testCase.age));
        PrinterTelemetrySnapshot reading = FakePrintingSystem::idleTelemetry(QString::fromUtf8(testCase.queue));
        // The age is subtracted in seconds from the fake clock. Age 46 puts the sample 46 seconds
        // in the past, just beyond the limit, while -45 puts it 45 seconds in the future, just
        // within it.
        reading.sampledAt = ReferenceDate(clock_->time.secondsSinceReferenceDate() - testCase.age);
        VaskelModelTestAccess::setTelemetry(*model_, reading);
        const auto readiness = model_->cachedNativePrintReadiness();
        EXPECT_EQ(readiness ? std::optional(readiness->state) : std::nullopt, testCase.state);
    }

    // A disabled queue gives a judgement even though it is fresh: unavailable, with a reason that
    // blocks printing.
    VaskelModelTestAccess::setTelemetry(*model_, FakePrintingSystem::disabledTelemetry(QStringLiteral("A_9400")));
    const auto readiness = model_->cachedNativePrintReadiness();
    ASSERT_TRUE(readiness);
    EXPECT_EQ(readiness->state, NativePrintReadinessState::unavailable);
    EXPECT_TRUE(readiness->blockingReason);
}

// Each test writes small shell scripts into a temporary folder and gives the model a launcher that
// looks only at the listed candidate paths, in order.
class CanonMonitorTest : public ::testing::Test {
protected:
    // The model with the monitor's places replaced by `candidates`.
    std::unique_ptr<VaskelModel> modelWith(std::vector<fs::path> candidates)
    {
        // The model's data lives in a subfolder, so that the candidate folders sit beside it under
        // the same root.
        TestServices services(root() / "qa", std::make_unique<ManualRunner>());
        services.bundle.monitorLauncher = MonitorLauncher(std::move(candidates));
        return std::make_unique<VaskelModel>(std::move(services.bundle));
    }

    fs::path root() const { return folder_.path().toStdString(); }

    // An executable that writes "started" to `marker` in the folder it is started in.
    fs::path monitor(const std::string& name, const std::string& marker, mode_t mode = 0755)
    {
        const fs::path folder = root() / name;
        fs::create_directories(folder);
        const fs::path program = folder / "Printmonitor";
        std::ofstream(program) << "#!/bin/sh\necho started > " << marker << "\n";
        ::chmod(program.c_str(), mode);
        return program;
    }

    // Waits, boundedly, for a detached program to leave its trace.
    static bool appears(const fs::path& file)
    {
        // Gives up after 500 attempts of 20 ms, about 10 seconds, because the program runs
        // detached and nothing signals its end.
        for (int attempt = 0; attempt < 500 && !fs::exists(file); ++attempt) {
            QThread::msleep(20);
        }
        return fs::exists(file);
    }

    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
};

// The missing first candidate is skipped, and the first executable one is started with its own
// folder as working directory.
TEST_F(CanonMonitorTest, TheFirstInstalledMonitorIsStartedInItsFolder)
{
    const fs::path first = monitor("imagePROGRAF", "first-marker");
    const fs::path second = monitor("GARO", "second-marker");
    const auto model = modelWith({root() / "absent", first, second});
    model->openCanonMonitor();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(appears(first.parent_path() / "first-marker"));
}

// A missing path, a file without execute permission and a folder with execute permission are all
// passed over, so the model reports that nothing was found.
TEST_F(CanonMonitorTest, NoExecutableFileAtAnyPlaceIsReportedAsNotFound)
{
    const fs::path plain = monitor("plain", "marker", 0644);
    fs::create_directories(root() / "folder");
    ::chmod((root() / "folder").c_str(), 0755);
    const auto model = modelWith({root() / "absent", plain, root() / "folder"});
    model->openCanonMonitor();
    EXPECT_EQ(model->errorMessage(), "Canon Printmonitor was not found.");
    {
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        // Pending errors are dismissed first so that the Chinese message can be compared on its
        // own rather than appended after the English one.
        testing::dismissAllErrors(*model);
        model->openCanonMonitor();
        EXPECT_EQ(model->errorMessage(), "未找到佳能 Printmonitor。");
    }
    // The non-executable script was never run, even as a fallback.
    EXPECT_FALSE(fs::exists(plain.parent_path() / "marker"));
}

// A file marked executable whose contents cannot be run is still chosen; the start then fails, and
// the error text comes from the system rather than the not-found message.
TEST_F(CanonMonitorTest, AMonitorThatCannotStartReportsTheSystemsReason)
{
    const fs::path broken = root() / "broken";
    std::ofstream(broken) << "\x7f" << "ELF but not a program";
    ::chmod(broken.c_str(), 0755);
    const auto model = modelWith({broken});
    model->openCanonMonitor();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(*model->errorMessage(), "Canon Printmonitor was not found.");
    EXPECT_FALSE(model->errorMessage()->isEmpty());
}

} // namespace
} // namespace vaskel
