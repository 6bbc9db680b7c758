/*
 * Tests of how VaskelModel imports images into a roll, relinks an artwork to another file,
 * restores the previews of originals named in a saved roll, and sizes those previews to the
 * preview view. Real JPEG, TIFF, PNG, text and FIFO files are written under qa_/images;
 * FakeFileDialogs supplies queued answers and records every request; runner_ holds each background
 * reading until a test runs it with runNext and hands its result to the model with completeNext or
 * completeAt, so the order of readings is under test control. RollImagesTest starts the model from
 * an autosave it writes, and PreviewsNearTheCanvasTest lays eight artworks down the roll to check
 * which previews are read finely as the view zooms and scrolls.
 */
#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "icc_fixtures.h"
#include "image_writers.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "test_files.h"
#include "thrown_message.h"
#include "tiff_heif_writers.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::urlOf;
using testing::writeFile;
using testing::FakeFileDialogs;
using testing::RollModelTest;

// A JPEG that states `dpi` in both axes.
fs::path writeJpegFile(const fs::path& file, std::uint32_t width, std::uint32_t height, std::uint16_t dpi)
{
    // JFIF density unit 1 is dots per inch, so the file's physical size is pixels divided by
    // `dpi`: 60 × 40 pixels at 2 dpi give 30 × 20 inches.
    writeFile(file, testing::writeJpeg({.width = width,
                                        .height = height,
                                        .samples = testing::solid({90, 140, 200}),
                                        .jfif = testing::JfifDensity{.unit = 1, .x = dpi, .y = dpi}}));
    return file;
}

// A grey RGB TIFF at `ppi` pixels per inch.
fs::path writeTiffFile(const fs::path& file, std::uint32_t width, std::uint32_t height, testing::Rational ppi)
{
    // Three 16-bit samples per pixel, all 128; the resolution tags in inches let the reader derive
    // the size, such as 150 × 60 pixels at 5/2 ppi giving 60 × 24 inches.
    writeFile(file, testing::writeTiff({.width = width,
                                        .height = height,
                                        .samples = std::vector<std::uint16_t>(std::size_t(width) * height * 3, 128),
                                        .xResolution = ppi,
                                        .yResolution = ppi,
                                        .resolutionUnit = RESUNIT_INCH}));
    return file;
}

fs::path writeTextFile(const fs::path& file)
{
    // A file with an image extension but no image content, so only the reading fails.
    writeFile(file, "not an image\n");
    return file;
}

QString describedLoadFailure(const fs::path& file)
{
    // Reads the file directly and formats the thrown error with ErrorText::describe, so expected
    // messages follow the reader's own wording instead of a fixed string.
    return ErrorText::describe(thrownBy([&] { ImageMetadata::load(urlOf(file)); }));
}

QStringList chosen(std::initializer_list<fs::path> files)
{
    QStringList list;
    for (const fs::path& file : files) {
        // Keeps the given order, which imports rely on for placing and for the order of error
        // lines.
        list << QString::fromStdString(file.native());
    }
    return list;
}

// An artwork of the image at `file` as an import would make it, `widthInches` wide.
RollArtwork artworkOf(const fs::path& file, double widthInches)
{
    // The reading is synchronous here; the artwork takes its URL, pixel size and original inches
    // from it, with the remaining placement arguments zero.
    const ImageMetadata reading = ImageMetadata::load(urlOf(file));
    return RollArtwork::make(QUuid::createUuid(), reading.url, std::nullopt, reading.pixelWidth, reading.pixelHeight,
                             reading.originalWidthInches, reading.originalHeightInches, widthInches, 0, 0, 0);
}

class RollImagesTest : public RollModelTest {
protected:
    fs::path images() const { return qa_ / "images"; }

    // Starts on an autosave of `artworks` appended to a 60-inch roll, the first selected.
    void startOn(const std::vector<RollArtwork>& artworks)
    {
        RollWorkspaceFile record;
        for (const RollArtwork& artwork : artworks) {
            record.layout.append(artwork, 0);
        }
        // front() needs at least one artwork; the first becomes the saved selection.
        record.selection = artworks.front().id;
        // Written before start() so that the model opens on this roll.
        record.write(autosave());
        start();
    }

    // Runs every waiting work and completion; returns how many files were read.
    int readAll()
    {
        int reads = 0;
        // A completion may queue further jobs, which the loop also runs, so the count covers every
        // job delivered until none waits.
        while (runner_->waitingJobs() > 0) {
            runner_->runNext();
            runner_->completeNext();
            ++reads;
        }
        return reads;
    }
};

