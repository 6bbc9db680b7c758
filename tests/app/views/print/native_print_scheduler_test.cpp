// Printing from the operator's request to the scheduler: the program's own model, submission and
// print dialog, against a private scheduler whose queues have the fixture PPD (Resolution and a
// cutting option) on the printer simulator, which keeps each document as it arrived.
#include "app/model/vaskel_model.h"
#include "app/views/print/native_print_dialog.h"
#include "app/views/print/widget_print_dialogs.h"
#include "kit/layout/roll_artwork.h"
#include "kit/pdf/pdf_writer.h"
#include "localization/vaskel_language.h"

#include "cups_sandbox.h"
#include "error_dismissal.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "scheduler_jobs.h"
#include "test_files.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::CupsSandbox;
using testing::SchedulerJobs;

// The fixture PPD's options, each PDF arriving as it was sent.
constexpr const char* printQueue = "Canon_iPF9400";
// The fixture PPD with its filters.
constexpr const char* otherQueue = "Vaskel_Fixture";
// The fixture PPD with custom page sizes up to 5 inches long, shorter than the test's roll.
constexpr const char* shortPageQueue = "Vaskel_Short_Pages";
// The limit in milliseconds, two minutes, for every qWaitFor on the model or the scheduler.
constexpr int patience = 120'000;

// The model's message after a print the scheduler accepted.
const QString finished = QStringLiteral("The system print workflow has finished. Check job status in the system queue "
                                        "and confirm physical completion at the printer.");
// The message after a cancel, a refusal in the dialog, or a queue that rejected the job.
const QString notSubmittedOrCancelled
    = QStringLiteral("Printing was not submitted or was cancelled. Local artwork and PDFs are unchanged.");

// The program's submission, keeping what the print's temporary folder takes with it: a copy of
// each PDF it checked, the queue it checked it for, and the id the scheduler gave each job.
class RecordingNativePrinting final : public NativePrinting {
public:
    // The job id stays 0 until Recorded::submit stores the id the scheduler returned.
    struct Print {
        QString queue;
        fs::path pdfCopy;
        int job = 0;
    };

    RecordingNativePrinting(ToolLocations tools, fs::path copies) : local_(std::move(tools)), copies_(std::move(copies)) {}

    // The real LocalNativePrinting prepares the job first, so a preparation that fails records
    // nothing. The PDF it checked is copied out because the print's temporary folder is gone once
    // the print ends.
    std::unique_ptr<NativePrintJob> prepare(const FileURL& pdf, const QString& queueName, const QString& title,
                                            std::optional<double> expectedWidthInches,
                                            std::optional<double> expectedHeightInches,
                                            std::stop_token stop) const override
    {
        std::unique_ptr<NativePrintJob> job
            = local_.prepare(pdf, queueName, title, expectedWidthInches, expectedHeightInches, std::move(stop));
        // prints_ is shared by prepare, each Recorded::submit and prints(), so each of them
        // touches it only under mutex_.
        const std::lock_guard lock(mutex_);
        // Copies are named by their record index, 0.pdf, 1.pdf and so on. prints_ only grows, so
        // no name is ever used twice.
        const fs::path copy = copies_ / (std::to_string(prints_.size()) + ".pdf");
        fs::copy_file(pdf.path(), copy);
        prints_.push_back({queueName, copy, 0});
        // The wrapper holds the index of its record and not a reference into the vector, because
        // later push_back calls may reallocate the vector.
        return std::make_unique<Recorded>(std::move(job), *this, prints_.size() - 1);
    }

    // The records are returned as a copy taken under the lock, so callers never read the vector
    // while a submit writes into it.
    std::vector<Print> prints() const
    {
        const std::lock_guard lock(mutex_);
        return prints_;
    }

private:
    // The wrapper forwards every query to the prepared job unchanged; only submit adds something,
    // recording the job id.
    class Recorded final : public NativePrintJob {
    public:
        Recorded(std::unique_ptr<NativePrintJob> job, const RecordingNativePrinting& owner, std::size_t index)
            : job_(std::move(job)), owner_(owner), index_(index)
        {
        }

