/*
 * Tests the model's roll PDF export and staging commands against real renders: export through a
 * save dialog to a file the operator chose, staging into the local queue folder qa_, and the
 * removal at start of staged PDFs that no queue record names. Each test starts the model through
 * the RenderedRollTest fixture, places a layout and calls a command. It then drives the fixture's
 * runner, with runNext for the render's work alone or finishAll for the work and its completion.
 * The helpers list a folder in sorted order, find descriptors open into a folder through
 * /proc/self/fd, and check a PDF's page size with two readers. The fixture's model, dialogs,
 * runner, URL opener and its base_ and qa_ folders are the state every test shares.
 */
#include "app/model/vaskel_model.h"

#include "base/file_bytes.h"
#include "base/uuid_text.h"
#include "error_dismissal.h"
#include "forked_child.h"
#include "full_file_system.h"
#include "icc_fixtures.h"
#include "image_writers.h"
#include "kit/pdf/native_print_document.h"
#include "kit/pdf/pdf_render_steps.h"
#include "kit/pdf/roll_pdf_renderer.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "rendered_roll_fixture.h"
#include "scoped_default_locale.h"
#include "test_files.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::appManagedWorkflow;
using testing::FakeFileDialogs;
using testing::previewOf;
using testing::writeFile;

// The names in `folder`, hidden ones included.
std::vector<fs::path> listing(const fs::path& folder)
{
    // Sorted, so two listings compare with == and set_difference or binary_search can use them; a
    // folder that does not exist makes directory_iterator throw.
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether this process has a file open in `folder`, named or not.
bool writesInto(const fs::path& folder)
{
    std::error_code error;
    // With the error_code overload, a /proc/self/fd that cannot be opened gives an empty loop and
    // the answer false. A link that cannot be read gives an empty path, which never matches.
    // Adding "/" to the folder keeps a sibling such as "out2" from counting as "out".
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        if (fs::read_symlink(entry.path(), error).native().starts_with(folder.native() + "/")) {
            return true;
        }
    }
    return false;
}

