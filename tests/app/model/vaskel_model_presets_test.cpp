// Loading, saving and deleting presets through the model, and the refresh cycle's bound preset,
// over a real preset store in the QA folder.
#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/layout/print_units.h"
#include "localization/vaskel_language.h"
#include "error_dismissal.h"
#include "preset_fixture.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::appendedLayout;
using testing::importProfile;
using testing::idText;
using testing::makePreset;

// The queue the binding file names; refresh tests return it from the fake printing system, and
// only this queue gets the bound preset.
const QString boundQueue = QStringLiteral("Canon_iPF9400");

// The bordered page an artwork `widthInches` wide of a 3 : 2 image prints on.
double borderedHeightMM(double widthInches)
{
    // A 3 : 2 image w inches wide is w × 2 / 3 high, plus 5 inches for the two 2.5-inch borders;
    // for 30.75 that is 20.5 + 5 = 25.5 inches.
    return PrintUnits::millimetresFromInches(widthInches * 2 / 3 + 5);
}

PrinterSnapshot printerWithResolutions(const QString& name, const QStringList& choices)
{
    PrinterSnapshot printer;
    printer.name = name;
    // An empty list leaves the printer without a Resolution option at all, which the quality test
    // treats differently from having no printer.
    if (!choices.isEmpty()) {
        printer.options.push_back({.keyword = QStringLiteral("Resolution"), .label = QStringLiteral("Resolution"),
                                   .choices = choices, .defaultChoice = choices.front()});
    }
    return printer;
}

// The output values a preset sets, to see what an operation left alone.
struct OutputValues {
    DocumentSettings settings;
    QString mediaName;
    QString qualityChoice;
    ColorWorkflow colorWorkflow;
    std::optional<ManagedICCAsset> iccAsset;
    // Only whether a parsed profile is loaded, not its contents.
    bool icc;
    QString presetName;

    // Defaulted comparison, so a test can assert that an operation left every output value alone
    // in one check.
    friend bool operator==(const OutputValues&, const OutputValues&) = default;
};

class VaskelModelPresetsTest : public testing::RollModelTest {
protected:
    // Each store() call builds a new PresetStore, so reads always reflect the disk.
    fs::path presetFolder() const { return qa_ / "presets"; }
    PresetStore store() const { return PresetStore(presetFolder()); }
    // Stores `preset` as the data folder holds it before the model starts.
    PrintPreset stored(const PrintPreset& preset) const { return store().save(preset); }
    // Tests call this before start(), so the model finds the binding when it starts.
    void bind(const PrintPreset& preset, const QString& queue = boundQueue) const
    {
        CanvasPreference{.printerName = queue, .presetID = preset.id}.write(qa_ / CanvasPreference::fileName);
    }
    OutputValues output() const
    {
        return {model_->settings(),      model_->mediaName(),          model_->qualityChoice(), model_->colorWorkflow(),
                model_->iccAsset(),      model_->icc().has_value(),    model_->presetName()};
    }
    // The app-managed 36-inch "Proof" preset with a 600 dpi record and a managed sRGB copy.
    PrintPreset storedProof() const
    {
        PrintPreset proof = makePreset(QStringLiteral("Proof"), 36);
        proof.driverQuality = DriverOptionSelection{QStringLiteral("Resolution"), QStringLiteral("600dpi")};
        proof.colorWorkflow = {.mode = ColorManagementMode::appManaged, .intent = ColorRenderingIntent::perceptual};
        // Copies the profile into the store's managed profiles folder; some tests later alter that
        // copy.
        proof.iccAsset = importProfile(store(), QStringLiteral("Proof.icc"));
        // Returns what the store saved rather than the local value, so tests compare against what
        // was written.
        return stored(proof);
    }
    void cycle()
    {
        // refresh() only queues work on the runner; finishAll() runs it so the cycle's results are
        // visible before the checks.
        model_->refresh();
        runner_->finishAll();
    }

    // Every test is English unless it sets a nested override.
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
};