        Size paperSizePoints() const override { return job_->paperSizePoints(); }
        QString queueName() const override { return job_->queueName(); }
        QString title() const override { return job_->title(); }
        std::optional<double> longestPagePoints() const override { return job_->longestPagePoints(); }
        SubmittedPrint submit(const JobOptions& options, std::stop_token stop) override
        {
            SubmittedPrint submitted = job_->submit(options, std::move(stop));
            const std::lock_guard lock(owner_.mutex_);
            // The id is stored after the real submit returns. A submit that throws leaves the
            // record's job at 0.
            owner_.prints_[index_].job = submitted.job;
            return submitted;
        }

    private:
        std::unique_ptr<NativePrintJob> job_;
        // A reference, so the RecordingNativePrinting must outlive every job it prepared.
        const RecordingNativePrinting& owner_;
        std::size_t index_;
    };

    LocalNativePrinting local_;
    fs::path copies_;
    // Both the mutex and the records are mutable, because prepare is const but must still record.
    mutable std::mutex mutex_;
    mutable std::vector<Print> prints_;
};

class NativePrintSchedulerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A 60-inch roll printer, which takes the roll's custom size.
        setenv("PRINTER_PROFILE", "roll60", 1);
        // The sandbox is started once for the whole suite, after PRINTER_PROFILE is set. It is
        // kept as a raw static pointer until TearDownTestSuite deletes it.
        sandbox_ = CupsSandbox::startWithSimulator().release();
        sandbox_->addPassThroughQueue(printQueue);
        sandbox_->addFixtureQueue(otherQueue);
        // The longest page this queue accepts is 5 × 72 = 360 points, shorter than the roll the
        // tests lay out.
        sandbox_->addLongestPageQueue(shortPageQueue, 5 * 72);
    }

    static void TearDownTestSuite()
    {
        delete sandbox_;
        sandbox_ = nullptr;
    }

    // The model over the program's own services at the sandbox, with the two PNGs imported onto
    // the roll and the queues read.
    void SetUp() override
    {
        // All folders live in this test's own temporary directory, so nothing carries over from
        // one test to the next.
        for (const char* folder : {"qa", "art", "tmp", "copies"}) {
            fs::create_directory(root() / folder);
        }
        ToolLocations tools;
        tools.schedulerAddress = sandbox_->schedulerAddress();
        // The model starts from the production services at the sandbox's scheduler; only file
        // dialogs, the URL opener, printing and the print dialogs are replaced.
        ModelServices services = productionModelServices(tools);
        auto fileDialogs = std::make_unique<testing::FakeFileDialogs>();
        // A single file-dialog answer imports both PNGs: 600 pixels gives 2 inches and 300 pixels
        // gives 1 inch, each 1 inch tall.
        fileDialogs->answers.push_back({artwork("Harbour.png", 600, Qt::darkCyan), artwork("Field.png", 300, Qt::darkYellow)});
        services.fileDialogs = std::move(fileDialogs);
        services.urlOpener = std::make_unique<testing::FakeURLOpener>();
        // The model takes ownership; the raw pointer is kept so tests can read back the recorded
        // prints.
        auto printing = std::make_unique<RecordingNativePrinting>(tools, root() / "copies");
        printing_ = printing.get();
        services.nativePrinting = std::move(printing);
        auto dialogs = std::make_unique<WidgetPrintDialogs>();
        dialogs_ = dialogs.get();
        // Print dialogs open over window_, which SetUp shows before the model can open any of
        // them.
        dialogs_->setWindow(&window_);
        services.printDialogs = std::move(dialogs);
        services.endTextEditing = endTextEditing;
        services.temporaryFolder = root() / "tmp";
        // The settings and scheduler configuration paths point inside the temporary root, so the
        // host's own settings stay unread and unchanged.
        services.settingsPaths = {.home = root() / "home", .cupsConfiguration = root() / "cups"};
        services.qaFolder = root() / "qa";
        model_ = std::make_unique<VaskelModel>(std::move(services));
        window_.resize(1000, 700);
        window_.show();

        // Waiting lets the import finish before the checks. Errors left over from startup are
        // dismissed, so each test begins with none.
        model_->importRollArtworks();
        waitWhileBusy();
        ASSERT_EQ(model_->rollLayout().items.size(), 2u) << model_->errorMessage().value_or(QString()).toStdString();
        ASSERT_EQ(model_->rollExportIssue(), std::nullopt);
        select(printQueue);
        testing::dismissAllErrors(*model_);
    }

    fs::path root() const { return folder_.path().toStdString(); }

    // A PNG `width` × 300 pixels at 300 pixels per inch in "art", as its path.
    QString artwork(const char* name, int width, Qt::GlobalColor colour) const
    {
        QImage image(width, 300, QImage::Format_RGB32);
        image.fill(colour);
        // 11811 dots per metre is 300 per inch, since 11811 / 39.37 ≈ 300.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        const QString path = QString::fromStdString((root() / "art" / name).string());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    void waitWhileBusy() const
    {
        // Selecting a queue starts a refresh, so the wait lasts until the model is neither busy
        // nor refreshing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model_->busy() && !model_->refreshing(); }, patience));
    }

    // The operator's choice of `queue`, once the refresh it starts has read it.
    void select(const char* queue)
    {
        model_->selectPrinter(QString::fromLatin1(queue));
        waitWhileBusy();
        ASSERT_EQ(model_->selectedPrinterName(), queue);
    }

    // The print dialog once it is open; null when the print ended before it.
    NativePrintDialog* openedDialog() const
    {
        const auto opened = [this] { return dialogs_->dialog() && dialogs_->dialog()->isVisible(); };
        // The wait ends as soon as the dialog is open or an error appears. Its own result is
        // ignored because the EXPECT below reports the failure with the error text.
        static_cast<void>(QTest::qWaitFor([&] { return opened() || model_->errorMessage(); }, patience));
        EXPECT_TRUE(opened()) << model_->errorMessage().value_or(QString()).toStdString();
        return opened() ? dialogs_->dialog() : nullptr;
    }

    // Presses the dialog's button and waits for the print to end.
    void press(QPushButton& button) const
    {
        QTest::mouseClick(&button, Qt::LeftButton);
        // Waiting until the model is idle lets the submit or cancel, and its cleanup, finish
        // before the caller checks anything.
        waitWhileBusy();
    }

    // The temporary print folders left behind.
    std::vector<fs::path> printFolders() const
    {
        // Lists what the print left in "tmp". The tests expect one folder while a dialog is open
        // and none after it.
        return {fs::directory_iterator(root() / "tmp"), fs::directory_iterator()};
    }

    std::string lpstat(const std::vector<std::string>& arguments) const
    {
        return sandbox_->runTool("/usr/bin/lpstat", arguments);
    }

    // A single sandbox is shared by all the tests, so a test that changes a queue's state must
    // restore it.
    static CupsSandbox* sandbox_;
    QTemporaryDir folder_;
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QWidget window_;
    RecordingNativePrinting* printing_ = nullptr;
    WidgetPrintDialogs* dialogs_ = nullptr;
    // Declared last, the model is destroyed first, before window_ and the temporary folder its
    // services use.
    std::unique_ptr<VaskelModel> model_;
};