// Reads `pdf` with both of the kit's readers and expects one page of W × L inches.
void expectPageInches(const fs::path& pdf, double width, double length)
{
    // The second reader reports points, at 72 per inch: a 60 × 1200 in roll must give 4320 × 86400
    // pt, within 0.01.
    EXPECT_NO_THROW(NativePrintFactory::openDocument(*FileURL::fromPath(pdf), width, length));
    const auto pages = PDFRenderSteps::readPageSizes(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_NEAR(pages->front().width, width * 72, 0.01);
    EXPECT_NEAR(pages->front().height, length * 72, 0.01);
}

// Rolls of two small generated PNGs, rendered for real by the commands.
class RollExportTest : public testing::RenderedRollTest {
protected:
    // Every export here answers the save dialog with this path, and the tests check afterwards
    // that x.pdf is the folder's only name, so no temporary file is left behind.
    fs::path destination() const { return base_ / "out" / "x.pdf"; }

    // Exports to destination() and lets the render finish.
    void exportRoll()
    {
        // The reply is set before the call because the dialog opens inside exportRollPDF.
        // finishAll then runs both the render and its completion, which sets the message and
        // reveals the file.
        answer(destination());
        model_->exportRollPDF();
        runner_->finishAll();
    }
};

TEST_F(RollExportTest, ExportWritesTheRollAtActualSizeAndShowsItInTheFileManager)
{
    start();
    const RollLayout layout = twoArtworkRoll(1200);
    place(layout);
    {
        // English and the US locale fix both the suggested name and the "1,200" grouping in the
        // message below.
        const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
        const ScopedDefaultLocale us("en_US");
        answer(destination());
        model_->exportRollPDF();
        // The dialog is asked for at once, with a single PDF type. Busy is set and one
        // user-initiated job waits before anything renders.
        ASSERT_EQ(dialogs_->requests.size(), 1u);
        EXPECT_EQ(dialogs_->requests[0].kind, FakeFileDialogs::Kind::saveFile);
        EXPECT_EQ(dialogs_->requests[0].suggestedName, "velko-60in-roll-layout.pdf");
        EXPECT_EQ(dialogs_->requests[0].types, (QList<FileType>{{"PDF", {"pdf"}}}));
        EXPECT_TRUE(model_->busy());
        EXPECT_EQ(runner_->waitingPriorities(), std::vector{BackgroundPriority::userInitiated});

        runner_->finishAll();
        EXPECT_FALSE(model_->busy());
        EXPECT_EQ(model_->errorMessage(), std::nullopt);
        EXPECT_EQ(model_->message(), "Roll PDF exported: 60 × 1,200 in, including manual trim dashes.");
        EXPECT_EQ(urlOpener_->revealedFiles, std::vector{destination()});
        // The exported page is the roll's full size, 60 in wide by the layout's 1200 in length.
        expectPageInches(destination(), 60, 1200);
        EXPECT_EQ(listing(base_ / "out"), std::vector<fs::path>{"x.pdf"});
    }

    // The message groups as the locale does; the proposed name never does.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    // The German locale groups 1200 as "1.200" in the message. The opener is made to fail, yet no
    // error appears; it still records the attempt, so two reveals are counted.
    const ScopedDefaultLocale german("de_DE");
    urlOpener_->succeeds = false;
    exportRoll();
    EXPECT_EQ(dialogs_->requests[1].suggestedName, "velko-60英寸卷布排版.pdf");
    EXPECT_EQ(model_->message(), "卷布 PDF 已导出：60 × 1.200 英寸，包含手裁虚线。");
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(urlOpener_->revealedFiles.size(), 2u);
}

TEST_F(RollExportTest, QuittingDuringTheRenderEndsTheExportQuietlyAndKeepsTheDestination)
{
    start();
    RollLayout layout = twoArtworkRoll(40);
    // Noise that takes the compressor a while, so the stop arrives while the page is written.
    const fs::path noise = base_ / "art" / "Noise.png";
    writeFile(noise, testing::writePng({.width = 1200, .height = 1200, .samples = [](std::uint32_t x, std::uint32_t y, int c) {
                                            return std::uint16_t((x * 7919U + y * 104729U + std::uint32_t(c) * 31U) * 2654435761U >> 24);
                                        }}));
    // A third item, so the page takes longer to write than the two small PNGs alone.
    layout.items.push_back(artworkFrom("Noise.png", 1200, 1200, 20, 30, 0));
    place(layout);
    // An earlier file at the destination shows whether a stopped export replaces it.
    writeFile(destination(), "an earlier export");
    const QString message = model_->message();

    answer(destination());
    model_->exportRollPDF();
    // After the dialog, exactly one job waits and nothing has run yet.
    ASSERT_EQ(runner_->waitingJobs(), 1u);
    // The window closes once the render has begun writing its file, which has no name yet.
    std::atomic<bool> stopped = false;
    // The stop comes from a second thread, because runNext blocks this one. The thread polls until
    // the render holds a file open in out, then stops background work. Its own stop is requested
    // only after runNext returns, so if the render finished first the loop ends and stopped stays
    // false.
    std::jthread quit([&](std::stop_token rendered) {
        while (!rendered.stop_requested()) {
            if (writesInto(base_ / "out")) {
                model_->stopBackgroundWork();
                stopped = true;
                return;
            }
            std::this_thread::yield();
        }
    });
    runner_->runNext();
    quit.request_stop();
    quit.join();
    // Without this guard, a render that finished before the stop would pass the checks below for
    // the wrong reason.
    ASSERT_TRUE(stopped) << "the render ended before the stop";
    // Whatever completion remains must change nothing: the message, the error, the reveal list and
    // the destination's bytes all stay as before.
    runner_->finishAll();

    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_TRUE(urlOpener_->revealedFiles.empty());
    EXPECT_EQ(readFileBytes(destination()), "an earlier export");
    EXPECT_EQ(listing(base_ / "out"), std::vector<fs::path>{"x.pdf"});
}

TEST_F(RollExportTest, TheProposedNameCarriesTheWidthWithoutGroupingAndACancelChangesNothing)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale german("de_DE");
    start();
    // Under the German locale the 44.5 in width shows in the name as "44,5", with the locale's
    // decimal comma.
    place(twoArtworkRoll(30, 44.5));
    const QString message = model_->message();
    // No reply is set, so the dialog is cancelled: no job is queued, busy never turns on and the
    // message stays.
    model_->exportRollPDF();
    ASSERT_EQ(dialogs_->requests.size(), 1u);
    EXPECT_EQ(dialogs_->requests[0].suggestedName, "velko-44,5in-roll-layout.pdf");
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(runner_->waitingJobs(), 0u);
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
}