TEST_F(RollImagesTest, ImportPlacesTheReadableFilesListsTheOtherAndIsOneUndoStep)
{
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        SCOPED_TRACE(language.rawValue());
        // Each language pass writes fresh files and ends by removing the autosave, so passes do
        // not see each other's roll.
        fs::remove_all(images());
        // 30 × 20 inches; a text file named like a JPEG; 60 × 24 inches, wider than the roll allows.
        const fs::path first = writeJpegFile(images() / "first.jpg", 60, 40, 2);
        const fs::path second = writeTextFile(images() / "second.jpg");
        const fs::path third = writeTiffFile(images() / "third.tif", 150, 60, {5, 2});
        start();
        // Set before the import so the test can show that placing artworks clears it.
        model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});
        // Discards the writes made so far, so the counts below cover only the import.
        takeWrites();

        // Answers are queued before the call because the dialog is answered from this list while
        // importRollArtworks runs.
        dialogs_->answers.push_back(chosen({first, second, third}));
        model_->importRollArtworks();

        ASSERT_EQ(dialogs_->requests.size(), 1U);
        const FakeFileDialogs::Request& request = dialogs_->requests[0];
        EXPECT_EQ(request.kind, FakeFileDialogs::Kind::openFiles);
        EXPECT_EQ(request.title, localizedText("加入更多作品到同一卷布", "Add More Artworks to This Roll"));
        ASSERT_EQ(request.types.size(), 1U);
        // Every accepted extension is checked in both lower and upper case within the single file
        // type filter.
        for (const char* extension : {"jpg", "JPG", "jpeg", "JPEG", "png", "PNG", "tif", "TIF", "tiff", "TIFF", "heic", "HEIC"}) {
            EXPECT_TRUE(request.types[0].extensions.contains(QString::fromLatin1(extension))) << extension;
        }
        // The undo step is there before the first file is read.
        EXPECT_EQ(model_->rollUndo(), std::vector<RollLayout>{RollLayout{}});
        EXPECT_TRUE(model_->busy());
        EXPECT_EQ(model_->message(), localizedText("正在加入作品 1/3：first.jpg", "Adding artwork 1/3: first.jpg"));

        // One reading run and delivered: the first file is placed, selected and autosaved before
        // the others are read.
        runner_->runNext();
        runner_->completeNext();
        ASSERT_EQ(model_->rollLayout().items.size(), 1U);
        const RollArtwork placedFirst = artworkAt(0);
        EXPECT_EQ(model_->selectedArtworkID(), placedFirst.id);
        EXPECT_EQ(takeWrites(), 1);
        EXPECT_EQ(model_->message(), localizedText("正在加入作品 2/3：second.jpg", "Adding artwork 2/3: second.jpg"));
        // The text file's reading fails, so nothing is placed and the message moves on to the
        // third file.
        runner_->runNext();
        runner_->completeNext();
        // A gap set meanwhile is used for the next file.
        model_->setRollGap(1);
        // Drops the write caused by the gap change so the final count covers only the import's own
        // writes.
        takeWrites();
        runner_->runNext();
        runner_->completeNext();

        ASSERT_EQ(model_->rollLayout().items.size(), 2U);
        const RollArtwork placedThird = artworkAt(1);
        EXPECT_EQ(placedFirst.title, QStringLiteral("first.jpg"));
        EXPECT_EQ(placedFirst.widthInches, 30);
        EXPECT_EQ(placedFirst.heightInches(), 20);
        EXPECT_EQ(placedThird.title, QStringLiteral("third.tif"));
        // The 60 × 24-inch TIFF is too wide for the roll and is scaled to 55 inches, keeping its
        // aspect: 24 × 55 / 60 = 22 inches high.
        EXPECT_EQ(placedThird.widthInches, 55);
        EXPECT_EQ(placedThird.heightInches(), 22);
        EXPECT_EQ(placedThird.xInches, 0);
        // The third goes below the first, its y following from the first artwork's frame and the
        // gap of 1 set during the import.
        EXPECT_EQ(placedThird.yInches, 26);
        EXPECT_EQ(model_->selectedArtworkID(), placedThird.id);
        EXPECT_EQ(model_->image()->url, urlOf(third));
        // Each failure line is the file name, a full-width colon, and the reader's own error text.
        EXPECT_EQ(model_->errorMessage(), QStringLiteral("second.jpg：") + describedLoadFailure(second));
        EXPECT_EQ(model_->message(),
                  localizedText("卷布中有 2 幅作品，可拖动、旋转及等比缩放。裁剪虚线会写入 PDF。",
                                "The roll contains 2 artworks. You can move, rotate, and scale them proportionally. "
                                "Trim dashes will be included in the PDF."));
        EXPECT_FALSE(model_->busy());
        EXPECT_FALSE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);
        for (const RollArtwork& artwork : model_->rollLayout().items) {
            ASSERT_NE(model_->metadata(artwork), nullptr);
            // Sizing descriptions are keyed by the UUID text of the artwork and hold the physical
            // size source of its reading.
            EXPECT_EQ(model_->sizingDescriptions().at(QString::fromStdString(uuidText(artwork.id))),
                      model_->metadata(artwork)->physicalSizeSource);
        }
        // Placed with its own write, then the closing write.
        EXPECT_EQ(takeWrites(), 2);
        EXPECT_EQ(RollWorkspaceFile::read(autosave()), workspace());
        // The whole import, however many files it placed, is a single undo step.
        EXPECT_EQ(model_->rollUndo().size(), 1U);

        model_->undoRollEdit();
        EXPECT_TRUE(model_->rollLayout().items.empty());
        model_.reset();
        fs::remove(autosave());
    }
}

TEST_F(RollImagesTest, AnImportWhoseFilesAllFailKeepsItsUndoStepAndNamesEveryFile)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // Two unreadable files of one name, and a strip whose aspect has no quarter-inch size on the roll.
    const fs::path left = writeTextFile(images() / "left" / "same.jpg");
    const fs::path right = writeTextFile(images() / "right" / "same.jpg");
    const fs::path strip = writeJpegFile(images() / "strip.jpg", 1000, 7, 300);
    start();
    const RollLayout layout = testing::appendedLayout({20});
    place(layout, layout.items[0].id);
    // Rotating and undoing leaves a redo step, so the test can show that the import clears redo
    // even when it places nothing.
    model_->rotateSelectedArtwork();
    model_->undoRollEdit();
    runner_->finishAll();
    ASSERT_TRUE(model_->rollRedoAvailable());
    model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});

    dialogs_->answers.push_back(chosen({left, right, strip}));
    model_->importRollArtworks();
    // All three files are read although every one of them fails.
    EXPECT_EQ(readAll(), 3);

    EXPECT_EQ(model_->rollLayout(), layout);
    // The import's undo step holds the layout before it and is kept though nothing was placed.
    EXPECT_EQ(model_->rollUndo(), std::vector<RollLayout>{layout});
    EXPECT_FALSE(model_->rollRedoAvailable());
    const QStringList lines = model_->errorMessage()->split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("same.jpg：") + describedLoadFailure(left));
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("strip.jpg："))) << lines[2].toStdString();
    // The strip's line carries some reason after its name; its wording is not fixed here.
    EXPECT_GT(lines[2].size(), QStringLiteral("strip.jpg：").size());
    EXPECT_FALSE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);
    EXPECT_EQ(model_->message(), QStringLiteral("The roll contains 1 artworks. You can move, rotate, and scale them "
                                                "proportionally. Trim dashes will be included in the PDF."));
    EXPECT_FALSE(model_->busy());
}