TEST_F(VaskelModelPresetsTest, ChoosingAPresetAppliesItsValuesAndSizesTheSelectedArtwork)
{
    const PrintPreset proof = storedProof();
    startWithThreeArtworks();
    // A preset held while confirmed still arrives unconfirmed.
    std::vector<PrintPreset> presets = model_->presets();
    // The copy the model holds is marked confirmed, yet the applied workflow below has the
    // confirmation cleared.
    presets.front().colorWorkflow.driverColorCorrectionDisabledConfirmed = true;
    VaskelModelTestAccess::setPresets(*model_, presets);
    const QUuid selected = artworkAt(0).id;

    model_->choosePreset(idText(proof));

    EXPECT_EQ(model_->selectedPresetID(), idText(proof));
    ASSERT_NE(model_->selectedPreset(), nullptr);
    EXPECT_EQ(model_->selectedPreset()->id, proof.id);
    EXPECT_EQ(model_->presetName(), "Proof");
    EXPECT_EQ(model_->mediaName(), "Matte roll media");
    EXPECT_EQ(model_->qualityChoice(), "600dpi");
    EXPECT_EQ(model_->colorWorkflow(),
              (ColorWorkflow{.mode = ColorManagementMode::appManaged, .intent = ColorRenderingIntent::perceptual}));
    EXPECT_EQ(model_->iccAsset(), proof.iccAsset);
    ASSERT_TRUE(model_->icc());
    EXPECT_EQ(model_->icc()->sha256, proof.iccAsset->sha256);
    EXPECT_EQ(model_->icc()->componentCount, 3);

    // The 36-inch page less its borders, 31 inches, on the quarter-inch grid in both directions
    // of a 3 : 2 image (30.75 × 20.5), as one undo step; the page follows the artwork while paper
    // source and media note come from the preset.
    EXPECT_EQ(model_->selectedArtwork()->id, selected);
    // The artwork is resized, not replaced: it keeps its id and only its width changes.
    EXPECT_EQ(model_->selectedArtwork()->widthInches, 30.75);
    EXPECT_EQ(model_->rollUndo().size(), 1u);
    EXPECT_EQ(takeWrites(), 1);
    const DocumentSettings& page = model_->settings();
    // 30.75 + 5 = 35.75 inches, so the page narrows from the preset's 36 to fit the resized
    // artwork.
    EXPECT_DOUBLE_EQ(page.widthMM, PrintUnits::millimetresFromInches(35.75));
    EXPECT_DOUBLE_EQ(page.heightMM, borderedHeightMM(30.75));
    EXPECT_EQ(page.marginMM, PrintUnits::whiteBorderMM);
    EXPECT_EQ(page.paperSource, "Roll B");
    EXPECT_EQ(page.mediaNote, "Lot 7");
    EXPECT_TRUE(page.driverPageSize.isEmpty());
    EXPECT_EQ(model_->message(), "Loaded local preset Proof. No parameters were written to the driver or device.");
    EXPECT_EQ(model_->errorMessage(), std::nullopt);

    // Choosing it again applies it again.
    model_->setMediaName(QStringLiteral("edited"));
    model_->choosePreset(idText(proof));
    EXPECT_EQ(model_->mediaName(), "Matte roll media");
}

TEST_F(VaskelModelPresetsTest, TheSelectedArtworkIsResizedToThePageLessItsBordersByTheResizeCommand)
{
    const QString tooWide = QStringLiteral("The requested image width exceeds the usable roll width or the dimensions "
                                           "are invalid. Enter a smaller size. Each 2.5-inch border is retained.");
    struct Case {
        const char* name;
        double pageWidth;
        double rollWidth;
        double expected;
        std::optional<QString> error;
    };
    for (const auto& [name, pageWidth, rollWidth, expected, error] : {
             // Usable page is width − 5: 36 gives 31 and 60 gives 55; 26.3 gives 21.3, rounded
             // down to 21.25. On a 30-inch roll, 31 is too wide, so the artwork keeps 20 and the
             // page becomes 25.
             Case{"36-inch page on a 60-inch roll", 36, 60, 31, std::nullopt},
             Case{"60-inch page on a 60-inch roll", 60, 60, 55, std::nullopt},
             Case{"page of 26.3 inches, to the quarter inch", 26.3, 60, 21.25, std::nullopt},
             Case{"36-inch page on a 30-inch roll, refused by the command", 36, 30, 20, tooWide},
         }) {
        SCOPED_TRACE(name);
        // The model is dropped before saving, so the next start() loads this case's preset from
        // disk.
        model_.reset();
        const PrintPreset preset = stored(makePreset(QString::fromUtf8(name), pageWidth));
        start();
        // A square image, so that every quarter inch of width is one of height too.
        RollLayout layout;
        layout.widthInches = rollWidth;
        layout.append(testing::makeArtwork("A", 20, 0, 0, 3000, 3000), 0);
        // The artwork is placed and selected, so choosing a preset resizes it.
        place(layout, layout.items[0].id);

        model_->choosePreset(idText(preset));

        EXPECT_EQ(model_->errorMessage(), error);
        // Even the refused case leaves the preset selected.
        EXPECT_EQ(model_->selectedPresetID(), idText(preset));
        EXPECT_EQ(model_->selectedArtwork()->widthInches, expected);
        EXPECT_DOUBLE_EQ(model_->settings().widthMM, PrintUnits::millimetresFromInches(expected + 5));
        EXPECT_DOUBLE_EQ(model_->settings().heightMM, PrintUnits::millimetresFromInches(expected + 5));
        // Deleted so the next case's model starts with only its own preset.
        store().deletePreset(preset.id);
    }
}