TEST_F(RollExportTest, AFailedRenderLeavesTheDestinationAsItWas)
{
    start();
    const RollLayout layout = twoArtworkRoll(30);
    place(layout);
    writeFile(destination(), "an earlier export");
    // With one source image gone, the render must fail.
    fs::remove(base_ / "art" / "Field.png");
    // The expected alert comes from running the same render directly to a probe file, so the test
    // follows whatever error text the renderer produces. The assertion below makes sure that a
    // real error was thrown.
    const QString expected = ErrorText::describe(thrownBy([&] {
        RollPDFRenderer::render(layout, "probe", *FileURL::fromPath(base_ / "probe.pdf"), {}, std::nullopt);
    }));
    ASSERT_FALSE(expected.isEmpty());
    const QString message = model_->message();

    exportRoll();
    EXPECT_EQ(model_->errorMessage(), expected);
    EXPECT_EQ(model_->message(), message);
    EXPECT_FALSE(model_->busy());
    EXPECT_TRUE(urlOpener_->revealedFiles.empty());
    EXPECT_EQ(readFileBytes(destination()), "an earlier export");
    EXPECT_EQ(listing(base_ / "out"), std::vector<fs::path>{"x.pdf"});
}

TEST_F(RollExportTest, BusyAndTheGateAreCheckedBeforeTheDialogAndAgainAfterIt)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    {
        // While the hold lives, both commands return silently: no dialog and no error.
        const BusyHold hold = model_->holdBusy();
        model_->exportRollPDF();
        model_->stageRollPDF();
    }
    EXPECT_TRUE(dialogs_->requests.empty());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);

    // Nothing is placed yet, so the gate rejects the empty layout with that layout's own
    // validation error, before any dialog opens.
    model_->exportRollPDF();
    EXPECT_TRUE(dialogs_->requests.empty());
    EXPECT_EQ(model_->errorMessage(), RollLayout{}.exportValidationError());

    // While the dialog is open, the refresh applies a preset that asks for app-managed colour.
    place(twoArtworkRoll(30));
    testing::dismissAllErrors(*model_);
    // whileOpen runs while the dialog is up. App-managed colour without a matching ICC makes the
    // check after the dialog fail, and nothing is written.
    dialogs_->whileOpen = [this] { model_->setColorWorkflow(appManagedWorkflow(true)); };
    exportRoll();
    EXPECT_EQ(model_->errorMessage(), "Choose an ICC that matches the printer, canvas and quality.");
    EXPECT_FALSE(fs::exists(destination()));

    // Or another command raises busy meanwhile.
    model_->setColorWorkflow({});
    testing::dismissAllErrors(*model_);
    std::optional<BusyHold> other;
    // A busy hold taken during the dialog makes the check after it quit without an error. The hold
    // stays alive until the test ends. The two counted requests are this dialog and the colour
    // case's.
    dialogs_->whileOpen = [&] { other.emplace(model_->holdBusy()); };
    exportRoll();
    EXPECT_EQ(dialogs_->requests.size(), 2u);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_FALSE(fs::exists(destination()));
}