TEST_F(RollImagesTest, ImportAndRelinkAskNothingWhileBusyAndChangeNothingWhenBusyRoseDuringTheDialog)
{
    const fs::path image = writeJpegFile(images() / "image.jpg", 60, 40, 2);
    startWithThreeArtworks();
    const std::function<void()> operations[] = {[this] { model_->importRollArtworks(); },
                                                [this] { model_->relinkSelectedArtwork(); }};
    for (const auto& operation : operations) {
        const RollWorkspaceFile before = workspace();
        {
            const BusyHold hold = model_->holdBusy();
            operation();
            EXPECT_TRUE(dialogs_->requests.empty());
        }
        // Cancelled.
        operation();
        EXPECT_EQ(dialogs_->requests.size(), 1U);
        std::optional<BusyHold> hold;
        // Makes the model busy while the dialog is open; the chosen file must then be ignored,
        // with no job queued, no undo step and the workspace unchanged.
        dialogs_->whileOpen = [&] { hold.emplace(model_->holdBusy()); };
        dialogs_->answers.push_back(chosen({image}));
        operation();
        EXPECT_EQ(dialogs_->requests.size(), 2U);
        EXPECT_EQ(runner_->waitingJobs(), 0U);
        EXPECT_EQ(workspace(), before);
        EXPECT_TRUE(model_->rollUndo().empty());
        // Resets the dialog fake so the next operation starts with no callback and no requests.
        dialogs_->whileOpen = nullptr;
        dialogs_->requests.clear();
    }
    // Relink needs a selection.
    VaskelModelTestAccess::setSelectedArtworkID(*model_, std::nullopt);
    model_->relinkSelectedArtwork();
    EXPECT_TRUE(dialogs_->requests.empty());
}

TEST_F(RollImagesTest, AStartUpRestorationDuringTheImportDialogMakesTheImportChangeNothing)
{
    const fs::path missing = writeJpegFile(images() / "gone.jpg", 60, 40, 2);
    const fs::path image = writeJpegFile(images() / "image.jpg", 60, 40, 2);
    startOn({artworkOf(missing, 20)});
    // The removed file makes the restoration that runs during the dialog end with a load warning,
    // which the test counts at the end.
    fs::remove(missing);
    const RollLayout before = model_->rollLayout();
    // The restoration starts while the dialog is open, so the import that follows must change
    // nothing and add no undo step.
    dialogs_->whileOpen = [this] { model_->restoreRollPreviews(false); };
    dialogs_->answers.push_back(chosen({image}));
    model_->importRollArtworks();
    EXPECT_TRUE(model_->rollUndo().empty());
    // The one reading is the restoration's; the import queued none.
    EXPECT_EQ(readAll(), 1);
    EXPECT_EQ(model_->rollLayout(), before);
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->rollLoadWarnings().size(), 1U);
}

TEST_F(RollImagesTest, ARestorationEndingWhileAnImportRunsLeavesBusyToTheImport)
{
    const fs::path missing = writeJpegFile(images() / "gone.jpg", 60, 40, 2);
    const fs::path image = writeJpegFile(images() / "image.jpg", 60, 40, 2);
    startOn({artworkOf(missing, 20)});
    fs::remove(missing);
    dialogs_->answers.push_back(chosen({image, image, image}));
    model_->importRollArtworks();
    model_->restoreRollPreviews(false);
    // The import's files are read at once; then the restoration's only one.
    const std::size_t importing = runner_->waitingJobs() - 1;
    ASSERT_GE(importing, 2U);
    // Runs all the import's jobs and the restoration's, so every reading is ready to be delivered
    // in any order.
    for (std::size_t job = 0; job <= importing; ++job) {
        runner_->runNext();
    }
    runner_->completeNext();
    // The restoration's result is delivered while an import reading is still pending, so busy must
    // stay with the import.
    runner_->completeAt(importing - 1);
    ASSERT_EQ(model_->rollLoadWarnings().size(), 1U);
    EXPECT_TRUE(model_->busy());
    const RollLayout during = model_->rollLayout();
    // A removal while busy is refused and leaves the layout as it was.
    model_->removeArtwork(during.items[0].id);
    EXPECT_EQ(model_->rollLayout(), during);

    runner_->finishAll();
    EXPECT_FALSE(model_->busy());
    // The roll's one artwork plus the three imported copies.
    EXPECT_EQ(model_->rollLayout().items.size(), 4U);
}

TEST_F(RollImagesTest, RestorationWarnsOfEveryOriginalItCannotUseAndChecksEveryOneAgainWhenForced)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const fs::path good = writeJpegFile(images() / "good.jpg", 60, 40, 2);
    const fs::path missing = writeJpegFile(images() / "missing.jpg", 60, 40, 2);
    const fs::path changed = writeJpegFile(images() / "changed.jpg", 60, 40, 2);
    const fs::path pipe = writeJpegFile(images() / "pipe.jpg", 60, 40, 2);
    const std::vector<RollArtwork> artworks{artworkOf(good, 10), artworkOf(missing, 10), artworkOf(changed, 10),
                                            artworkOf(pipe, 10)};
    startOn(artworks);
    fs::remove(missing);
    // Same file name at a new pixel size, which the restoration reports as changed dimensions.
    writeJpegFile(changed, 40, 40, 2);
    fs::remove(pipe);
    // A FIFO in place of the file gives a path that exists but cannot be read as an image.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const QString pipeText = describedLoadFailure(pipe);
    // An earlier warning of an artwork that now reads fine disappears.
    VaskelModelTestAccess::setRollLoadWarnings(*model_, {{artworks[0].id, QStringLiteral("old")}});
    takeWrites();

    bool done = false;
    // The callback runs once the pass is over.
    model_->restoreRollPreviews(false, [&] { done = true; });
    EXPECT_TRUE(model_->busy());
    // Warnings are cleared when the pass starts, including the stale one set above for the
    // readable file.
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
    EXPECT_EQ(readAll(), 4);
    EXPECT_TRUE(done);
    EXPECT_FALSE(model_->busy());
    EXPECT_TRUE(model_->rollPreviewsRestored());

    EXPECT_NE(model_->metadata(artworks[0]), nullptr);
    EXPECT_EQ(model_->image()->url, urlOf(good));
    // Only the readable original has a preview; the other three are warned of instead.
    EXPECT_EQ(model_->artworkPreviews().size(), 1U);
    const std::map<QUuid, QString> warnings{
        {artworks[1].id, QStringLiteral("missing.jpg：") + describedLoadFailure(missing)},
        {artworks[2].id, QStringLiteral("changed.jpg：The original image dimensions have changed. Relink: changed.jpg.")},
        {artworks[3].id, QStringLiteral("pipe.jpg：") + pipeText},
    };
    EXPECT_EQ(model_->rollLoadWarnings(), warnings);
    // The export issue names the first unreadable artwork in layout order.
    EXPECT_EQ(model_->rollExportIssue(), QStringLiteral("Cannot read the original: missing.jpg. Relink the file."));
    EXPECT_EQ(model_->sizingDescriptions().size(), 1U);
    // Restoration writes no autosave and adds no undo step.
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_TRUE(model_->rollUndo().empty());

    // Unforced, a roll already restored queues no reading.
    model_->restoreRollPreviews(false);
    EXPECT_EQ(runner_->waitingJobs(), 0U);
    // Every original is checked again; the one that still reads keeps its reading.
    const auto kept = model_->artworkPreviews().at(artworks[0].id).preview.pixels;
    model_->restoreRollPreviews(true);
    EXPECT_EQ(readAll(), 4);
    EXPECT_EQ(model_->rollLoadWarnings(), warnings);
    EXPECT_EQ(model_->artworkPreviews().at(artworks[0].id).preview.pixels, kept);
}