CupsSandbox* NativePrintSchedulerTest::sandbox_ = nullptr;

TEST_F(NativePrintSchedulerTest, TheRollReachesTheQueueByteForByteAtItsSizeAndFullScale)
{
    const SchedulerJobs jobs(*sandbox_);
    // The documents already received are noted, so the set difference afterwards leaves only this
    // job's document.
    const std::set<fs::path> before = jobs.receivedDocuments();
    const RollLayout roll = model_->rollLayout();
    model_->printCurrentRoll();
    NativePrintDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->queueValue().text(), printQueue);
    EXPECT_EQ(dialog->windowTitle(), "velko print vaskel · 2 artworks");
    EXPECT_EQ(printFolders().size(), 1u);
    press(dialog->printButton());

    EXPECT_EQ(model_->message(), finished);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_TRUE(printFolders().empty());
    const std::vector<RecordingNativePrinting::Print> prints = printing_->prints();
    ASSERT_EQ(prints.size(), 1u);
    const int job = prints.front().job;
    // Custom page sizes are sent in points with 17 significant digits. A 60-inch-wide roll, for
    // example, gives a width of 4320.
    const QString size = QStringLiteral("Custom.%1x%2").arg(roll.widthInches * 72, 0, 'g', 17).arg(roll.lengthInches() * 72, 0, 'g', 17);
    EXPECT_EQ(jobs.text(job, "PageSize"), size.toStdString());
    EXPECT_EQ(jobs.text(job, "print-scaling"), "none");
    EXPECT_EQ(jobs.text(job, "copies"), "1");
    ASSERT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED);
    std::vector<fs::path> received;
    std::ranges::set_difference(jobs.receivedDocuments(), before, std::back_inserter(received));
    ASSERT_EQ(received.size(), 1u);
    // The document the simulator received must be byte-identical to the PDF prepare checked, so
    // nothing rewrote it on the way.
    EXPECT_EQ(fileBytes(received.front()), fileBytes(prints.front().pdfCopy));
}