TEST_F(RollExportTest, AReplacedProfileCopyStopsExportAndStagingBeforeTheyRender)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    place(twoArtworkRoll(30));
    useAppManagedColour();
    const std::vector<StagedJob> jobs = model_->jobs();
    // The model's copy of the selected profile in the presets folder is overwritten with a
    // different profile, so its verification fails.
    const fs::path copy = qa_ / "presets" / "profiles" / model_->iccAsset()->filename.toStdString();
    writeFile(copy, testing::icc::srgbDisplay());
    const QString verification = "ICC profile verification failed; the file may have been replaced: Canvas.icc.";

    answer(destination());
    model_->exportRollPDF();
    // The export asks the dialog first, yet no job is queued and nothing is written.
    EXPECT_EQ(runner_->waitingJobs(), 0u);
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->errorMessage(), verification);
    EXPECT_FALSE(fs::exists(destination()));

    testing::dismissAllErrors(*model_);
    // Staging must leave the queue folder, the job list and the tab exactly as they were.
    const std::vector<fs::path> queueFolder = listing(qa_);
    model_->stageRollPDF();
    EXPECT_EQ(runner_->waitingJobs(), 0u);
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->errorMessage(), verification);
    EXPECT_EQ(listing(qa_), queueFolder);
    EXPECT_EQ(model_->jobs().size(), jobs.size());
    EXPECT_EQ(model_->tab(), 0);
}

TEST_F(RollExportTest, StagingQueuesTheRenderedRollNewestFirstAndShowsTheQueue)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    const RollLayout layout = twoArtworkRoll(30);
    place(layout);
    // Printer, quality, media and preset are set so the test can check that the staged record
    // carries each of them.
    VaskelModelTestAccess::setSelectedPrinterName(*model_, "Canon_iPF9400");
    model_->setQualityChoice("600");
    model_->setMediaName("Matte canvas");
    PrintPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = "Canvas 60";
    VaskelModelTestAccess::setPresets(*model_, {preset});
    VaskelModelTestAccess::setSelectedPresetID(*model_, QString::fromStdString(uuidText(preset.id)));

    model_->stageRollPDF();
    EXPECT_TRUE(model_->busy());
    EXPECT_EQ(runner_->waitingPriorities(), std::vector{BackgroundPriority::userInitiated});
    runner_->finishAll();
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    // A successful staging switches to tab 1 and says the roll was not sent to the printer.
    EXPECT_EQ(model_->tab(), 1);
    EXPECT_EQ(model_->message(), "Roll PDF prepared with 2 artworks and trim dashes. It has not been sent to the printer.");

    // A new store reads the record back from disk, proving it was saved and not only held by the
    // model.
    const std::vector<StagedJob> stored = LocalQueueStore(qa_).load();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(model_->jobs().size(), 1u);
    const StagedJob& job = stored[0];
    EXPECT_EQ(model_->jobs()[0].id, job.id);
    EXPECT_EQ(job.title, "Roll Layout · 2 Artworks");
    EXPECT_EQ(job.printerName, "Canon_iPF9400");
    EXPECT_EQ(job.createdAt, testing::FakeClock().time);
    // Sizes are kept in millimetres: 60 in is 1524 mm and 30 in is 762 mm.
    EXPECT_EQ(job.settings.widthMM, 60 * 25.4);
    EXPECT_EQ(job.settings.heightMM, 30 * 25.4);
    EXPECT_EQ(job.sourceProfile, "未报告嵌入配置；不推定为 sRGB");
    EXPECT_EQ(job.driverQuality, (DriverOptionSelection{"Resolution", "600"}));
    EXPECT_EQ(job.presetName, "Canvas 60");
    EXPECT_EQ(job.canvasMediaName, "Matte canvas");
    EXPECT_EQ(job.rollLayout, layout);
    ASSERT_TRUE(job.rollSourceAudits);
    EXPECT_EQ(job.rollSourceAudits->size(), 2u);
    // The staged PDF in the queue folder has the roll's 60 × 30 in page.
    expectPageInches(qa_ / job.pdfFileName().toStdString(), 60, 30);

    // A second job goes first; a preset id in another letter case names no preset.
    VaskelModelTestAccess::setSelectedPresetID(*model_, QString::fromStdString(lowercaseUuidText(preset.id)));
    // The tab goes back to 0 so the tab check stays meaningful for the second staging.
    model_->setTab(0);
    model_->stageRollPDF();
    runner_->finishAll();
    const std::vector<StagedJob> both = LocalQueueStore(qa_).load();
    ASSERT_EQ(both.size(), 2u);
    // The new job is stored first and the earlier one moves to index 1, both on disk and in the
    // model.
    EXPECT_EQ(both[1].id, job.id);
    EXPECT_EQ(both[0].presetName, std::nullopt);
    ASSERT_EQ(model_->jobs().size(), 2u);
    EXPECT_EQ(model_->jobs()[0].id, both[0].id);
    EXPECT_TRUE(fs::exists(qa_ / both[0].pdfFileName().toStdString()));
}