TEST_F(VaskelModelPresetsTest, WithoutASelectedArtworkThePageFollowsTheDefaultImage)
{
    const PrintPreset preset = stored(makePreset(QStringLiteral("Wide"), 36));
    start();
    // The layout is placed without a selected artwork, so there is nothing to resize.
    place(appendedLayout({20}));

    model_->choosePreset(idText(preset));

    // (36 − 5) × 12000 ÷ 18000 + 5 inches high; nothing resized, nothing recorded.
    EXPECT_DOUBLE_EQ(model_->settings().widthMM, PrintUnits::millimetresFromInches(36));
    EXPECT_DOUBLE_EQ(model_->settings().heightMM, borderedHeightMM(31));
    EXPECT_EQ(model_->settings().paperSource, "Roll B");
    EXPECT_EQ(artworkAt(0).widthInches, 20);
    // No undo step and no layout write, since no artwork changed.
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_EQ(takeWrites(), 0);
}

TEST_F(VaskelModelPresetsTest, CustomOrUnknownIdentifiersOnlyClearTheSelection)
{
    const PrintPreset proof = storedProof();
    startWithThreeArtworks();
    model_->choosePreset(idText(proof));
    const OutputValues loaded = output();
    const RollLayout layout = model_->rollLayout();
    const QString message = model_->message();

    // Three ids: empty (custom), the stored id in lower case (identifiers match as exact text) and
    // a random unknown id.
    for (const QString& id : {QString(), idText(proof).toLower(), QString::fromStdString(uuidText(QUuid::createUuid()))}) {
        // Reselected each round, so every clear starts from a loaded preset.
        model_->choosePreset(idText(proof));
        model_->choosePreset(id);
        EXPECT_EQ(model_->selectedPresetID(), "") << id.toStdString();
        EXPECT_EQ(model_->selectedPreset(), nullptr);
        // Clearing the selection keeps the applied output values, the layout and the message.
        EXPECT_EQ(output(), loaded);
        EXPECT_EQ(model_->rollLayout(), layout);
        EXPECT_EQ(model_->message(), message);
    }
}

TEST_F(VaskelModelPresetsTest, APresetWhoseICCCopyWasTamperedWithIsNotApplied)
{
    const PrintPreset proof = storedProof();
    startWithThreeArtworks();
    const fs::path copy = store().profilesDirectory() / proof.iccAsset->filename.toStdString();
    // Appending bytes changes the copy's digest, so it no longer matches the one the preset
    // recorded.
    std::ofstream(copy, std::ios::binary | std::ios::app) << "tampered";
    const OutputValues before = output();
    const RollLayout layout = model_->rollLayout();

    model_->choosePreset(idText(proof));

    EXPECT_EQ(model_->errorMessage(), "ICC profile verification failed; the file may have been replaced: Proof.icc.");
    // Nothing is applied and the layout is untouched; the selection is cleared.
    EXPECT_EQ(output(), before);
    EXPECT_EQ(model_->selectedPresetID(), "");
    EXPECT_EQ(model_->rollLayout(), layout);
}