TEST_F(NativePrintSchedulerTest, AnOptionChangedInTheDialogGoesWithThisJobOnly)
{
    // The queue's stored defaults are read first, to show afterwards that a changed option did not
    // alter them.
    const std::string defaults = sandbox_->runTool("/usr/bin/lpoptions", {"-p", printQueue, "-l"});
    model_->printCurrentRoll();
    NativePrintDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    QStringList offered;
    QComboBox* resolution = nullptr;
    for (QComboBox* picker : dialog->optionPickers()) {
        offered << picker->accessibleName();
        if (picker->accessibleName() == "Output Resolution") {
            resolution = picker;
        }
    }
    // The fixture's driver offers just these two options, in this order.
    EXPECT_EQ(offered, (QStringList{"Output Resolution", "Cut Mode"}));
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->currentText(), "600dpi");
    resolution->setFocus();
    // Down moves the picker from 600dpi to the next choice, 1200dpi.
    QTest::keyClick(resolution, Qt::Key_Down);
    ASSERT_EQ(resolution->currentText(), "1200dpi");
    press(dialog->printButton());

    EXPECT_EQ(model_->message(), finished);
    ASSERT_EQ(printing_->prints().size(), 1u);
    const SchedulerJobs jobs(*sandbox_);
    const int job = printing_->prints().front().job;
    EXPECT_EQ(jobs.text(job, "Resolution"), "1200dpi");
    // The cut mode was left at its shown default, so the job carries no value for it.
    EXPECT_EQ(jobs.text(job, "CNCutMode"), "(none)");
    EXPECT_EQ(jobs.text(job, "print-scaling"), "none");
    EXPECT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(sandbox_->runTool("/usr/bin/lpoptions", {"-p", printQueue, "-l"}), defaults);
    EXPECT_TRUE(printFolders().empty());
}

TEST_F(NativePrintSchedulerTest, CancelSendsNothingAndRefreshesThePrinters)
{
    const std::string jobsBefore = lpstat({"-W", "all", "-o", printQueue});
    model_->printCurrentRoll();
    NativePrintDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    bool refreshed = false;
    // The QObject serves as the connection's context, so the connection is dropped when it goes
    // out of scope. The flag records whether any change came while a refresh was running.
    const QObject listening;
    QObject::connect(model_.get(), &VaskelModel::changed, &listening,
                     [&] { refreshed = refreshed || model_->refreshing(); });
    press(dialog->cancelButton());

    EXPECT_EQ(model_->message(), notSubmittedOrCancelled);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(printFolders().empty());
    EXPECT_EQ(lpstat({"-W", "all", "-o", printQueue}), jobsBefore);
}

TEST_F(NativePrintSchedulerTest, ARollLongerThanTheQueuesDriverTakesIsRefusedInTheDialog)
{
    select(shortPageQueue);
    const std::string jobsBefore = lpstat({"-W", "all", "-o", shortPageQueue});
    model_->printCurrentRoll();
    NativePrintDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    ASSERT_NE(dialog->longestPageValue(), nullptr);
    EXPECT_EQ(dialog->longestPageValue()->text(), "5 in (this queue's driver)");
    ASSERT_NE(dialog->refusalNote(), nullptr);
    EXPECT_EQ(dialog->refusalNote()->text(),
              QStringLiteral("This roll is %1 in long, but the driver of Vaskel_Short_Pages takes pages of at most 5 in, "
                             "so it cannot be printed. Export PDF still works.")
                  .arg(formatInchesForMessage(model_->rollLayout().lengthInches())));
    EXPECT_FALSE(dialog->printButton().isEnabled());
    press(dialog->cancelButton());

    EXPECT_EQ(model_->message(), notSubmittedOrCancelled);
    EXPECT_EQ(lpstat({"-W", "all", "-o", shortPageQueue}), jobsBefore);
    EXPECT_EQ(model_->rollExportIssue(), std::nullopt) << "the roll can still be exported";
}