TEST_F(RollExportTest, AFailedStagingLeavesNoPDFAndKeepsTheQueueAndTheTab)
{
    start();
    const RollLayout layout = twoArtworkRoll(30);
    place(layout);
    // Counts PDFs and the render's ".tolve-roll-" temporary files, so a failed staging can be
    // shown to leave neither.
    const auto pdfs = [this] {
        std::vector<fs::path> found;
        for (const fs::path& name : listing(qa_)) {
            if (name.extension() == ".pdf" || name.string().starts_with(".tolve-roll-")) {
                found.push_back(name);
            }
        }
        return found;
    };

    // The queue file cannot be replaced: the rendered PDF goes again.
    fs::create_directory(qa_ / "queue.json");
    model_->stageRollPDF();
    runner_->finishAll();
    EXPECT_TRUE(model_->errorMessage().has_value());
    EXPECT_TRUE(model_->jobs().empty());
    EXPECT_EQ(model_->tab(), 0);
    EXPECT_TRUE(pdfs().empty());
    EXPECT_FALSE(model_->busy());

    // An original that disappeared after the import.
    fs::remove(qa_ / "queue.json");
    // The queue file's directory is removed first so that this failure comes from the render
    // alone, and no queue file is created afterwards.
    fs::remove(base_ / "art" / "Field.png");
    const QString expected = ErrorText::describe(thrownBy([&] {
        RollPDFRenderer::render(layout, "probe", *FileURL::fromPath(base_ / "probe.pdf"), {}, std::nullopt);
    }));
    testing::dismissAllErrors(*model_);
    model_->stageRollPDF();
    runner_->finishAll();
    EXPECT_EQ(model_->errorMessage(), expected);
    EXPECT_TRUE(model_->jobs().empty());
    EXPECT_FALSE(fs::exists(qa_ / "queue.json"));
    EXPECT_TRUE(pdfs().empty());
}

// A kill after the staged PDF took its name and before the queue file named it leaves a PDF of
// the roll's size that no record names: the next start removes it, once the queue is readable,
// and nothing else that looks like it.
TEST_F(RollExportTest, APDFThatAKilledStagingLeftWithoutItsRecordGoesAtTheNextStart)
{
    start();
    place(twoArtworkRoll(30));
    model_->stageRollPDF();
    runner_->finishAll();
    ASSERT_EQ(model_->jobs().size(), 1u);
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    // Decoys that cleanup must keep: a lowercase name, another extension, a file not named as a
    // UUID, a directory and a symlink that both carry UUID-like PDF names.
    writeFile(qa_ / "6f9619ff-8b86-d011-b42d-00c04fc964ff.pdf", "lower case");
    writeFile(qa_ / (uuid + ".pdf.txt"), "another extension");
    writeFile(qa_ / "notes.pdf", "the operator's");
    fs::create_directory(qa_ / (uuid + ".pdf"));
    fs::create_symlink(qa_ / "notes.pdf", qa_ / "0F6B6C5E-8E2B-4C43-9A51-7D0D5B2E9C11.pdf");
    const std::vector<fs::path> kept = listing(qa_);

    // The render's work runs, and with it the PDF's rename; its completion, which stores the
    // record, never does.
    EXPECT_TRUE(killedAfter([this] {
        model_->stageRollPDF();
        runner_->runNext();
    }));
    std::vector<fs::path> orphans;
    // Both listings are sorted, so the difference is exactly the names the killed staging added.
    std::ranges::set_difference(listing(qa_), kept, std::back_inserter(orphans));
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].extension(), ".pdf");

    // A queue that could not be read says nothing about which PDFs are its own.
    const QByteArray queue = readFileBytes(qa_ / "queue.json");
    writeFile(qa_ / "queue.json", "not json");
    start();
    EXPECT_TRUE(fs::exists(qa_ / orphans[0]));
    writeFile(qa_ / "queue.json", queue);
    // Nor does a queue that another program may be staging into meanwhile.
    start(false);
    EXPECT_TRUE(fs::exists(qa_ / orphans[0]));

    // A normal start removes only the orphan. Every decoy stays, and the recorded job's PDF is
    // still a regular file.
    start();
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(listing(qa_), kept);
    ASSERT_EQ(model_->jobs().size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(qa_ / model_->jobs()[0].pdfFileName().toStdString()));
}

