/*
 * Tests native printing of a roll from the model, from the operator's request to the end of the
 * system print workflow. A request is deferred until the event loop runs; background work then
 * runs step by step through `runner_`. That work covers a readiness reading, rendering into a
 * private temporary folder, a second reading and building the print, and it ends in a dialog that
 * `printDialogs_->decide` resolves. `NativePrintTest` places a two-artwork roll on a selected
 * queue, and its helpers drive a request up to the dialog and check that every ended print leaves
 * the model idle and no print folder behind. `SavedJobPrintTest` adds a staged job whose stored
 * PDF is printed instead. The last test exercises `TemporaryPrintFolder` on its own.
 */
#include "app/model/vaskel_model.h"

#include "app/model/temporary_print_folder.h"
#include "kit/pdf/native_print_document.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "base/file_bytes.h"
#include "printcore/cups_inspection_error.h"
#include "printcore/error_text.h"
#include "printcore/printer_telemetry_error.h"
#include "error_dismissal.h"
#include "forked_child.h"
#include "qstring_printer.h"
#include "rendered_roll_fixture.h"
#include "test_files.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::FakePrintingSystem;
using testing::writeFile;

// Expected status texts, compared verbatim with `model_->message()`; they match only because the
// fixture forces English for its whole lifetime.
const QString preparing = QStringLiteral("Preparing an original-resolution print file for the roll…");
const QString review = QStringLiteral("Review paper, 100% actual size, canvas, colour and cutting settings in the system "
                                      "print window, then click Print.");
const QString finished = QStringLiteral("The system print workflow has finished. Check job status in the system queue "
                                        "and confirm physical completion at the printer.");
const QString notSubmittedOrCancelled
    = QStringLiteral("Printing was not submitted or was cancelled. Local artwork and PDFs are unchanged.");
const QString waiting = QStringLiteral("Waiting for the print system's answer…");
const QString notSubmitted = QStringLiteral("Printing has not been submitted.");
const QString savedNotSubmitted = QStringLiteral("Printing has not been submitted; the saved PDF is unchanged.");
const QString unconfirmed = QStringLiteral("Could not confirm, without changing settings, that the system print queue "
                                           "can accept jobs. Printing was not opened. Refresh printers and check the "
                                           "system queue.");
const QString selectFirst = QStringLiteral("Select a configured printer first.");
const QString sizeMismatch
    = QStringLiteral("The saved PDF dimensions do not match the job record. Print was not opened.");
// The queue selected in every test and named inside the expected refusal texts.
constexpr const char* queue = "iPF9400";

// Builds a driver option whose label is its keyword; a missing default stays `std::nullopt`.
DriverOption option(const char* keyword, QStringList choices, std::optional<QString> defaultChoice)
{
    return {.keyword = keyword, .label = keyword, .choices = std::move(choices), .defaultChoice = std::move(defaultChoice)};
}

// The selected queue's options as an inspection lists them, page size and region included.
PrinterSnapshot printer(const QString& name)
{
    PrinterSnapshot snapshot;
    snapshot.name = name;
    // Options 0 and 2 are page size and page region; the dialog is expected to show only options 1
    // and 3, the ones the operator may set.
    snapshot.options = {option("PageSize", {"A4", "Roll60x40"}, "A4"), option("Resolution", {"300dpi", "600dpi"}, "600dpi"),
                        option("PageRegion", {"A4"}, "A4"), option("CNCutMode", {"Automatic", "Manual"}, "Manual")};
    return snapshot;
}

// The umask can only be read by setting it, so this sets it to 0 and immediately restores the
// value it got back.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Fixture for current-roll printing; tests that loop over cases call `SetUp` again so each case
// starts from the same roll, printers and selection.
class NativePrintTest : public testing::RenderedRollTest {
protected:
    // A 40-inch roll 30 inches long with two artworks, on the selected queue.
    void SetUp() override
    {
        start();
        place(twoArtworkRoll(30, 40));
        // "Other" is a second configured queue that tests switch the selection to while a print is
        // under way.
        VaskelModelTestAccess::setPrinters(*model_, {printer(queue), printer("Other")});
        VaskelModelTestAccess::setSelectedPrinterName(*model_, queue);
    }

    // The operator's request and its deferred start; the background work waits.
    void request()
    {
        // Marks the request pending and posts its start; the start itself runs only from the event
        // loop.
        model_->printCurrentRoll();
        // Runs the deferred start, which clears the pending flag and queues the first background
        // job without running it.
        QCoreApplication::processEvents();
    }