// The autosaved roll holds an original whose profile carries a dictionary tag that would make the
// colour engine write past its buffer: the start restores it as any other, with its profile.
TEST_F(RollImagesTest, AStartRestoresAnOriginalWhoseProfileCarriesATagTheProgramDoesNotRead)
{
    // The dictionary tag is added to a display sRGB profile and embedded in a small PNG.
    const QByteArray profile = testing::icc::withTags(testing::icc::srgbDisplay(), {{"meta", testing::icc::wrappingDictionary(64)}});
    const QByteArray png = testing::writePng({.width = 60, .height = 40});
    const fs::path original = images() / "carrying.png";
    writeFile(original, testing::withPngProfile(png, profile));
    const RollArtwork artwork = artworkOf(original, 10);
    startOn({artwork});
    model_->restoreRollPreviews(false);
    EXPECT_EQ(readAll(), 1);
    EXPECT_TRUE(model_->rollPreviewsRestored());
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
    ASSERT_NE(model_->metadata(artwork), nullptr);
    // The profile is kept byte for byte even though it carries a tag the program does not read.
    EXPECT_EQ(model_->metadata(artwork)->sourceColorProfile.embeddedICCData, profile);
    EXPECT_EQ(model_->artworkPreviews().size(), 1U);
}

TEST_F(RollImagesTest, RestorationOfAnEmptyRollLeavesBusyAloneAndARunningOneGoesOnceMoreForALaterRequest)
{
    start();
    int emptyDone = 0;
    // Every change signal during the empty pass must see the model not busy.
    QObject::connect(model_.get(), &VaskelModel::changed, [this](VaskelModel::Facets) { EXPECT_FALSE(model_->busy()); });
    model_->restoreRollPreviews(false, [&] { ++emptyDone; });
    // An empty roll calls the callback once before restoreRollPreviews returns.
    EXPECT_EQ(emptyDone, 1);
    EXPECT_TRUE(model_->rollPreviewsRestored());
    model_.reset();

    const fs::path first = writeJpegFile(images() / "first.jpg", 60, 40, 2);
    const fs::path second = writeJpegFile(images() / "second.jpg", 60, 40, 2);
    const std::vector<RollArtwork> artworks{artworkOf(first, 10), artworkOf(second, 10)};
    startOn(artworks);
    std::vector<std::string> done;
    // Both originals are read at once, so two jobs wait.
    model_->restoreRollPreviews(false, [&] { done.emplace_back("start-up"); });
    // Both at once.
    EXPECT_EQ(runner_->waitingJobs(), 2U);
    runner_->runNext();
    // While the first file is read, the second disappears and a forced restoration is asked for.
    fs::remove(second);
    // A forced request during the running pass queues nothing new; the pass runs once more after
    // the current one ends.
    model_->restoreRollPreviews(true, [&] { done.emplace_back("forced"); });
    EXPECT_EQ(runner_->waitingJobs(), 1U);
    runner_->completeNext();
    runner_->runNext();
    runner_->completeNext();
    // Neither callback runs until the repeated pass is done.
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(model_->busy());
    // The pass once more, over both originals.
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
    EXPECT_EQ(readAll(), 2);
    // The callbacks run in the order the restorations were asked for.
    EXPECT_EQ(done, (std::vector<std::string>{"start-up", "forced"}));
    EXPECT_FALSE(model_->busy());
    // Only the file removed mid-pass is warned of, as the repeated pass saw it gone.
    EXPECT_EQ(model_->rollLoadWarnings().size(), 1U);
    EXPECT_TRUE(model_->rollLoadWarnings().contains(artworks[1].id));
}

TEST_F(RollImagesTest, UndoIsRefusedWhileARestorationRuns)
{
    const fs::path image = writeJpegFile(images() / "image.jpg", 60, 40, 2);
    startOn({artworkOf(image, 10)});
    model_->rotateSelectedArtwork();
    const RollLayout turned = model_->rollLayout();
    model_->restoreRollPreviews(false);
    ASSERT_TRUE(model_->busy());
    // Undo while a restoration runs is refused: layout and undo stack are unchanged.
    model_->undoRollEdit();
    EXPECT_EQ(model_->rollLayout(), turned);
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    readAll();
    model_->undoRollEdit();
    EXPECT_NE(model_->rollLayout(), turned);
}