TEST_F(VaskelModelPresetsTest, WithoutAPresetStoreALoadSkipsTheICCAndSaveAndDeleteDoNothing)
{
    const PrintPreset proof = storedProof();
    // An unreadable preset file in the folder leaves the model without a preset store at start.
    std::ofstream(presetFolder() / "broken.json") << "{}";
    start();
    ASSERT_FALSE(model_->presetsAvailable());
    testing::dismissAllErrors(*model_);
    // Injected directly, since the store could not be loaded.
    VaskelModelTestAccess::setPresets(*model_, {proof});

    model_->choosePreset(idText(proof));
    EXPECT_EQ(model_->iccAsset(), proof.iccAsset);
    // The asset reference is applied, but no profile is loaded without a store to read it from.
    EXPECT_EQ(model_->icc(), std::nullopt);
    EXPECT_EQ(model_->selectedPresetID(), idText(proof));

    const QString message = model_->message();
    model_->savePreset(true);
    model_->savePreset(false);
    model_->deletePreset();
    // Save and delete are silent no-ops here: no message, no error, and the preset file stays on
    // disk.
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(model_->presets().size(), 1u);
    EXPECT_EQ(model_->selectedPresetID(), idText(proof));
    EXPECT_TRUE(fs::exists(store().presetFilePath(proof.id)));
}

TEST_F(VaskelModelPresetsTest, SavingAcceptsOnlyAQualityChoiceTheDriverOffersExactly)
{
    const QString refused = QStringLiteral("The current driver does not offer this quality choice. Select another or use "
                                           "the current settings.");
    struct Case {
        const char* name;
        std::optional<QStringList> driverChoices; // none: no printer selected
        const char* quality;
        bool saved;
    };
    const Case cases[] = {
        {"empty choice without a printer", std::nullopt, "", true},
        {"a choice without a printer", std::nullopt, "600dpi", false},
        {"an offered choice", QStringList{"300dpi", "600dpi"}, "600dpi", true},
        {"another case of an offered choice", QStringList{"300dpi", "600dpi"}, "600DPI", false},
        {"a choice the driver does not offer", QStringList{"300dpi"}, "600dpi", false},
        {"a choice of a printer without the option", QStringList{}, "600dpi", false},
        {"empty choice of a printer without the option", QStringList{}, "", true},
    };
    start();
    for (const auto& [name, driverChoices, quality, saved] : cases) {
        SCOPED_TRACE(name);
        // No printer list and an empty selection when the case has no driver choices.
        VaskelModelTestAccess::setPrinters(*model_, driverChoices ? std::vector{printerWithResolutions(boundQueue, *driverChoices)}
                                                                  : std::vector<PrinterSnapshot>{});
        VaskelModelTestAccess::setSelectedPrinterName(*model_, driverChoices ? boundQueue : QString());
        model_->setQualityChoice(QString::fromUtf8(quality));
        // Errors from the previous case are cleared, so the check below sees only this save.
        testing::dismissAllErrors(*model_);
        const std::size_t before = store().load().size();

        model_->savePreset(true);

        EXPECT_EQ(store().load().size(), before + (saved ? 1 : 0));
        EXPECT_EQ(model_->presets().size(), before + (saved ? 1 : 0));
        EXPECT_EQ(model_->errorMessage(), saved ? std::nullopt : std::optional(refused));
        if (saved) {
            const std::optional<DriverOptionSelection> recorded = model_->selectedPreset()->driverQuality;
            // An empty choice is saved as no driver quality; any other as the Resolution keyword
            // with that exact choice.
            EXPECT_EQ(recorded, *quality ? std::optional(DriverOptionSelection{"Resolution", quality}) : std::nullopt);
        }
    }
}