// Only a queue file read without an error says which PDFs are the queue's own. A link to a queue
// file that is not there (its disk not mounted yet), a link through a file, and no queue file at
// all (a first start cannot be told from a deleted queue) leave every staged PDF, and nothing is
// staged over such a link; once the link's target is back, its jobs have their PDFs.
TEST_F(RollExportTest, WithoutAReadableQueueFileEveryStagedPDFStays)
{
    start();
    place(twoArtworkRoll(30));
    model_->stageRollPDF();
    runner_->finishAll();
    ASSERT_EQ(model_->jobs().size(), 1u);
    const StagedJob job = model_->jobs()[0];
    const fs::path queueFile = qa_ / "queue.json";
    const fs::path away = base_ / "synced";
    fs::create_directory(away);
    // The real queue is moved away, so a link to it can bring the job back at the end.
    fs::rename(queueFile, away / "queue.json");
    // A regular file, so a path through it cannot resolve.
    writeFile(base_ / "a-file", "not a folder");
    const std::vector<fs::path> staged = listing(qa_);
    // The job's PDF is among the staged names; the listing is sorted, which binary_search needs.
    ASSERT_TRUE(std::ranges::binary_search(staged, fs::path(job.pdfFileName().toStdString())));

    struct Case {
        const char* name;
        std::optional<fs::path> linkTarget;
    };
    const Case cases[] = {
        {"a link to a missing file", base_ / "unmounted" / "queue.json"},
        {"a link through a file", base_ / "a-file" / "queue.json"},
        {"no queue file", std::nullopt},
    };
    for (const Case& theCase : cases) {
        SCOPED_TRACE(theCase.name);
        // Each case starts with no queue file, then adds a link if the case has one.
        fs::remove(queueFile);
        if (theCase.linkTarget) {
            fs::create_symlink(*theCase.linkTarget, queueFile);
        }
        start();
        EXPECT_TRUE(model_->jobs().empty());
        // A dangling link makes the store unavailable. An absent queue file still leaves a usable,
        // empty queue.
        EXPECT_EQ(model_->queueAvailable(), !theCase.linkTarget);
        if (theCase.linkTarget) {
            model_->stageRollPDF();
            runner_->finishAll();
            std::error_code noLink;
            // Staging must not write through the link: the link still points where it did and its
            // target still does not exist.
            EXPECT_EQ(fs::read_symlink(queueFile, noLink), *theCase.linkTarget) << noLink.message();
            EXPECT_FALSE(fs::exists(fs::symlink_status(*theCase.linkTarget)));
        }
        // Every staged PDF stays; the link cases also list the link itself.
        auto expected = staged;
        if (theCase.linkTarget) {
            expected.push_back("queue.json");
            std::ranges::sort(expected);
        }
        EXPECT_EQ(listing(qa_), expected);
    }

    fs::remove(queueFile);
    // With the link pointing at the moved queue file, the start reads it, and the job and its PDF
    // are back.
    fs::create_symlink(away / "queue.json", queueFile);
    start();
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    ASSERT_EQ(model_->jobs().size(), 1u);
    EXPECT_EQ(model_->jobs()[0].id, job.id);
    EXPECT_TRUE(fs::is_regular_file(model_->store()->pdfURL(model_->jobs()[0])));
}