TEST_F(RollImagesTest, RelinkKeepsTheArtworksPlaceAndClearsItsWarningAsOneUndoStep)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const fs::path original = writeJpegFile(images() / "original.jpg", 60, 40, 2);
    const fs::path other = writeJpegFile(images() / "other.jpg", 40, 40, 2);
    // Both artworks come from the same original, which is then rewritten at 40 × 40 so both get a
    // changed-dimensions warning.
    startOn({artworkOf(original, 20), artworkOf(original, 10)});
    writeJpegFile(original, 40, 40, 2);
    model_->restoreRollPreviews(false);
    readAll();
    // The rotation is kept across the relink and is the first of the two undo steps.
    model_->rotateSelectedArtwork();
    const RollArtwork before = artworkAt(0);
    ASSERT_TRUE(model_->rollLoadWarnings().contains(before.id));
    model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});
    const QString message = model_->message();
    takeWrites();

    dialogs_->answers.push_back(chosen({other}));
    model_->relinkSelectedArtwork();
    ASSERT_EQ(dialogs_->requests.size(), 1U);
    EXPECT_EQ(dialogs_->requests[0].kind, FakeFileDialogs::Kind::openFile);
    // The title names the selected artwork's current file.
    EXPECT_EQ(dialogs_->requests[0].title, QStringLiteral("Relink original.jpg"));
    EXPECT_TRUE(model_->busy());
    EXPECT_EQ(readAll(), 1);

    const RollArtwork after = artworkAt(0);
    // The relinked artwork keeps its place; only its file, title and aspect change.
    EXPECT_TRUE(testing::keepsPlace(after, before));
    EXPECT_EQ(after.title, QStringLiteral("other.jpg"));
    EXPECT_EQ(after.sourceURL, urlOf(other));
    // The new file is square.
    EXPECT_NE(before.heightInches(), before.widthInches);
    EXPECT_EQ(after.heightInches(), after.widthInches);
    EXPECT_EQ(after.rotationQuarterTurns, 1);
    EXPECT_NE(model_->metadata(after), nullptr);
    EXPECT_FALSE(model_->rollLoadWarnings().contains(after.id));
    // The second artwork from the same original keeps its warning, as relink only touches the
    // selection.
    EXPECT_TRUE(model_->rollLoadWarnings().contains(artworkAt(1).id));
    EXPECT_EQ(model_->rollUndo().size(), 2U);
    // The latest undo step holds the artwork as it was before the relink.
    EXPECT_EQ(model_->rollUndo().back().items[0], before);
    EXPECT_FALSE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);
    EXPECT_FALSE(model_->busy());
    // A relink leaves the status message as it was.
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(RollWorkspaceFile::read(autosave()), workspace());

    // The same file again is another step.
    dialogs_->answers.push_back(chosen({other}));
    model_->relinkSelectedArtwork();
    readAll();
    EXPECT_EQ(model_->rollUndo().size(), 3U);
    // Relinking to the same file again changes no artwork but is still recorded as a step.
    EXPECT_EQ(artworkAt(0), after);
}

TEST_F(RollImagesTest, ARelinkToAFileThatHoldsNoImageChangesNothing)
{
    const fs::path original = writeJpegFile(images() / "original.jpg", 60, 40, 2);
    const fs::path text = writeTextFile(images() / "notes.jpg");
    startOn({artworkOf(original, 20)});
    fs::remove(original);
    model_->restoreRollPreviews(false);
    readAll();
    // Writes the restored state first so the autosave bytes can be compared after the failed
    // relink.
    model_->persistRollLayout();
    const RollWorkspaceFile before = workspace();
    const auto warnings = model_->rollLoadWarnings();
    const QByteArray saved = fileBytes(autosave());
    takeWrites();

    dialogs_->answers.push_back(chosen({text}));
    model_->relinkSelectedArtwork();
    readAll();
    // Unlike an import's error lines, a relink's error is the reader's text without the file name
    // in front.
    EXPECT_EQ(model_->errorMessage(), describedLoadFailure(text));
    EXPECT_EQ(workspace(), before);
    EXPECT_EQ(model_->rollLoadWarnings(), warnings);
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_EQ(fileBytes(autosave()), saved);
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_FALSE(model_->busy());
}

TEST_F(RollImagesTest, ReadingsStoppedAtQuitApplyAndReportNothing)
{
    const fs::path image = writeJpegFile(images() / "image.jpg", 60, 40, 2);
    start();
    dialogs_->answers.push_back(chosen({image, image}));
    model_->importRollArtworks();
    // After stopping, the readings already under way finish but none is applied or reported.
    model_->stopBackgroundWork();
    // Both files were under way; neither starts another.
    runner_->finishAll();
    EXPECT_TRUE(model_->rollLayout().items.empty());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_FALSE(model_->busy());
}

TEST_F(RollImagesTest, AnImportReadsItsFilesAtOnceAndPlacesThemInTheOrderChosen)
{
    const fs::path first = writeJpegFile(images() / "first.jpg", 60, 40, 2);
    const fs::path second = writeJpegFile(images() / "second.jpg", 40, 40, 2);
    const fs::path third = writeJpegFile(images() / "third.jpg", 20, 40, 2);
    start();
    dialogs_->answers.push_back(chosen({first, second, third}));
    model_->importRollArtworks();
    // An import reads up to three files at once here, limited by the hardware's threads but never
    // fewer than two.
    ASSERT_EQ(runner_->waitingJobs(), std::min<std::size_t>(3, std::max(2U, std::thread::hardware_concurrency())));
    runner_->finishAll();
    const RollLayout inOrder = model_->rollLayout();
    model_->undoRollEdit();
    runner_->finishAll();
    ASSERT_TRUE(model_->rollLayout().items.empty());

    // The same files whose readings arrive last first: nothing is placed before the first file.
    dialogs_->answers.push_back(chosen({first, second, third}));
    model_->importRollArtworks();
    runner_->runNext();
    runner_->runNext();
    // Delivers the second file's reading first; placing waits for the first file, so the layout
    // stays empty.
    runner_->completeAt(1);
    EXPECT_TRUE(model_->rollLayout().items.empty());
    EXPECT_TRUE(model_->message().endsWith(QStringLiteral("first.jpg"))) << model_->message().toStdString();
    runner_->finishAll();
    ASSERT_EQ(model_->rollLayout().items.size(), 3U);
    // Places match the in-order import's, so arrival order has no effect.
    for (std::size_t index = 0; index < 3; ++index) {
        const RollArtwork& placed = artworkAt(index);
        EXPECT_EQ(placed.title, inOrder.items[index].title);
        EXPECT_EQ(placed.xInches, inOrder.items[index].xInches);
        EXPECT_EQ(placed.yInches, inOrder.items[index].yInches);
    }
    // The last file placed is selected.
    EXPECT_EQ(model_->selectedArtworkID(), artworkAt(2).id);
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_FALSE(model_->busy());
}