    // The print folders in the temporary folder (the QA folder in these tests).
    std::vector<fs::path> printFolders() const
    {
        // Every entry named with the print prefix counts, including symlinks and folders of other
        // users, so tests compare against a kept set where those exist.
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(qa_)) {
            if (entry.path().filename().string().starts_with("velko-print-")) {
                folders.push_back(entry.path());
            }
        }
        return folders;
    }

    // Runs a request up to the open dialog.
    void openDialog()
    {
        request();
        runner_->finishAll();
        // The model's error is streamed so a print that fails before the dialog reports why.
        ASSERT_EQ(printDialogs_->opened.size(), 1u) << model_->errorMessage().value_or(QString()).toStdString();
    }

    // What must hold once a print has ended, however it ended.
    void expectEnded()
    {
        // Whether submitted, cancelled, refused or failed, a finished print must drop busy and
        // delete its folder.
        EXPECT_FALSE(model_->busy());
        EXPECT_TRUE(printFolders().empty());
    }

    // Held as a member so every expected text above is compared in English.
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
};

TEST_F(NativePrintTest, TheRollIsRenderedCheckedAndSentOnlyOnceTheOperatorPressesPrint)
{
    // Counts change signals carrying the status facet; `testFlag` yields a bool that adds 0 or 1.
    int statusChanges = 0;
    QObject::connect(model_.get(), &VaskelModel::changed, [&](VaskelModel::Facets facets) {
        statusChanges += facets.testFlag(VaskelModel::Facet::status);
    });
    model_->printCurrentRoll();
    // The request is visible at once, before the deferred start: pending, a status change,
    // printing disabled and text editing ended once.
    EXPECT_TRUE(model_->nativePrintRequestPending());
    EXPECT_GT(statusChanges, 0);
    EXPECT_FALSE(model_->canPrintCurrent());
    EXPECT_EQ(*textEditingEnded_, 1);
    // A second request while the first is pending is ignored.
    model_->printCurrentRoll();
    EXPECT_EQ(*textEditingEnded_, 1);

    // Only now does the preparation start: pending clears, busy rises and the preparing message
    // shows.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model_->nativePrintRequestPending());
    EXPECT_TRUE(model_->busy());
    EXPECT_EQ(model_->message(), preparing);
    // The first readiness reading comes before anything is written.
    EXPECT_TRUE(printFolders().empty());
    // Exactly one job waits, at utility priority: the first readiness reading.
    EXPECT_EQ(runner_->waitingPriorities(), std::vector{BackgroundPriority::utility});

    // Readiness, the rendering and readiness again; then the file is ready, and the program waits
    // on the print system for the queue and its driver file.
    for (int step = 0; step < 3; ++step) {
        // `runNext` runs the queued job and `completeNext` hands its result back to the model;
        // each pass is one stage.
        runner_->runNext();
        runner_->completeNext();
    }
    EXPECT_EQ(model_->message(), waiting);
    runner_->finishAll();
    // Two readings of the selected queue: one before rendering and one after it.
    EXPECT_EQ(printingSystem_->telemetryRequests, (QStringList{queue, queue}));
    ASSERT_EQ(nativePrinting_->requests.size(), 1u);
    const auto& built = nativePrinting_->requests.front();
    const std::vector<fs::path> folders = printFolders();
    ASSERT_EQ(folders.size(), 1u);
    // The print folder is readable and writable by its owner only.
    EXPECT_EQ((fs::status(folders.front()).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_EQ(built.pdf, *FileURL::fromPath(folders.front() / "velko-卷布打印.pdf"));
    // The written PDF must open as a document of the roll's 40 × 30 inches.
    EXPECT_NO_THROW(NativePrintFactory::openDocument(built.pdf, 40, 30));
    EXPECT_EQ(built.queueName, queue);
    // The title counts the placed artworks, here two.
    EXPECT_EQ(built.title, "velko print vaskel · 2 artworks");
    EXPECT_EQ(built.expectedWidthInches, 40);
    EXPECT_EQ(built.expectedHeightInches, 30);

    ASSERT_EQ(printDialogs_->opened.size(), 1u);
    const PrintDialogRequest& shown = printDialogs_->opened.front().request;
    EXPECT_EQ(shown.title, built.title);
    EXPECT_EQ(shown.queueName, queue);
    // Paper size in points at 72 per inch: 40 × 72 = 2880 wide, 30 × 72 = 2160 long.
    EXPECT_EQ(shown.paperSizePoints, (Size{40 * 72, 30 * 72}));
    EXPECT_EQ(shown.workflow, ColorWorkflow());
    EXPECT_EQ(shown.driverOptions, (std::vector{printer(queue).options[1], printer(queue).options[3]}));
    EXPECT_EQ(model_->message(), review);
    EXPECT_TRUE(model_->busy());

    // Pressing Print with one changed option starts the submission in the background, so the model
    // waits again.
    printDialogs_->decide(JobOptions{{"Resolution", "300dpi"}});
    EXPECT_TRUE(model_->busy());
    EXPECT_EQ(model_->message(), waiting);
    runner_->finishAll();
    const JobOptions chosen{{"Resolution", "300dpi"}};
    // The job receives exactly the options chosen in the dialog, one submission.
    EXPECT_EQ(nativePrinting_->jobs.front()->submissions, std::vector<JobOptions>{chosen});
    EXPECT_EQ(model_->message(), finished);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    // One printer refresh follows the dialog.
    EXPECT_EQ(printingSystem_->discoveries, 1);
    expectEnded();
}

TEST_F(NativePrintTest, OnlyASubmissionTheSchedulerConfirmedIsReportedFinished)
{
    const QString mayBePrinting = QStringLiteral("The print system did not confirm the print within 30 s. It may be "
                                                 "printing: look at the queue iPF9400 before sending it again.");
    // `decision` empty means the dialog was cancelled; `refusal` and `unconfirmed` set the fake
    // submission outcome; `refreshes` is the expected number of printer refreshes afterwards.
    struct Case {
        const char* name;
        std::optional<JobOptions> decision;
        std::optional<QString> refusal;
        std::optional<QString> unconfirmed;
        bool quit;
        QString message;
        std::optional<QString> error;
        int refreshes;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, std::nullopt, std::nullopt, false, notSubmittedOrCancelled, std::nullopt, 1},
        {"refused", JobOptions{}, "The printer is not accepting jobs.", std::nullopt, false, notSubmittedOrCancelled,
         "The printer is not accepting jobs.", 1},
        // The document went out whole but its answer did not come: the print may be printing,
        // and nothing says that it was not submitted.
        {"unconfirmed", JobOptions{}, std::nullopt, mayBePrinting, false,
         "The print system did not confirm the print, which may be printing. Look at the system queue before "
         "printing again.",
         mayBePrinting, 1},
        // Quitting stops the submission, which the kit withdraws at the scheduler; nothing reports.
        {"stopped", JobOptions{}, std::nullopt, std::nullopt, true, waiting, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case re-runs `SetUp` so it begins with the roll placed and the queue selected.
        SetUp();
        nativePrinting_->submissionRefusal = c.refusal;
        nativePrinting_->submissionUnconfirmed = c.unconfirmed;
        openDialog();
        printDialogs_->decide(c.decision);
        if (c.quit) {
            // Stopping after Print but before the submission completes leaves the waiting message
            // and skips the refresh, as the stopped case expects.
            model_->stopBackgroundWork();
        }
        runner_->finishAll();
        // A cancelled dialog submits nothing; any decision submits once, even one the print system
        // then refuses or never confirms.
        EXPECT_EQ(nativePrinting_->jobs.front()->submissions.size(), c.decision ? 1u : 0u);
        EXPECT_EQ(model_->message(), c.message);
        EXPECT_EQ(model_->errorMessage(), c.error);
        EXPECT_EQ(printingSystem_->discoveries, c.refreshes);
        EXPECT_FALSE(model_->busy());
        // Every outcome, including quitting, removes the folder and drops busy.
        EXPECT_TRUE(printFolders().empty());
    }
}

// The roll is 30 inches long; a queue's driver may state a longest custom page.
TEST_F(NativePrintTest, APageLongerThanTheQueueTakesCannotBePrintedFromTheDialog)
{
    const QString refusal = QStringLiteral("This roll is 30 in long, but the driver of iPF9400 takes pages of at most "
                                           "29.5 in, so it cannot be printed. Export PDF still works.");
    struct Case {
        std::optional<double> longestPagePoints;
        bool refused;
    };
    // 29.5 × 72 = 2124 points is shorter than the roll's 30 × 72 = 2160, so it is refused; a limit
    // of exactly 2160, or none, is not.
    for (const Case c : {Case{29.5 * 72, true}, Case{30 * 72, false}, Case{std::nullopt, false}}) {
        // A queue without a stated limit traces as 0.
        SCOPED_TRACE(c.longestPagePoints.value_or(0));
        SetUp();
        nativePrinting_->longestPagePoints = c.longestPagePoints;
        openDialog();
        const std::optional<PrintRefusal>& shown = printDialogs_->opened.front().request.refusal;
        ASSERT_EQ(shown.has_value(), c.refused);
        if (!c.refused) {
            // Cancelling ends the unrefused print so the next case starts idle.
            printDialogs_->decide(std::nullopt);
            runner_->finishAll();
            continue;
        }
        EXPECT_EQ(shown->longestPagePoints, 29.5 * 72);
        EXPECT_EQ(shown->reason, refusal);
        // A Print that comes all the same sends nothing.
        printDialogs_->decide(JobOptions{});
        runner_->finishAll();
        EXPECT_TRUE(nativePrinting_->jobs.front()->submissions.empty());
        EXPECT_EQ(model_->errorMessage(), refusal);
        EXPECT_EQ(model_->message(), notSubmittedOrCancelled);
        // The refusal concerns the queue only, so the roll's export stays allowed.
        EXPECT_EQ(model_->rollExportIssue(), std::nullopt);
        expectEnded();
    }
}

// The refresh after the dialog fails when the scheduler that broke the submission is gone too.
TEST_F(NativePrintTest, AFailedSubmissionStaysInTheAlertAboveTheRefreshAfterIt)
{
    const QString broken = QStringLiteral("The print was not sent because the connection to the print system broke (Broken pipe).");
    nativePrinting_->submissionRefusal = broken;
    openDialog();
    // Every refresh from here on fails as if the scheduler had stopped answering.
    printingSystem_->queues = []() -> std::vector<PrinterSnapshot> {
        throw CUPSInspectionError::inspectionFailed(QStringLiteral("lpstat: scheduler not responding"));
    };
    printDialogs_->decide(JobOptions{});
    runner_->finishAll();
    EXPECT_EQ(printingSystem_->discoveries, 1);
    EXPECT_EQ(model_->message(), notSubmittedOrCancelled);
    // The submission error comes first, and the failed refresh is appended after a blank line
    // instead of replacing it.
    EXPECT_EQ(model_->errorMessage(), broken + "\n\nCould not read printer status: lpstat: scheduler not responding");
    expectEnded();
}

// Quitting with the dialog open: the decision it waits for never comes, and the print's file goes.
TEST_F(NativePrintTest, TheModelEndingWithTheDialogOpenRemovesThePrintFile)
{
    openDialog();
    ASSERT_EQ(printFolders().size(), 1u);
    const std::shared_ptr<testing::FakeNativePrintJob> job = nativePrinting_->jobs.front();
    // Destroying the model with the dialog still open must delete the print folder and must not
    // submit.
    model_.reset();
    EXPECT_TRUE(printFolders().empty());
    EXPECT_TRUE(job->submissions.empty());
}

// A print cut short by a crash or a kill leaves its folder with the roll's PDF: a start removes it
// once its maker has ended, never while it runs, and never a folder of another user or one that
// only looks like a print folder.
TEST_F(NativePrintTest, AFolderThatAKilledPrintLeftGoesAtTheNextStart)
{
    // An earlier version's folders have no lock file.
    const fs::path earlier = qa_ / "velko-print-0F6B6C5E-8E2B-4C43-9A51-7D0D5B2E9C11";
    writeFile(earlier / "velko-卷布打印.pdf", "%PDF");
    const fs::path foreign = qa_ / "velko-print-6F9619FF-8B86-D011-B42D-00C04FC964FF";
    writeFile(foreign / "velko-卷布打印.pdf", "%PDF");
    // Handing the folder to another user makes it one that a start must leave alone.
    ASSERT_EQ(::chown(foreign.c_str(), nobodyID, nobodyID), 0);
    // Entries that must survive every start: the foreign folder, a name that is not the uppercase
    // identifier form, the lowercase form of such a name and a symlink.
    const std::set<fs::path> kept = {foreign, qa_ / "velko-print-notes", qa_ / "velko-print-6f9619ff-8b86-d011-b42d-00c04fc964ff",
                                     qa_ / "velko-print-A3B1F2C4-5D6E-4F70-8192-A3B4C5D6E7F8"};
    fs::create_directory(qa_ / "velko-print-notes");
    fs::create_directory(qa_ / "velko-print-6f9619ff-8b86-d011-b42d-00c04fc964ff");
    fs::create_directory_symlink(qa_ / "velko-print-notes", qa_ / "velko-print-A3B1F2C4-5D6E-4F70-8192-A3B4C5D6E7F8");
    const auto folders = [this] {
        const std::vector<fs::path> found = printFolders();
        return std::set<fs::path>(found.begin(), found.end());
    };

    std::set<fs::path> whileRunning;
    // The first action leaves a print open at its dialog; the second starts a model and records
    // the folders while that print still runs.
    EXPECT_TRUE(killedAfter([this] { openDialog(); }, [&] {
        start();
        whileRunning = folders();
    }));
    std::vector<fs::path> running;
    // Both sets are ordered, as the set difference needs; what remains beyond the kept entries
    // must be the running print's own folder alone.
    std::ranges::set_difference(whileRunning, kept, std::back_inserter(running));
    ASSERT_EQ(running.size(), 1u);
    // The start in the second action already removed the earlier folder without a lock file.
    EXPECT_NE(running[0], earlier);
    EXPECT_TRUE(fs::exists(running[0] / "velko-卷布打印.pdf"));

    // With the killed print gone, a further start removes its folder and leaves only the kept
    // entries, the foreign PDF untouched.
    start();
    EXPECT_EQ(folders(), kept);
    EXPECT_EQ(readFileBytes(foreign / "velko-卷布打印.pdf"), "%PDF");
}

TEST_F(NativePrintTest, AFailureBeforeTheDialogSubmitsNothingAndSaysWhy)
{
    const PrinterTelemetrySnapshot disabled = FakePrintingSystem::disabledTelemetry(queue);
    const QString disabledReason = *NativePrintReadinessPolicy::evaluate(disabled, queue).blockingReason;
    const auto readings = [](std::vector<std::function<PrinterTelemetrySnapshot(const QString&)>> answers) {
        // The counter is shared, so copies of the function keep one position; the last answer
        // repeats once the list runs out, so {idle, disabled} gives idle and then disabled on
        // every later call.
        return [answers, call = std::make_shared<std::size_t>(0)](const QString& name) {
            return answers.at(std::min((*call)++, answers.size() - 1))(name);
        };
    };
    const auto unreadable = [](const QString&) -> PrinterTelemetrySnapshot {
        throw PrinterTelemetryError::timedOut();
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // Empty for the renderer's message, which names the missing original.
        QString error;
    };
    // Formatted the same way the model formats errors, so the expected alert matches it exactly.
    const QString unreadableText = ErrorText::describe(std::make_exception_ptr(PrinterTelemetryError::timedOut()));
    const Case cases[] = {
        {"queue disabled", [&] { printingSystem_->telemetry = readings({FakePrintingSystem::disabledTelemetry}); },
         disabledReason},
        {"telemetry unreadable", [&] { printingSystem_->telemetry = unreadable; }, unconfirmed + "\n" + unreadableText},
        {"disabled while rendering",
         [&] { printingSystem_->telemetry = readings({FakePrintingSystem::idleTelemetry, FakePrintingSystem::disabledTelemetry}); },
         disabledReason},
        {"original gone", [&] { fs::remove(base_ / "art" / "Field.png"); }, {}},
        {"print refused", [&] { nativePrinting_->refusal = sizeMismatch; }, sizeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        request();
        // Runs and completes only the first readiness reading.
        runner_->runNext();
        runner_->completeNext();
        // `c.name` is a `const char*`; wrapping it in `std::string` compares its text rather than
        // its address.
        if (c.name == std::string("queue disabled")) {
            // Nothing was written or rendered.
            EXPECT_EQ(runner_->waitingJobs(), 0u);
            EXPECT_TRUE(printFolders().empty());
        }
        runner_->finishAll();
        EXPECT_TRUE(printDialogs_->opened.empty());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(model_->errorMessage(), c.error);
        } else {
            EXPECT_TRUE(model_->errorMessage() && model_->errorMessage()->contains("Field.png"))
                << model_->errorMessage().value_or(QString()).toStdString();
        }
        EXPECT_EQ(model_->message(), notSubmitted);
        // Only the refused print got as far as building a native print request; the other failures
        // stopped before it.
        EXPECT_EQ(nativePrinting_->requests.size(), c.name == std::string("print refused") ? 1u : 0u);
        expectEnded();
        if (c.name == std::string("queue disabled")) {
            // The reading was published, and the cached readiness now disables printing.
            EXPECT_EQ(model_->telemetry(), disabled);
            EXPECT_FALSE(model_->canPrintCurrent());
            EXPECT_EQ(printingSystem_->telemetryRequests, QStringList{queue});
        }
        if (c.name == std::string("telemetry unreadable")) {
            EXPECT_EQ(model_->telemetry(), std::nullopt);
            EXPECT_EQ(model_->telemetryError(), unreadableText);
        }
    }
}

TEST_F(NativePrintTest, TheCapturedQueueIsPrintedWhateverIsSelectedMeanwhile)
{
    const PrinterTelemetrySnapshot other = FakePrintingSystem::idleTelemetry("Other");
    // The preparation captures the queue and layout at its start.
    request();
    // The layout and the selection change after the preparation began.
    VaskelModelTestAccess::setSelectedPrinterName(*model_, "Other");
    VaskelModelTestAccess::setTelemetry(*model_, other);
    VaskelModelTestAccess::setRollLayout(*model_, twoArtworkRoll(50, 40));
    runner_->finishAll();
    ASSERT_EQ(nativePrinting_->requests.size(), 1u);
    // The print keeps the captured queue and the 30-inch roll, not the 50-inch layout set
    // afterwards.
    EXPECT_EQ(nativePrinting_->requests.front().queueName, queue);
    EXPECT_EQ(nativePrinting_->requests.front().expectedHeightInches, 30);
    ASSERT_EQ(printDialogs_->opened.size(), 1u);
    EXPECT_EQ(printDialogs_->opened.front().request.driverOptions.size(), 2u);
    // Readings of the captured queue are not published for another selection.
    EXPECT_EQ(model_->telemetry(), other);

    // Nor is a failed one.
    printDialogs_->decide(std::nullopt);
    runner_->finishAll();
    VaskelModelTestAccess::setSelectedPrinterName(*model_, queue);
    // This time every reading of the captured queue fails.
    printingSystem_->telemetry = [](const QString&) -> PrinterTelemetrySnapshot {
        throw PrinterTelemetryError::timedOut();
    };
    // The layout was changed to 50 inches above, so the 30-inch roll is placed again.
    place(twoArtworkRoll(30, 40));
    request();
    VaskelModelTestAccess::setSelectedPrinterName(*model_, "Other");
    VaskelModelTestAccess::setTelemetry(*model_, other);
    runner_->finishAll();
    EXPECT_EQ(model_->telemetry(), other);
    // A failed reading of the captured queue must not set a telemetry error while another queue is
    // selected.
    EXPECT_EQ(model_->telemetryError(), std::nullopt);
}

TEST_F(NativePrintTest, RequestsThatCannotStartChangeNothingButTheirAlert)
{
    // `editingEnded` is how often text editing was ended: 0 where the request is ignored silently,
    // 1 where it is refused with an alert.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<QString> error;
        int editingEnded;
    };
    std::optional<BusyHold> hold;
    const Case cases[] = {
        {"busy", [&] { hold.emplace(model_->holdBusy()); }, std::nullopt, 0},
        {"batch sheet", [&] { model_->setBatchSizingPresented(true); }, std::nullopt, 0},
        {"no printer", [&] { VaskelModelTestAccess::setSelectedPrinterName(*model_, {}); }, selectFirst, 1},
        {"roll not exportable", [&] { VaskelModelTestAccess::setRollLayout(*model_, RollLayout()); },
         *RollLayout().exportValidationError(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        EXPECT_FALSE(model_->canPrintCurrent());
        request();
        runner_->finishAll();
        EXPECT_EQ(model_->errorMessage(), c.error);
        EXPECT_EQ(*textEditingEnded_, c.editingEnded);
        EXPECT_TRUE(printingSystem_->telemetryRequests.isEmpty());
        EXPECT_FALSE(model_->nativePrintRequestPending());
        // Releases the busy hold so the next case starts idle.
        hold.reset();
    }

    // Busy rising between the request and its deferred start ends the request.
    SetUp();
    const QString before = model_->message();
    // Busy rises after the request but before its deferred start runs.
    model_->printCurrentRoll();
    hold.emplace(model_->holdBusy());
    QCoreApplication::processEvents();
    runner_->finishAll();
    EXPECT_FALSE(model_->nativePrintRequestPending());
    EXPECT_TRUE(printingSystem_->telemetryRequests.isEmpty());
    // The dropped request leaves no trace: no readings and the status text unchanged.
    EXPECT_EQ(model_->message(), before);
}

TEST_F(NativePrintTest, CachedReadinessDisablesPrintingOnlyWhenRecentAndUnavailable)
{
    struct Case {
        const char* name;
        const char* queue;
        // Seconds subtracted from the clock; a negative age puts the sample in the future.
        double age;
        bool disabled;
        std::optional<NativePrintReadinessState> cached;
        bool canPrint;
    };
    // A disabled reading blocks printing only within 45 s of now, in either direction; at 46 s,
    // for another queue or with an unknown queue state, printing stays allowed.
    const Case cases[] = {
        {"ready now", queue, 0, false, NativePrintReadinessState::ready, true},
        {"disabled 45 s ago", queue, 45, true, NativePrintReadinessState::unavailable, false},
        {"disabled 45 s ahead", queue, -45, true, NativePrintReadinessState::unavailable, false},
        {"disabled 46 s ago", queue, 46, true, std::nullopt, true},
        {"another queue disabled", "Other", 0, true, std::nullopt, true},
        {"state unknown", queue, 0, false, NativePrintReadinessState::unknown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterTelemetrySnapshot reading = c.disabled ? FakePrintingSystem::disabledTelemetry(c.queue)
                                                      : FakePrintingSystem::idleTelemetry(c.queue);
        if (c.cached == NativePrintReadinessState::unknown) {
            // Without a queue state the cached readiness is unknown, which does not block.
            reading.queueState = std::nullopt;
        }
        reading.sampledAt = ReferenceDate(clock_->time.secondsSinceReferenceDate() - c.age);
        VaskelModelTestAccess::setTelemetry(*model_, reading);
        const auto cached = model_->cachedNativePrintReadiness();
        // Only the cached state is compared, not the rest of the cached readiness.
        EXPECT_EQ(cached ? std::optional(cached->state) : std::nullopt, c.cached);
        EXPECT_EQ(model_->canPrintCurrent(), c.canPrint);
    }
}

TEST_F(NativePrintTest, JobTitlesCountArtworksWithoutASingular)
{
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        // The inner override replaces the fixture's English for this loop pass.
        const VaskelLanguage::ScopedOverride scope(language);
        SetUp();
        RollLayout layout = twoArtworkRoll(30, 40);
        // Removing one item leaves a single artwork; the title still uses the plural form.
        layout.items.pop_back();
        place(layout);
        openDialog();
        EXPECT_EQ(nativePrinting_->requests.front().title,
                  language.text("velko print vaskel · 1 幅作品", "velko print vaskel · 1 artworks"));
        printDialogs_->decide(std::nullopt);
        runner_->finishAll();
    }
}

class SavedJobPrintTest : public NativePrintTest {
protected:
    // A job staged for the queue "Own", its PDF 40 × 30 inches.
    StagedJob stagedJob() const
    {
        StagedJob job{.id = QUuid::createUuid(), .title = QStringLiteral("Roll Layout · 2 Artworks"),
                      .printerName = QStringLiteral("Own")};
        job.settings.widthMM = 1016;
        job.settings.heightMM = 762;
        return job;
    }
};

TEST_F(SavedJobPrintTest, TheSelectedQueueElseTheJobsOwnPrintsTheStoredPDF)
{
    struct Case {
        const char* name;
        const char* selected;
        std::optional<ColorWorkflow> workflow;
        const char* printedOn;
    };
    // A selected queue is printed on; with nothing selected the job's own queue "Own" is used, and
    // a missing stored workflow means the default workflow in the dialog.
    const Case cases[] = {
        {"selected queue", queue, testing::appManagedWorkflow(true), queue},
        {"nothing selected, no workflow stored", "", std::nullopt, "Own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        VaskelModelTestAccess::setSelectedPrinterName(*model_, c.selected);
        StagedJob job = stagedJob();
        job.colorWorkflow = c.workflow;
        model_->printSavedJob(job);
        EXPECT_TRUE(model_->busy());
        runner_->finishAll();
        EXPECT_EQ(printingSystem_->telemetryRequests, QStringList{c.printedOn});
        ASSERT_EQ(nativePrinting_->requests.size(), 1u);
        const auto& built = nativePrinting_->requests.front();
        EXPECT_EQ(built.pdf, *FileURL::fromPath(model_->store()->pdfURL(job)));
        EXPECT_EQ(built.queueName, c.printedOn);
        EXPECT_EQ(built.title, job.title);
        EXPECT_EQ(built.expectedWidthInches, 40);
        EXPECT_EQ(built.expectedHeightInches, 30);
        ASSERT_EQ(printDialogs_->opened.size(), 1u);
        EXPECT_EQ(printDialogs_->opened.front().request.workflow, c.workflow.value_or(ColorWorkflow()));
        // Printing a saved job does not end text editing.
        EXPECT_EQ(*textEditingEnded_, 0);
        printDialogs_->decide(JobOptions{});
        runner_->finishAll();
        EXPECT_EQ(model_->message(), finished);
        EXPECT_FALSE(model_->busy());
    }
}

TEST_F(SavedJobPrintTest, AFailureLeavesTheSavedPDFAsItWas)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<QString> error;
        std::optional<QString> message;
        bool busyRaised;
    };
    std::optional<BusyHold> hold;
    const Case cases[] = {
        {"no queue at all", [&] { VaskelModelTestAccess::setSelectedPrinterName(*model_, {}); }, selectFirst, std::nullopt, false},
        {"queue disabled", [&] { printingSystem_->telemetry = FakePrintingSystem::disabledTelemetry; },
         *NativePrintReadinessPolicy::evaluate(FakePrintingSystem::disabledTelemetry(queue), queue).blockingReason,
         savedNotSubmitted, true},
        {"PDF replaced", [&] { nativePrinting_->refusal = sizeMismatch; }, sizeMismatch, savedNotSubmitted, true},
        {"busy", [&] { hold.emplace(model_->holdBusy()); }, std::nullopt, std::nullopt, false},
        {"batch sheet", [&] { model_->setBatchSizingPresented(true); }, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const QString before = model_->message();
        StagedJob job = stagedJob();
        // Only in this case does the job also lose its queue, leaving no queue to fall back to.
        if (c.name == std::string("no queue at all")) {
            job.printerName.clear();
        }
        int busyRises = 0;
        const auto connection = QObject::connect(model_.get(), &VaskelModel::changed, [&](VaskelModel::Facets) {
            // Counts changes where the model is busy but the test holds no busy itself, so only
            // busy raised by the print counts.
            busyRises += model_->busy() && !hold;
        });
        model_->printSavedJob(job);
        runner_->finishAll();
        QObject::disconnect(connection);
        EXPECT_EQ(model_->errorMessage(), c.error);
        // Where no message is expected, the status text must be exactly what it was before.
        EXPECT_EQ(model_->message(), c.message.value_or(before));
        EXPECT_EQ(busyRises > 0, c.busyRaised);
        EXPECT_TRUE(printDialogs_->opened.empty());
        hold.reset();
        EXPECT_FALSE(model_->busy());
    }

    // Without the job queue store nothing happens at all.
    writeFile(qa_ / "queue.json", "[{}]");
    SetUp();
    ASSERT_FALSE(model_->store());
    // Clears alerts raised at start so the final check sees only what `printSavedJob` adds.
    testing::dismissAllErrors(*model_);
    model_->printSavedJob(stagedJob());
    runner_->finishAll();
    EXPECT_FALSE(model_->busy());
    EXPECT_TRUE(printingSystem_->telemetryRequests.isEmpty());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
}

TEST(TemporaryPrintFolder, IsPrivateAndGoesWithEverythingInItButNothingOutside)
{
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    fs::create_directory(root / "outside");
    writeFile(root / "outside" / "keep.txt", "kept");
    fs::path made;
    {
        // The folder lives only as long as this object; leaving the block deletes it.
        const TemporaryPrintFolder folder(root);
        made = folder.path();
        EXPECT_EQ(made.parent_path(), root);
        EXPECT_TRUE(made.filename().string().starts_with("velko-print-"));
        // The part after the prefix must be a 36-character uppercase identifier.
        const std::string uuid = made.filename().string().substr(std::string("velko-print-").size());
        EXPECT_EQ(QString::fromStdString(uuid), QString::fromStdString(uuid).toUpper());
        EXPECT_EQ(uuid.size(), 36u);
        struct stat status{};
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        // Mode 0700 reduced by the umask, for example 0700 & ~022 = 0700.
        EXPECT_EQ(status.st_mode & 0777, 0700 & ~currentUmask());
        EXPECT_EQ(folder.printFile(), made / "velko-卷布打印.pdf");
        writeFile(folder.printFile(), "%PDF");
        // A link to a folder outside: deleting the print folder must remove the link and not
        // follow it.
        fs::create_directory_symlink(root / "outside", made / "link");
    }
    EXPECT_FALSE(fs::exists(made));
    // The folder and everything in it are gone, while the file behind the link survives.
    EXPECT_EQ(readFileBytes(root / "outside" / "keep.txt"), "kept");

    // No parents are made.
    EXPECT_THROW(TemporaryPrintFolder(root / "missing"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(root / "missing"));
}

} // namespace
} // namespace vaskel