// On a disk without room for a new file, whether its blocks or its inodes ran out, the alert names
// the file that could not be written, the one the operator chose or the job's PDF in the queue's
// folder, and gives the system's reason.
TEST_F(RollExportTest, OnAFullDiskTheAlertNamesTheFileThatCouldNotBeWritten)
{
    // The full-disk cases need a full tmpfs; where none can be had, the test is skipped rather
    // than failed.
    if (const std::optional<std::string> reason = fullFileSystemUnavailable()) {
        GTEST_SKIP() << "no full tmpfs can be had: " << *reason;
    }
    start();
    place(twoArtworkRoll(30));
    struct Case {
        const char* name;
        fs::path folder;
        std::function<void()> prepare;
        std::function<void()> write;
    };
    // Two exports, one to a new name and one replacing a file, plus a staging. Each runs against
    // every kind of full disk, in both languages.
    const Case cases[] = {
        {"export to a new name", base_ / "out", {}, [this] { exportRoll(); }},
        {"export replacing an earlier one", base_ / "out", [this] { writeFile(destination(), "an earlier export"); },
         [this] { exportRoll(); }},
        {"staging", qa_, {}, [this] {
             model_->stageRollPDF();
             runner_->finishAll();
         }},
    };
    // The system's own text for "no space" is the reason the alert must end with.
    const std::string noSpace = std::make_error_code(std::errc::no_space_on_device).message();
    struct Words { VaskelLanguage language; std::string opening; std::string closing; };
    const Words languages[] = {{VaskelLanguage::english, "The file operation on “", "” failed: " + noSpace + "."},
                               {VaskelLanguage::simplifiedChinese, "对“", "”的文件操作失败：" + noSpace + "。"}};
    for (const auto& [language, opening, closing] : languages) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const FullFileSystem& disk : fullFileSystems) {
            for (const Case& test : cases) {
                SCOPED_TRACE(std::string(test.name) + " on a disk with " + disk.name);
                // The alert comes back as text, or as nothing when the child failed. The model's
                // absence of an alert becomes "no alert", which fails the checks below.
                const std::optional<std::string> alert = resultOnFullFileSystem(disk.mount, test.folder, test.prepare, [&] {
                    test.write();
                    return model_->errorMessage().value_or("no alert").toStdString();
                });
                if (!alert || !alert->starts_with(opening) || !alert->ends_with(closing)) {
                    ADD_FAILURE() << alert.value_or("the child failed");
                    continue;
                }
                // The text between the opening quote and the closing words is the path the alert
                // names.
                const fs::path named = alert->substr(opening.size(), alert->size() - opening.size() - closing.size());
                // Staging must name the job's PDF in the queue folder, a UUID-named .pdf. An
                // export must name the chosen destination itself, never a temporary file.
                if (test.folder == qa_) {
                    EXPECT_EQ(named.parent_path(), qa_);
                    EXPECT_EQ(named.extension(), ".pdf");
                    EXPECT_TRUE(isUuidText(named.stem().native())) << named;
                } else {
                    EXPECT_EQ(named, destination());
                }
            }
        }
    }
}

TEST_F(RollExportTest, StagingWithoutAQueueStoreDoesNothingAtAll)
{
    // An unreadable queue file makes the store unavailable. Staging then does nothing silently: no
    // job, no error, no new message, and the file is left as it was.
    writeFile(qa_ / "queue.json", "not json");
    start();
    ASSERT_FALSE(model_->queueAvailable());
    place(twoArtworkRoll(30));
    testing::dismissAllErrors(*model_);
    const QString message = model_->message();
    model_->stageRollPDF();
    EXPECT_EQ(runner_->waitingJobs(), 0u);
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(readFileBytes(qa_ / "queue.json"), "not json");

    // The gate speaks first when there is a store.
    model_.reset();
    fs::remove(qa_ / "queue.json");
    start();
    model_->stageRollPDF();
    EXPECT_EQ(model_->errorMessage(), RollLayout{}.exportValidationError());
    EXPECT_EQ(runner_->waitingJobs(), 0u);
}

} // namespace
} // namespace vaskel