TEST_F(RollImagesTest, RestorationShowsReadingUntilAReadingFailsAndReadsTheSelectedAndTheRollStartFirst)
{
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        SCOPED_TRACE(language.rawValue());
        fs::remove_all(images());
        const fs::path missing = writeJpegFile(images() / "missing.jpg", 60, 40, 2);
        const fs::path near = writeJpegFile(images() / "near.jpg", 60, 40, 2);
        const fs::path selected = writeJpegFile(images() / "selected.jpg", 60, 40, 2);
        std::vector<RollArtwork> artworks{artworkOf(missing, 10), artworkOf(near, 10), artworkOf(selected, 10)};
        // The missing artwork is first in the layout at 40 inches, the near one at 0 and the
        // selected one at 80.
        artworks[0].yInches = 40;
        artworks[2].yInches = 80;
        RollWorkspaceFile record;
        record.layout.items = artworks;
        record.selection = artworks[2].id;
        record.write(autosave());
        start();
        fs::remove(missing);

        model_->restoreRollPreviews(false);
        // All three originals are being read as soon as the restoration starts.
        EXPECT_EQ(model_->rollPreviewsReading(), (std::set<QUuid>{artworks[0].id, artworks[1].id, artworks[2].id}));
        const QString readingMissing = localizedText("正在读取原图：missing.jpg。读取完成后即可导出。",
                                                     "Reading the original: missing.jpg. Export is possible once it has been read.");
        // While the missing artwork is still being read, the export waits with a reading message
        // instead of an error.
        EXPECT_EQ(model_->rollExportIssue(), readingMissing);
        EXPECT_TRUE(model_->rollExportWaitsForReading());
        EXPECT_TRUE(model_->rollLoadWarnings().empty());

        // The selected artwork first, then the one nearest the roll's start.
        for (const std::size_t expected : {2U, 1U}) {
            runner_->runNext();
            runner_->completeNext();
            EXPECT_NE(model_->metadata(artworks[expected]), nullptr) << expected;
            EXPECT_FALSE(model_->readingOriginal(artworks[expected]));
        }
        EXPECT_TRUE(model_->readingOriginal(artworks[0]));
        EXPECT_EQ(model_->rollExportIssue(), readingMissing);

        runner_->runNext();
        runner_->completeNext();
        EXPECT_TRUE(model_->rollPreviewsReading().empty());
        const auto cannotRead = [] {
            return localizedText("无法读取原图：missing.jpg。请重新关联文件。", "Cannot read the original: missing.jpg. Relink the file.");
        };
        // After its reading fails the text becomes the relink message.
        EXPECT_EQ(model_->rollExportIssue(), cannotRead());
        {
            // Asked again in the other language, with nothing changed in between.
            const VaskelLanguage::ScopedOverride other(language == VaskelLanguage::english ? VaskelLanguage::simplifiedChinese
                                                                                         : VaskelLanguage::english);
            // The text is built in the current language each time it is asked for, not kept from
            // the earlier call.
            EXPECT_EQ(model_->rollExportIssue(), cannotRead());
        }
        EXPECT_FALSE(model_->rollExportWaitsForReading());
        EXPECT_TRUE(model_->rollLoadWarnings().contains(artworks[0].id));
        EXPECT_FALSE(model_->busy());
        model_.reset();
    }
}

TEST_F(RollImagesTest, OpeningALayoutAgainNoticesMovedOriginalsAsAFreshStartDoes)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const fs::path folder = images() / "A";
    const fs::path first = writeJpegFile(folder / "first.jpg", 60, 40, 2);
    const fs::path second = writeTiffFile(folder / "second.tif", 40, 40, {2, 1});
    const fs::path saved = qa_ / "saved.json";
    start();
    dialogs_->answers.push_back(chosen({first, second}));
    model_->importRollArtworks();
    runner_->finishAll();
    // The same queued-answer mechanism supplies the save path for the project dialog.
    dialogs_->answers.push_back({QString::fromStdString(saved.native())});
    model_->saveRollProject();
    ASSERT_EQ(model_->rollExportIssue(), std::nullopt);

    const fs::path moved = images() / "B";
    // Moving the folder leaves the saved project pointing at files that are gone.
    fs::rename(folder, moved);
    dialogs_->answers.push_back({QString::fromStdString(saved.native())});
    model_->openRollProject();
    runner_->finishAll();
    const std::map<QUuid, QString> warnings = model_->rollLoadWarnings();
    EXPECT_EQ(warnings.size(), 2U);
    // With both originals gone the export issue names the first of them in layout order.
    EXPECT_EQ(model_->rollExportIssue(), QStringLiteral("Cannot read the original: first.jpg. Relink the file."));
    for (const RollArtwork& artwork : model_->rollLayout().items) {
        EXPECT_EQ(model_->metadata(artwork), nullptr) << artwork.title.toStdString();
    }

    // A fresh start over the same layout finds the same.
    const RollWorkspaceFile opened = workspace();
    model_.reset();
    start();
    model_->restoreRollPreviews(false);
    runner_->finishAll();
    // Opening the project updated the autosave, so a fresh start restores the same layout and
    // warnings.
    EXPECT_EQ(workspace(), opened);
    EXPECT_EQ(model_->rollLoadWarnings(), warnings);

    // Back in place, the next open reads them again.
    fs::rename(moved, folder);
    dialogs_->answers.push_back({QString::fromStdString(saved.native())});
    model_->openRollProject();
    runner_->finishAll();
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
    EXPECT_EQ(model_->rollExportIssue(), std::nullopt);
}