TEST_F(NativePrintSchedulerTest, AQueueThatStopsAcceptingWhileTheDialogIsOpenGivesTheSchedulersReason)
{
    model_->printCurrentRoll();
    NativePrintDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    // The queue stops accepting only after the dialog has opened, so the refusal comes from the
    // scheduler at submit time.
    sandbox_->runTool("/usr/sbin/cupsreject", {"-r", "Cutter service", printQueue});
    press(dialog->printButton());
    // The queue accepts jobs again before the checks, so the shared sandbox is left as it was for
    // later tests.
    sandbox_->runTool("/usr/sbin/cupsaccept", {printQueue});

    EXPECT_EQ(model_->message(), notSubmittedOrCancelled);
    ASSERT_TRUE(model_->errorMessage());
    EXPECT_TRUE(model_->errorMessage()->contains("not accepting jobs")) << model_->errorMessage()->toStdString();
    EXPECT_TRUE(printFolders().empty());
}

TEST_F(NativePrintSchedulerTest, ADisabledQueueOpensNoDialogAndWritesNoFile)
{
    sandbox_->runTool("/usr/sbin/cupsdisable", {"-r", "Cutter open", printQueue});
    model_->printCurrentRoll();
    // Waiting for the error and then for idle lets the model's readiness check finish before the
    // queue is enabled again for later tests.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model_->errorMessage().has_value(); }, patience));
    waitWhileBusy();
    sandbox_->runTool("/usr/sbin/cupsenable", {printQueue});

    ASSERT_TRUE(model_->telemetry());
    // The model's error must be exactly the blocking reason the readiness policy gives for the
    // same telemetry and queue.
    EXPECT_EQ(model_->errorMessage(), NativePrintReadinessPolicy::evaluate(model_->telemetry(), printQueue).blockingReason);
    EXPECT_EQ(model_->message(), "Printing has not been submitted.");
    EXPECT_EQ(dialogs_->dialog(), nullptr);
    EXPECT_TRUE(printing_->prints().empty());
    EXPECT_TRUE(printFolders().empty());
}

TEST_F(NativePrintSchedulerTest, AStagedJobPrintsOnTheSelectedQueueElseItsOwnAndOnlyAtItsRecordedSize)
{
    // The staged job records printQueue, the queue selected in SetUp.
    model_->stageRollPDF();
    waitWhileBusy();
    ASSERT_EQ(model_->jobs().size(), 1u) << model_->errorMessage().value_or(QString()).toStdString();
    const StagedJob job = model_->jobs().front();
    ASSERT_EQ(job.printerName, printQueue);
    const fs::path stagedPDF = model_->store()->pdfURL(job);

    // Another queue selected: the job prints there.
    select(otherQueue);
    model_->printSavedJob(job);
    NativePrintDialog* elsewhere = openedDialog();
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->queueValue().text(), otherQueue);
    press(elsewhere->cancelButton());
    EXPECT_EQ(model_->message(), notSubmittedOrCancelled);

    // None selected: the job prints on its own queue, its stored PDF as it is.
    VaskelModelTestAccess::setSelectedPrinterName(*model_, {});
    const SchedulerJobs jobs(*sandbox_);
    const std::set<fs::path> before = jobs.receivedDocuments();
    model_->printSavedJob(job);
    NativePrintDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), job.title);
    press(dialog->printButton());
    EXPECT_EQ(model_->message(), finished);
    const std::vector<RecordingNativePrinting::Print> prints = printing_->prints();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].queue, otherQueue);
    EXPECT_EQ(prints[1].queue, printQueue);
    ASSERT_EQ(jobs.finalState(prints[1].job), IPP_JSTATE_COMPLETED);
    std::vector<fs::path> received;
    std::ranges::set_difference(jobs.receivedDocuments(), before, std::back_inserter(received));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(fileBytes(received.front()), fileBytes(stagedPDF));

    // A PDF of another size in the job's place is refused before any dialog.
    {
        // The staged PDF is overwritten with one 720 × 720 points, 10 inches square. The writer's
        // scope closes the file before the saved job is printed.
        PDFWriter other(stagedPDF, 720, 720, QStringLiteral("Other"), QStringLiteral("Tests"));
        other.finish();
    }
    model_->printSavedJob(job);
    waitWhileBusy();
    EXPECT_EQ(model_->errorMessage(), "The saved PDF dimensions do not match the job record. Print was not opened.");
    EXPECT_EQ(model_->message(), "Printing has not been submitted; the saved PDF is unchanged.");
    EXPECT_EQ(dialogs_->dialog(), nullptr);
    EXPECT_EQ(printing_->prints().size(), 2u);
}

} // namespace
} // namespace vaskel