TEST_F(VaskelModelPresetsTest, SavingStoresTheOutputValuesAndSelectsTheStoredPreset)
{
    start();
    const ManagedICCAsset asset = importProfile(*model_->presetStore(), QStringLiteral("Canvas.icc"));
    DocumentSettings page = model_->settings();
    page.mediaNote = QStringLiteral("Lot 9");
    model_->setSettings(page);
    model_->setMediaName(QStringLiteral("Canvas 44"));
    model_->setColorWorkflow({.mode = ColorManagementMode::appManaged, .intent = ColorRenderingIntent::saturation,
                              .driverColorCorrectionDisabledConfirmed = true});
    VaskelModelTestAccess::setIccAsset(*model_, asset);
    // The stored name is trimmed, while the model's own field keeps the spaces and newline.
    model_->setPresetName(QStringLiteral("  Matte roll \n"));

    model_->savePreset(true);

    ASSERT_EQ(model_->presets().size(), 1u);
    const PrintPreset first = model_->presets().front();
    EXPECT_EQ(first, store().load().front());
    EXPECT_EQ(first.name, "Matte roll");
    EXPECT_EQ(first.settings, page);
    EXPECT_EQ(first.mediaName, "Canvas 44");
    EXPECT_EQ(first.driverQuality, std::nullopt);
    // The confirmation flag is dropped when the preset is saved.
    EXPECT_EQ(first.colorWorkflow, (ColorWorkflow{.mode = ColorManagementMode::appManaged,
                                                  .intent = ColorRenderingIntent::saturation}));
    EXPECT_EQ(first.iccAsset, asset);
    EXPECT_EQ(model_->selectedPresetID(), idText(first));
    EXPECT_EQ(model_->presetName(), "  Matte roll \n");
    EXPECT_EQ(model_->message(), "Paper, size, ICC and quality choices were saved. Presets do not contain cutting settings.");

    // Update rewrites the selected preset, keeping its identity and creation time.
    model_->setMediaName(QStringLiteral("Canvas 60"));
    model_->savePreset(false);
    ASSERT_EQ(model_->presets().size(), 1u);
    EXPECT_EQ(model_->presets().front().id, first.id);
    EXPECT_EQ(model_->presets().front().createdAt, first.createdAt);
    EXPECT_EQ(model_->presets().front().mediaName, "Canvas 60");

    // Save as new beside it, and an update with nothing selected, each add one.
    model_->savePreset(true);
    ASSERT_EQ(model_->presets().size(), 2u);
    EXPECT_NE(model_->selectedPreset()->id, first.id);
    // With the selection cleared, an update adds a new preset, which becomes selected and comes
    // first in the list.
    model_->choosePreset(QString());
    model_->savePreset(false);
    EXPECT_EQ(model_->presets().size(), 3u);
    EXPECT_EQ(model_->selectedPreset()->id, model_->presets().front().id);

    // What the store refuses changes nothing in the model.
    const std::vector<PrintPreset> presets = model_->presets();
    const QString selection = model_->selectedPresetID();
    const QString message = model_->message();
    // A name of only whitespace trims to nothing and is refused; the model's list, selection and
    // message stay as they were.
    model_->setPresetName(QStringLiteral(" \n "));
    model_->savePreset(false);
    EXPECT_EQ(model_->errorMessage(), "Preset names must contain 1–200 characters.");
    EXPECT_EQ(model_->presets(), presets);
    EXPECT_EQ(model_->selectedPresetID(), selection);
    EXPECT_EQ(model_->message(), message);
}

TEST_F(VaskelModelPresetsTest, UpdatingTheBoundPresetRenamesTheBinding)
{
    const PrintPreset matte = stored(makePreset(QStringLiteral("Matte roll"), 60));
    bind(matte);
    start();
    // Reports the name of the preset bound at start-up.
    ASSERT_EQ(model_->canvasDefaultName(), "Matte roll");
    model_->choosePreset(idText(matte));

    model_->setPresetName(QStringLiteral("Matte copy"));
    // Saving as new leaves the binding on the original preset and its name.
    model_->savePreset(true);
    EXPECT_EQ(model_->canvasDefaultName(), "Matte roll");

    model_->choosePreset(idText(matte));
    model_->setPresetName(QStringLiteral("  Matte roll 2 "));
    model_->savePreset(false);
    // Updating the bound preset renames the binding, with the name trimmed.
    EXPECT_EQ(model_->canvasDefaultName(), "Matte roll 2");
}