TEST_F(RollImagesTest, ARestorationReadsAgainOnlyTheOriginalsWhoseFilesChanged)
{
    const fs::path same = writeJpegFile(images() / "same.jpg", 60, 40, 2);
    const fs::path edited = writeJpegFile(images() / "edited.jpg", 60, 40, 2);
    const std::vector<RollArtwork> artworks{artworkOf(same, 10), artworkOf(edited, 10)};
    startOn(artworks);
    model_->restoreRollPreviews(false);
    runner_->finishAll();
    // Compares the shared pixel buffers, so the same pointer means the preview was not read again.
    const auto pixels = [this](const RollArtwork& artwork) { return model_->artworkPreviews().at(artwork.id).preview.pixels; };
    const auto sameBefore = pixels(artworks[0]);
    const auto editedBefore = pixels(artworks[1]);
    // Another picture of the same pixel size, put in place as an editor saves it.
    fs::remove(edited);
    writeFile(edited, testing::writeJpeg({.width = 60, .height = 40, .samples = testing::solid({200, 20, 20}),
                                          .jfif = testing::JfifDensity{.unit = 1, .x = 2, .y = 2}}));
    // The file system's clock may not have moved since the first write.
    fs::last_write_time(edited, fs::last_write_time(edited) + std::chrono::seconds(1));

    model_->restoreRollPreviews(true);
    runner_->finishAll();
    // The unchanged file keeps its buffer; the edited one gets a new buffer with different
    // contents.
    EXPECT_EQ(pixels(artworks[0]), sameBefore);
    EXPECT_NE(pixels(artworks[1]), editedBefore);
    EXPECT_NE(*pixels(artworks[1]), *editedBefore);
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
}

TEST_F(RollImagesTest, PreviewsAreReadAQuarterFinerThanTheViewDrawsThemAndAgainWhenTheArtworkOutgrowsThem)
{
    // 600 × 400 pixels at 20 ppi: 30 × 20 inches.
    const fs::path image = writeJpegFile(images() / "image.jpg", 600, 400, 20);
    start();
    dialogs_->answers.push_back(chosen({image}));
    model_->importRollArtworks();
    runner_->finishAll();
    // Without a view, as the file gives it.
    const Raster full = model_->metadata(artworkAt(0))->preview;
    EXPECT_EQ(std::pair(full.width, full.height), std::pair(600U, 400U));
    EXPECT_EQ(full.bitsPerComponent, 8);
    EXPECT_EQ(full.model, RasterColorModel::rgb);
    EXPECT_EQ(full.colorProfile, std::nullopt);
    model_->removeArtwork(artworkAt(0).id);
    runner_->finishAll();

    // At 4 pixels an inch the preview is read at 1.25 × 4 = 5 pixels per inch of width.
    model_->setPreviewView({.pixelsPerInch = 4});
    dialogs_->answers.push_back(chosen({image}));
    model_->importRollArtworks();
    runner_->finishAll();
    const RollArtwork small = artworkAt(0);
    // 1.25 × 4 pixels for each of its 30 inches.
    const Raster kept = model_->metadata(small)->preview;
    EXPECT_EQ(std::pair(kept.width, kept.height), std::pair(150U, 100U));

    // Wider than the headroom covers: read again at its new size, without busy.
    model_->resizeArtworkWidth(small.id, 55);
    ASSERT_EQ(runner_->waitingJobs(), 1U);
    EXPECT_FALSE(model_->busy());
    EXPECT_TRUE(model_->rollPreviewsFitting());
    runner_->finishAll();
    EXPECT_FALSE(model_->rollPreviewsFitting());
    EXPECT_EQ(model_->metadata(artworkAt(0))->preview.width, std::uint32_t(std::ceil(5 * artworkAt(0).widthInches)));
    // A finer screen asks for more, up to what the file gives.
    model_->setPreviewView({.pixelsPerInch = 50});
    runner_->finishAll();
    EXPECT_EQ(model_->metadata(artworkAt(0))->preview.width, 600U);
    model_->setPreviewView({.pixelsPerInch = 60});
    EXPECT_EQ(runner_->waitingJobs(), 0U);
    // A thumbnail larger than the roll's drawing of a tiny artwork.
    model_->setPreviewView({.pixelsPerInch = 0.1, .leastSide = 44});
    runner_->finishAll();
    EXPECT_EQ(model_->metadata(artworkAt(0))->preview.width, 44U);
}

// Three artworks 10 inches wide on the roll at 0, 40 and 80 inches, the first selected; the view
// shows the last.
TEST_F(RollImagesTest, ZoomingInReadsTheShownArtworksFirstAndZoomingOutReducesThePreviewsWithoutReading)
{
    std::vector<RollArtwork> artworks;
    for (const double y : {0.0, 40.0, 80.0}) {
        const std::string name = std::to_string(int(y)) + ".jpg";
        artworks.push_back(artworkOf(writeJpegFile(images() / name, 600, 400, 20), 10));
        artworks.back().yInches = y;
    }
    RollWorkspaceFile record;
    record.layout.items = artworks;
    record.selection = artworks[0].id;
    record.write(autosave());
    start();
    // A view from 75 to 105 inches down the roll, covering only the artwork at 80.
    const Rect showingLast{0, 75, 60, 30};
    const auto side = [this](const RollArtwork& artwork) { return model_->metadata(artwork)->preview.width; };
    // The order in which the waiting readings or reductions change the previews, one at a time.
    const auto order = [&](std::uint32_t changedTo) {
        std::vector<double> changed;
        while (runner_->waitingJobs() > 0) {
            runner_->runNext();
            runner_->completeNext();
            for (const RollArtwork& artwork : artworks) {
                if (model_->metadata(artwork) != nullptr && side(artwork) == changedTo
                    && std::ranges::find(changed, artwork.yInches) == changed.end()) {
                    changed.push_back(artwork.yInches);
                }
            }
        }
        return changed;
    };

    // At 2 pixels an inch a 10-inch artwork needs 10 × 2 × 1.25 = 25 pixels.
    model_->setPreviewView({.pixelsPerInch = 2, .visibleInches = showingLast});
    model_->restoreRollPreviews(false);
    // The inspector's artwork, then the shown one, then the nearest.
    EXPECT_EQ(order(25), (std::vector<double>{0, 80, 40}));
    EXPECT_FALSE(model_->busy());

    // One zoom step in: the headroom covers it.
    model_->setPreviewView({.pixelsPerInch = 2.5, .visibleInches = showingLast});
    EXPECT_EQ(runner_->waitingJobs(), 0U);
    // At 8 pixels an inch the wanted width is 100; the shown artwork comes first, then the nearer
    // one.
    model_->setPreviewView({.pixelsPerInch = 8, .visibleInches = showingLast});
    EXPECT_TRUE(model_->rollPreviewsFitting());
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(order(100), (std::vector<double>{80, 40, 0}));
    EXPECT_FALSE(model_->rollPreviewsFitting());

    // Back out: the finer previews are reduced from their own pixels, so a missing original is
    // no matter until the next restoration.
    for (const RollArtwork& artwork : artworks) {
        // With the originals gone, any reading would fail and leave warnings.
        fs::remove(artwork.sourceURL.path());
    }
    model_->setPreviewView({.pixelsPerInch = 6.4, .visibleInches = showingLast});
    EXPECT_EQ(runner_->waitingJobs(), 0U) << "within a step of what the view reads";
    model_->setPreviewView({.pixelsPerInch = 2, .visibleInches = showingLast});
    EXPECT_EQ(order(25), (std::vector<double>{80, 40, 0}));
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
    EXPECT_FALSE(model_->rollPreviewsFitting());
    for (const RollArtwork& artwork : artworks) {
        // Reduced to 25 pixels wide, a 600 × 400 image keeps its aspect: 25 × 400 / 600 ≈ 16.7,
        // which rounds up to 17.
        EXPECT_EQ(model_->metadata(artwork)->preview.height, 17U);
    }
}