TEST_F(VaskelModelPresetsTest, DeletingTheBoundPresetRemovesTheBindingFirstAndKeepsTheICCCopy)
{
    const PrintPreset proof = storedProof();
    const PrintPreset other = stored(makePreset(QStringLiteral("Other"), 44));
    bind(proof);
    startWithThreeArtworks();
    model_->choosePreset(idText(other));
    // Deleting a preset the binding does not name leaves the binding file in place.
    model_->deletePreset();
    // An unbound preset goes alone.
    EXPECT_TRUE(fs::exists(qa_ / CanvasPreference::fileName));
    EXPECT_EQ(model_->canvasDefaultName(), "Proof");

    model_->choosePreset(idText(proof));
    const OutputValues loaded = output();
    // Deleting the bound preset removes the binding and preset files, keeps the ICC copy and
    // leaves the applied values as they were.
    model_->deletePreset();

    EXPECT_FALSE(fs::exists(qa_ / CanvasPreference::fileName));
    EXPECT_EQ(model_->canvasPreference(), std::nullopt);
    EXPECT_EQ(model_->canvasDefaultName(), std::nullopt);
    EXPECT_FALSE(fs::exists(store().presetFilePath(proof.id)));
    EXPECT_TRUE(model_->presets().empty());
    EXPECT_TRUE(fs::exists(store().profilesDirectory() / proof.iccAsset->filename.toStdString()));
    EXPECT_EQ(model_->selectedPresetID(), "");
    EXPECT_EQ(output(), loaded);
    EXPECT_EQ(model_->message(), "The local preset was deleted.");

    // Nothing selected: nothing to delete.
    VaskelModelTestAccess::setMessage(*model_, QString());
    model_->deletePreset();
    EXPECT_EQ(model_->message(), "");
}

TEST_F(VaskelModelPresetsTest, ABindingFileThatCannotBeDeletedKeepsThePreset)
{
    const PrintPreset matte = stored(makePreset(QStringLiteral("Matte roll"), 60));
    bind(matte);
    start();
    const fs::path binding = qa_ / CanvasPreference::fileName;
    fs::remove(binding);
    // A non-empty directory in the binding file's place, so removing it throws.
    fs::create_directories(binding / "kept");
    model_->choosePreset(idText(matte));

    model_->deletePreset();

    // The expected text is produced by running the same removal and describing the exception it
    // throws.
    EXPECT_EQ(model_->errorMessage(), ErrorText::describe(thrownBy([&] { fs::remove(binding); })));
    // The binding is removed first, so its failure stops the delete before the preset is touched.
    EXPECT_TRUE(fs::exists(store().presetFilePath(matte.id)));
    EXPECT_EQ(model_->presets().size(), 1u);
    EXPECT_EQ(model_->selectedPresetID(), idText(matte));
    EXPECT_TRUE(model_->canvasPreference());
    EXPECT_EQ(model_->canvasDefaultName(), "Matte roll");
}

TEST_F(VaskelModelPresetsTest, PresetsOfTheSameNameAreChosenByIdentity)
{
    const PrintPreset first = stored(makePreset(QStringLiteral("Matte roll"), 44));
    const PrintPreset second = stored(makePreset(QStringLiteral("Matte roll"), 24));
    start();

    model_->choosePreset(idText(first));
    EXPECT_EQ(model_->selectedPreset()->id, first.id);
    model_->choosePreset(idText(second));
    EXPECT_EQ(model_->selectedPreset()->id, second.id);
    // A width of 24 inches shows that the second preset's values were applied, not the first's.
    EXPECT_DOUBLE_EQ(model_->settings().widthMM, PrintUnits::millimetresFromInches(24));

    // The lower-case text of the same id no longer resolves to a preset.
    VaskelModelTestAccess::setSelectedPresetID(*model_, idText(second).toLower());
    EXPECT_EQ(model_->selectedPreset(), nullptr);
}