// Eight artworks 10 inches wide (trim frames 15 × 11.67 inches) down a 60-inch roll, one every
// 30 inches; the roll is drawn with 2 pixels an inch (previews read 25 pixels wide), the part the
// canvas shows, 20 inches of the roll's whole width, with 8 (100 pixels wide). The part shown from
// y on reaches from y − 20 to y + 40.
class PreviewsNearTheCanvasTest : public RollImagesTest {
protected:
    void SetUp() override
    {
        for (int index = 0; index < 8; ++index) {
            artworks_.push_back(artworkOf(writeJpegFile(images() / (std::to_string(index) + ".jpg"), 600, 400, 20), 10));
            // The artworks lie at 0, 30, 60 … 210 inches down the roll.
            artworks_.back().yInches = 30.0 * index;
        }
        RollWorkspaceFile record;
        record.layout.items = artworks_;
        record.selection = artworks_[0].id;
        record.write(autosave());
        start();
    }

    static VaskelModel::PreviewView shownFrom(double y, double canvasPixelsPerInch = 8)
    {
        // The roll is always drawn at 2 pixels an inch; only the canvas density and the shown part
        // change.
        return {.pixelsPerInch = 2, .visibleInches = Rect{0, y, 60, 20}, .visiblePixelsPerInch = canvasPixelsPerInch};
    }

    // The artworks whose previews are read for the canvas's density.
    std::vector<int> fine() const
    {
        std::vector<int> indices;
        for (std::size_t index = 0; index < artworks_.size(); ++index) {
            const std::uint32_t width = model_->metadata(artworks_[index])->preview.width;
            // Fails on any other width, so a reading at an unexpected density is reported.
            EXPECT_TRUE(width == 25 || width == 100) << index << ": " << width;
            if (width == 100) {
                indices.push_back(int(index));
            }
        }
        return indices;
    }

    std::vector<RollArtwork> artworks_;
};

TEST_F(PreviewsNearTheCanvasTest, ZoomedInOnlyTheArtworksWithinReachOfThePartShownAreReadFinely)
{
    // Shown from 0, the reach is −20 to 40 inches, which holds the artworks at 0 and 30.
    model_->setPreviewView(shownFrom(0));
    model_->restoreRollPreviews(false);
    EXPECT_EQ(readAll(), 8) << "each original once";
    EXPECT_EQ(fine(), (std::vector<int>{0, 1}));

    // The zoom moves on in place: only what comes within reach is read again.
    model_->setPreviewView(shownFrom(20, 10));
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(readAll(), 0) << "a zoom step within the headroom";
    // At 16 pixels an inch the two within reach need 10 × 16 × 1.25 = 200 pixels and are read
    // again; the third stays at 25.
    model_->setPreviewView(shownFrom(0, 16));
    EXPECT_EQ(readAll(), 2);
    for (const int index : {0, 1}) {
        EXPECT_EQ(model_->metadata(artworks_[std::size_t(index)])->preview.width, 200U);
    }
    EXPECT_EQ(model_->metadata(artworks_[2])->preview.width, 25U);
}

TEST_F(PreviewsNearTheCanvasTest, ScrollingReadsWhatComesWithinReachAndGivesBackTheLeastRecentlyShownBeyondTheBound)
{
    // Room for two finer previews beyond reach (100 × 67 RGB pixels, 20,100 bytes each).
    VaskelModelTestAccess::setKeptPreviewBytes(*model_, 50'000);
    model_->setPreviewView(shownFrom(0));
    model_->restoreRollPreviews(false);
    readAll();
    struct Step {
        double shownFrom;
        std::vector<int> fine;
    };
    for (const auto& [from, expected] : {
             // Within reach 1 to 3; 0 kept.
             Step{60, {0, 1, 2, 3}},
             // Within reach 3 to 5; 1 and 2 kept, 0 the least recently shown given back.
             Step{120, {1, 2, 3, 4, 5}},
             // Within reach 5 to 7; 3 and 4 kept, 1 and 2 given back.
             Step{180, {3, 4, 5, 6, 7}},
             // Back up: 1 and 2 read again, 3 no longer kept but within reach; of those that left
             // at once, the farthest counts as shown least recently: 4, then 7 given back.
             Step{60, {1, 2, 3, 5, 6}},
         }) {
        model_->setPreviewView(shownFrom(from));
        // Fitting is flagged at once on each scroll, without making the model busy.
        EXPECT_TRUE(model_->rollPreviewsFitting());
        EXPECT_FALSE(model_->busy());
        readAll();
        EXPECT_EQ(fine(), expected) << from;
    }

    // At the roll's width again, every finer preview is reduced from its own pixels.
    for (const RollArtwork& artwork : artworks_) {
        // Removing the originals shows that the reduction below reads no file and leaves no
        // warning.
        fs::remove(artwork.sourceURL.path());
    }
    // With the canvas density equal to the roll's, no finer preview is needed, so all go back to
    // 25 pixels.
    model_->setPreviewView(shownFrom(60, 2));
    readAll();
    EXPECT_EQ(fine(), std::vector<int>{});
    EXPECT_TRUE(model_->rollLoadWarnings().empty());
    EXPECT_FALSE(model_->rollPreviewsFitting());
}

} // namespace
} // namespace vaskel