TEST_F(VaskelModelPresetsTest, TheRefreshCycleAppliesTheBoundPresetOncePerSelectionWithoutResizing)
{
    const PrintPreset proof = storedProof();
    bind(proof);
    startWithThreeArtworks();
    // The bound queue offers 600dpi; Office has no Resolution option.
    printingSystem_->queues = [] {
        return std::vector{printerWithResolutions(boundQueue, {"600dpi"}), printerWithResolutions("Office", {})};
    };
    const QString loaded = QStringLiteral("The local canvas preset was loaded automatically. Printer panel and Canon "
                                          "settings are unchanged.");

    cycle();
    EXPECT_EQ(model_->selectedPrinterName(), boundQueue);
    EXPECT_TRUE(model_->canvasApplied());
    EXPECT_EQ(model_->message(), loaded);
    EXPECT_EQ(model_->selectedPresetID(), idText(proof));
    EXPECT_EQ(model_->qualityChoice(), "600dpi");
    // The cycle does not resize: the artwork stays at 20 inches and the page is 20 + 5 = 25
    // inches.
    EXPECT_EQ(artworkAt(0).widthInches, 20);
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_DOUBLE_EQ(model_->settings().widthMM, PrintUnits::millimetresFromInches(25));
    EXPECT_EQ(model_->settings().paperSource, "Roll B");

    // A second cycle with the same selection does not apply the preset again, so the edit survives
    // and no message is set.
    model_->setMediaName(QStringLiteral("edited"));
    VaskelModelTestAccess::setMessage(*model_, QString());
    cycle();
    EXPECT_EQ(model_->mediaName(), "edited");
    EXPECT_EQ(model_->message(), "");

    // Another queue never gets it; the bound queue gets it again once selected again.
    model_->selectPrinter(QStringLiteral("Office"));
    runner_->finishAll();
    cycle();
    EXPECT_EQ(model_->mediaName(), "edited");
    EXPECT_FALSE(model_->canvasApplied());
    // Reselecting the bound queue applies the preset again; the printer selection's own work does
    // this, with no refresh.
    model_->selectPrinter(boundQueue);
    runner_->finishAll();
    EXPECT_EQ(model_->mediaName(), "Matte roll media");
    EXPECT_EQ(model_->message(), loaded);
}

TEST_F(VaskelModelPresetsTest, ABoundPresetThatCannotBeAppliedIsTriedAgainEveryCycle)
{
    const PrintPreset proof = storedProof();
    bind(proof);
    start();
    printingSystem_->queues = [] { return std::vector{printerWithResolutions(boundQueue, {})}; };
    const fs::path copy = store().profilesDirectory() / proof.iccAsset->filename.toStdString();
    const QByteArray original = fileBytes(copy);
    // Altering the ICC copy makes each apply fail verification.
    std::ofstream(copy, std::ios::binary | std::ios::app) << "tampered";

    // A failed apply is not marked as applied, so every cycle tries again and reports the error
    // again.
    for (int round = 0; round < 2; ++round) {
        testing::dismissAllErrors(*model_);
        cycle();
        EXPECT_EQ(model_->errorMessage(), "ICC profile verification failed; the file may have been replaced: Proof.icc.");
        EXPECT_FALSE(model_->canvasApplied());
        EXPECT_EQ(model_->selectedPresetID(), "");
    }

    // Writing the original bytes back makes the next cycle succeed.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << original.toStdString();
    testing::dismissAllErrors(*model_);
    cycle();
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_TRUE(model_->canvasApplied());
    EXPECT_EQ(model_->selectedPresetID(), idText(proof));
}

TEST_F(VaskelModelPresetsTest, ABindingWhosePresetIsGoneDoesNothing)
{
    // The preset is bound but never stored.
    bind(makePreset(QStringLiteral("Gone"), 60));
    start();
    printingSystem_->queues = [] { return std::vector{printerWithResolutions(boundQueue, {})}; };
    const OutputValues before = output();
    const QString message = model_->message();

    cycle();

    // A binding to a missing preset changes nothing and raises no error.
    EXPECT_FALSE(model_->canvasApplied());
    EXPECT_EQ(output(), before);
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
}

TEST_F(VaskelModelPresetsTest, MessagesAreInTheCurrentLanguage)
{
    // Overrides the fixture's English for this test.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const PrintPreset matte = stored(makePreset(QStringLiteral("Matte roll"), 60));
    start();
    model_->choosePreset(idText(matte));
    EXPECT_EQ(model_->message(), "已载入本地预设 Matte roll，没有向驱动或设备写入参数。");
    // With Matte roll selected, this updates it in place.
    model_->savePreset(false);
    EXPECT_EQ(model_->message(), "已保存纸张、尺寸、ICC 与质量记录。裁切设置不在预设中。");
    model_->deletePreset();
    EXPECT_EQ(model_->message(), "已删除本地预设。");
    // With no printer selected, a non-empty quality choice is refused, here in Chinese.
    model_->setQualityChoice(QStringLiteral("600dpi"));
    model_->savePreset(true);
    EXPECT_EQ(model_->errorMessage(), "当前驱动未提供这项质量选择，请重新选择或沿用当前设置。");
}

} // namespace
} // namespace vaskel
