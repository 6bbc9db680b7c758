// The canvas-default binding and the one-time move of the bound preset to the bordered inch
// layout at start-up, over real stores in a QA folder.
#include "app/model/vaskel_model.h"

#include "app/screenshot/screenshot_fixture.h"
#include "base/file_bytes.h"
#include "base/json_decoding.h"
#include "base/uuid_text.h"
#include "kit/layout/art_print_layout.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "kit/layout/print_units.h"
#include "localization/vaskel_language.h"
#include "error_dismissal.h"
#include "full_file_system.h"
#include "model_fakes.h"
#include "preset_fixture.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "test_runners.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::idText;
using testing::makePreset;

// Exact name the migration is expected to replace with inchName; the table further down shows that
// a name differing only in spacing or case keeps its name while its size still moves to inches.
const QString legacyName = QStringLiteral("HP J3E87B · VELKO 60 × 40");
const QString inchName = QStringLiteral("HP J3E87B · 60 英寸 · 白边 2.5 英寸");
// English refusal expected from bindCanvasDefault whenever the chosen preset, the printer or the
// place of the binding file is missing; the fixture's language override is what makes it English.
const QString needsPresetAndPrinter = QStringLiteral("Save a local preset and select a printer first.");

// Gives each test an empty "qa" data folder inside a temporary folder, with English text for the
// test's lifetime. qa_ is built from folder_, so folder_ must stay declared above it.
class CanvasDefaultTest : public ::testing::Test {
protected:
    CanvasDefaultTest() { fs::create_directory(qa_); }

    // Builds a fresh model over qa_, so each call reruns the start-up work, the inch migration
    // included. The fake printing system offers one queue, "Office", which is why a refresh
    // selects it.
    std::unique_ptr<VaskelModel> start() const
    {
        testing::TestServices services(qa_, std::make_unique<testing::InlineRunner>());
        services.printingSystem->queues = [] {
            PrinterSnapshot office;
            office.name = QStringLiteral("Office");
            return std::vector{office};
        };
        return std::make_unique<VaskelModel>(std::move(services.bundle));
    }
    PresetStore store() const { return PresetStore(qa_ / "presets"); }
    // Returns what the store saved, so tests bind and look up the id the store actually wrote.
    PrintPreset stored(const PrintPreset& preset) const { return store().save(preset); }
    fs::path bindingFile() const { return qa_ / CanvasPreference::fileName; }
    fs::path marker() const { return qa_ / InchLayoutMarker::fileName; }
    fs::path backups() const { return qa_ / "layout-backup-before-inches"; }
    // Writes the binding file directly, for a printer the fake system never lists, so start-up
    // finds a binding that did not go through the model.
    void bind(const PrintPreset& preset) const
    {
        CanvasPreference{.printerName = QStringLiteral("Canon_iPF9400"), .presetID = preset.id}.write(bindingFile());
    }
    // Relative path → bytes of every file below the QA folder.
    std::map<std::string, QByteArray> files() const
    {
        std::map<std::string, QByteArray> contents;
        for (const auto& entry : fs::recursive_directory_iterator(qa_)) {
            if (entry.is_regular_file()) {
                // Keys are paths relative to qa_, the same form the tests build with fs::relative,
                // so snapshots can be compared whole or file by file.
                contents[fs::relative(entry.path(), qa_).native()] = readFileBytes(entry.path());
            }
        }
        return contents;
    }

    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
    fs::path qa_ = fs::path(folder_.path().toStdString()) / "qa";
};

TEST_F(CanvasDefaultTest, BindingWritesTheCompactFileAndReplacesAnEarlierBinding)
{
    const PrintPreset matte = stored(makePreset(QStringLiteral("Matte roll"), 60));
    const PrintPreset proof = stored(makePreset(QStringLiteral("Proof"), 36));
    const auto model = start();
    // The printer name is set straight on the model, without a refresh, so it can hold a slash.
    VaskelModelTestAccess::setSelectedPrinterName(*model, QStringLiteral("HP/Canon"));
    model->choosePreset(idText(matte));

    model->bindCanvasDefault();

    // The file is compact JSON with its keys in alphabetical order, and the slash in "HP/Canon" is
    // written escaped as "\/".
    EXPECT_EQ(readFileBytes(bindingFile()).toStdString(), R"({"presetID":")" + uuidText(matte.id) + R"(","printerName":"HP\/Canon"})");
    EXPECT_EQ(model->canvasPreference(), (CanvasPreference{"HP/Canon", matte.id}));
    EXPECT_EQ(model->canvasDefaultName(), "Matte roll");
    EXPECT_TRUE(model->canvasApplied());
    EXPECT_EQ(model->message(), "This canvas preset will load automatically next time. Existing settings still control "
                                "panel media and cutting.");
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // Another printer's binding replaces it, and counts as applied for the selection.
    model->refresh();
    // The refresh replaces the directly set name with the only queue the fake system offers.
    ASSERT_EQ(model->selectedPrinterName(), "Office");
    model->choosePreset(idText(proof));
    // Editing the chosen preset before binding must neither block the binding nor be lost: the
    // edited media name is still there after the next refresh.
    model->setMediaName(QStringLiteral("edited"));
    model->bindCanvasDefault();
    // The file holds one binding, so Office and Proof replace HP/Canon and Matte roll.
    EXPECT_EQ(CanvasPreference::read(bindingFile()), (CanvasPreference{"Office", proof.id}));
    EXPECT_EQ(model->canvasDefaultName(), "Proof");
    model->refresh();
    EXPECT_EQ(model->mediaName(), "edited");
}

TEST_F(CanvasDefaultTest, BindingNeedsAPresetAPrinterAndThePlaceOfTheBindingFile)
{
    struct Case {
        const char* name;
        bool badQueueFile;
        bool presetChosen;
        const char* printer;
    };
    for (const auto& [name, badQueueFile, presetChosen, printer] : {
             Case{"no preset", false, false, "Office"},
             Case{"no printer", false, true, ""},
             Case{"no place for the binding file", true, true, "Office"},
         }) {
        SCOPED_TRACE(name);
        // Every case starts from an empty folder, so a binding file left by one case cannot hide
        // the refusal of the next.
        fs::remove_all(qa_);
        fs::create_directory(qa_);
        if (badQueueFile) {
            // An unparsable queue.json is how this case sets up a binding file with no place to
            // go; the refusal is the same message as the other cases.
            std::ofstream(qa_ / "queue.json") << "[";
        }
        const PrintPreset matte = stored(makePreset(QStringLiteral("Matte roll"), 60));
        const auto model = start();
        // Clears the alerts raised at start-up, so the error read afterwards comes from
        // bindCanvasDefault alone.
        testing::dismissAllErrors(*model);
        VaskelModelTestAccess::setSelectedPrinterName(*model, QString::fromUtf8(printer));
        if (presetChosen) {
            model->choosePreset(idText(matte));
        }

        model->bindCanvasDefault();

        EXPECT_EQ(model->errorMessage(), needsPresetAndPrinter);
        EXPECT_FALSE(fs::exists(bindingFile()));
        EXPECT_EQ(model->canvasPreference(), std::nullopt);
        EXPECT_EQ(model->canvasDefaultName(), std::nullopt);
    }

    // With no preset chosen the refusal follows the language override in force, checked here
    // against the Chinese text.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const auto model = start();
    testing::dismissAllErrors(*model);
    model->bindCanvasDefault();
    EXPECT_EQ(model->errorMessage(), "请先保存本地预设并选择打印机。");
}

TEST_F(CanvasDefaultTest, ABindingThatCannotBeWrittenChangesNothing)
{
    const PrintPreset matte = stored(makePreset(QStringLiteral("Matte roll"), 60));
    const PrintPreset proof = stored(makePreset(QStringLiteral("Proof"), 36));
    bind(matte);
    const auto model = start();
    const std::optional<CanvasPreference> before = model->canvasPreference();
    // Swapping the binding file for a folder of the same name makes the next write fail after
    // start-up has already read the earlier binding.
    fs::remove(bindingFile());
    fs::create_directory(bindingFile());
    VaskelModelTestAccess::setSelectedPrinterName(*model, QStringLiteral("Office"));
    model->choosePreset(idText(proof));

    model->bindCanvasDefault();

    const CanvasPreference attempted{"Office", proof.id};
    // The expected text comes from making the same write and describing what it throws, so the
    // test holds whatever wording the system gives for writing over a folder.
    EXPECT_EQ(model->errorMessage(), ErrorText::describe(thrownBy([&] { attempted.write(bindingFile()); })));
    // A failed write keeps the earlier binding and its name; canvasApplied is false because the
    // chosen preset, Proof, is not the bound one.
    EXPECT_EQ(model->canvasPreference(), before);
    EXPECT_EQ(model->canvasDefaultName(), "Matte roll");
    EXPECT_FALSE(model->canvasApplied());
    EXPECT_TRUE(fs::is_directory(bindingFile()));
}

TEST_F(CanvasDefaultTest, TheLegacyPresetMovesToInchesOnceWithAByteForByteBackup)
{
    // The fixture writes a data folder holding a binding to a preset in the old layout; the bound
    // preset's bytes are kept to check the backup against.
    ScreenshotFixture::named("legacy-canvas-preset")->write(qa_);
    const QUuid bound = CanvasPreference::read(bindingFile())->presetID;
    const fs::path presetFile = store().presetFilePath(bound);
    const QByteArray original = readFileBytes(presetFile);

    auto model = start();

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The backup keeps the preset file's own name, inside the backup folder.
    EXPECT_EQ(readFileBytes(backups() / presetFile.filename()), original);
    ASSERT_EQ(model->presets().size(), 1u);
    const PrintPreset migrated = model->presets().front();
    // The model's list and a fresh load from disk must agree, so the migrated preset was saved and
    // not only held in memory.
    EXPECT_EQ(migrated, store().load().front());
    EXPECT_EQ(migrated.name, inchName);
    EXPECT_EQ(model->canvasDefaultName(), inchName);
    // 60 × 41.67 inches: a 55-inch wide 3 : 2 image and its borders.
    EXPECT_EQ(migrated.settings.widthMM, 1524);
    // The width is 60 × 25.4 = 1524 mm; the height 41.667 × 25.4 = 1058.333 mm is not a whole
    // number of millimetres, hence the comparison to a thousandth.
    EXPECT_NEAR(migrated.settings.heightMM, 1058.333, 0.001);
    EXPECT_EQ(migrated.settings.marginMM, PrintUnits::whiteBorderMM);
    EXPECT_TRUE(migrated.settings.driverPageSize.isEmpty());
    EXPECT_EQ(migrated.settings.paperSource, "卷纸");
    // Parsing both sides compares the marker's content whatever its key order or spacing; the next
    // check then requires the written file to hold a line break.
    EXPECT_EQ(parseJson(readFileBytes(marker()).toStdString()),
              nlohmann::json::parse(R"({"preserveWholeArtwork":true,"units":"inches","version":1,"whiteBorderInches":2.5})"));
    EXPECT_TRUE(readFileBytes(marker()).contains('\n'));

    // A second start changes nothing.
    model.reset();
    // Snapshot of every file after the first start; with the marker now present, the second start
    // must leave each path and each byte as it was.
    const auto afterFirst = files();
    model = start();
    EXPECT_EQ(files(), afterFirst);

    // Without the marker it runs again, keeping the first backup.
    model.reset();
    // Removing only the marker lets the migration run over the already moved preset; it must yield
    // the same settings and name and must not overwrite the first backup.
    fs::remove(marker());
    model = start();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_EQ(readFileBytes(backups() / presetFile.filename()), original);
    EXPECT_EQ(model->presets().front().settings, migrated.settings);
    EXPECT_EQ(model->presets().front().name, inchName);
}

TEST_F(CanvasDefaultTest, TheMigrationTouchesOnlyTheBoundPresetAndAlwaysLeavesTheMarker)
{
    struct Case {
        const char* name;
        double boundWidth; // 0: no binding; negative: a binding whose preset is gone
        QString boundName;
        bool oldBackup;
        double height;
        QString expectedName;
    };
    // Heights in inches are the page width less two 2.5-inch borders, times 2/3, plus the borders
    // again: for 36 inches, 31 × 2/3 + 5 ≈ 25.67, and for 44 inches, 39 × 2/3 + 5 = 31. Only the
    // exact legacy name is renamed; the two variants keep theirs.
    const Case cases[] = {
        {"no binding", 0, {}, false, 0, {}},
        {"a binding whose preset is gone", -1, {}, false, 0, {}},
        {"36 inches wide", 36, legacyName, false, 31 * 2.0 / 3 + 5, inchName},
        {"legacy name with two spaces", 60, QStringLiteral("HP J3E87B · VELKO 60  × 40"), false, 55 * 2.0 / 3 + 5,
         QStringLiteral("HP J3E87B · VELKO 60  × 40")},
        {"legacy name in lower case", 60, legacyName.toLower(), false, 55 * 2.0 / 3 + 5, legacyName.toLower()},
        {"a backup left by an earlier attempt", 44, legacyName, true, 39 * 2.0 / 3 + 5, inchName},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all(qa_);
        fs::create_directory(qa_);
        // An unbound preset is stored in every case to show that the migration leaves its file
        // byte for byte.
        const PrintPreset unbound = stored(makePreset(QStringLiteral("Unbound"), 24));
        std::optional<PrintPreset> bound;
        if (test.boundWidth > 0) {
            bound = stored(makePreset(test.boundName, test.boundWidth));
            bind(*bound);
        } else if (test.boundWidth < 0) {
            // The binding names a preset that was made but never saved.
            bind(makePreset(QStringLiteral("Gone"), 60));
        }
        if (test.oldBackup) {
            fs::create_directory(backups());
            // A backup already in place, holding "earlier", must be kept rather than replaced by
            // the preset's current bytes.
            std::ofstream(backups() / store().presetFilePath(bound->id).filename()) << "earlier";
        }
        const auto before = files();

        const auto model = start();

        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_TRUE(fs::exists(marker()));
        auto after = files();
        // The marker is written in every case, so it is dropped before comparing with the snapshot
        // taken before the start.
        after.erase(InchLayoutMarker::fileName);
        if (!bound) {
            // Without a bound preset on disk nothing but the marker may appear, not even an empty
            // backup folder.
            EXPECT_EQ(after, before);
            EXPECT_FALSE(fs::exists(backups()));
            continue;
        }
        const std::string presetFile = fs::relative(store().presetFilePath(bound->id), qa_).native();
        const std::string backup = fs::relative(backups() / store().presetFilePath(bound->id).filename(), qa_).native();
        // The backup holds the bound file's bytes from before the start, unless a backup was
        // already there.
        EXPECT_EQ(after[backup], test.oldBackup ? QByteArray("earlier") : before.at(presetFile));
        const std::string unboundFile = fs::relative(store().presetFilePath(unbound.id), qa_).native();
        EXPECT_EQ(after[unboundFile], before.at(unboundFile));
        // Looked up by id, since the name may have changed.
        const PrintPreset migrated = *std::ranges::find(model->presets(), bound->id, &PrintPreset::id);
        EXPECT_EQ(migrated.name, test.expectedName);
        EXPECT_EQ(model->canvasDefaultName(), test.expectedName);
        // The width stays the bound width in millimetres, while the height is checked against the
        // table's inch height to within 1e-9 mm.
        EXPECT_DOUBLE_EQ(migrated.settings.widthMM, PrintUnits::millimetresFromInches(test.boundWidth));
        EXPECT_NEAR(migrated.settings.heightMM, PrintUnits::millimetresFromInches(test.height), 1e-9);
        EXPECT_EQ(migrated.settings.paperSource, "Roll B");
        EXPECT_EQ(migrated.settings.mediaNote, "Lot 7");
    }
}

TEST_F(CanvasDefaultTest, AFailedMigrationLeavesNoMarkerAndIsReportedAtStartUp)
{
    struct Case {
        const char* name;
        double boundWidth;
        std::function<void(const fs::path& qa, const PrintPreset& bound)> damage;
        std::function<void(const fs::path& qa, const PrintPreset& bound)> cause;
        // Whether the presets themselves loaded, so that only the migration failed.
        bool presetsAvailable;
    };
    // The start-up alert opens with a prefix telling whether the presets failed to load at all or
    // only the move failed, followed by the described exception.
    const auto reported = [](bool presetsAvailable) -> QString {
        return presetsAvailable ? "Could not move the canvas default to inches. Existing files are preserved: "
                                : "Could not load presets. Existing files are preserved: ";
    };
    // Each case damages the folder after binding, and cause repeats the failing step on its own,
    // so its described exception completes the expected alert.
    const Case cases[] = {
        {"a folder in place of the bound preset's file", 60,
         [](const fs::path& qa, const PrintPreset& bound) {
             const fs::path file = PresetStore(qa / "presets").presetFilePath(bound.id);
             fs::remove(file);
             // A folder where the preset file belongs stops the store from loading, so this case
             // expects the presets to be unavailable.
             fs::create_directory(file);
         },
         [](const fs::path& qa, const PrintPreset&) { PresetStore(qa / "presets").load(); }, false},
        {"a file in place of the backup folder", 60,
         [](const fs::path& qa, const PrintPreset&) { std::ofstream(qa / "layout-backup-before-inches") << "x"; },
         [](const fs::path& qa, const PrintPreset&) { fs::create_directories(qa / "layout-backup-before-inches"); }, true},
        {"a page too narrow for the borders", 4, [](const fs::path&, const PrintPreset&) {},
         [](const fs::path&, const PrintPreset& bound) {
             // A 4-inch page cannot hold two 2.5-inch borders, so working out its layout throws.
             BorderedArtworkLayout::settingsForPageWidth(4, ArtPrintLayout::velkoPixelWidth,
                                                         ArtPrintLayout::velkoPixelHeight, bound.settings);
         },
         true},
    };
    for (const auto& [name, boundWidth, damage, cause, presetsAvailable] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(qa_);
        fs::create_directory(qa_);
        PrintPreset preset = makePreset(legacyName, boundWidth);
        preset.settings.marginMM = 10;
        const PrintPreset bound = stored(preset);
        bind(bound);
        // The damage comes after the binding is written, so start-up finds a binding but cannot
        // finish the move.
        damage(qa_, bound);
        const fs::path presetFile = store().presetFilePath(bound.id);
        // Read before the start, so the last check shows a failed move leaves the preset path as
        // it found it.
        const std::optional<QByteArray> before = readRegularFile(presetFile);

        const auto model = start();

        EXPECT_EQ(model->errorMessage(),
                  reported(presetsAvailable) + ErrorText::describe(thrownBy([&] { cause(qa_, bound); })));
        // No marker is left, so the next start tries the move again.
        EXPECT_FALSE(fs::exists(marker()));
        EXPECT_EQ(model->presetsAvailable(), presetsAvailable);
        // A failed move leaves no canvas default named.
        EXPECT_EQ(model->canvasDefaultName(), std::nullopt);
        EXPECT_EQ(readRegularFile(presetFile), before);
    }
}

// A start on a data folder whose disk has no room for a new file says so first, naming the folder,
// whether the blocks or the inodes ran out; that the canvas default could not be moved to inches
// follows only when there was one to move.
TEST_F(CanvasDefaultTest, AStartOnAFullDiskSaysTheDataFoldersDiskIsFullNotThatANeedlessMoveFailed)
{
    // The test needs a full file system to mount; without one it is skipped with the reason.
    if (const std::optional<std::string> reason = fullFileSystemUnavailable()) {
        GTEST_SKIP() << "no full tmpfs can be had: " << *reason;
    }
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool presetToMove;
    };
    const Case cases[] = {
        {"no binding", [this] { stored(makePreset(QStringLiteral("Unbound"), 24)); }, false},
        {"a binding whose preset is gone",
         [this] {
             // A store is opened but nothing is saved in it; the binding then names a preset that
             // was never stored.
             store();
             bind(makePreset(QStringLiteral("Gone"), 60));
         },
         false},
        {"a bound preset", [this] { bind(stored(makePreset(legacyName, 60))); }, true},
    };
    const QString folder = QString::fromStdString(qa_.native());
    // The system's own text for a full device, which the move failure is expected to contain.
    const QString noSpace = QString::fromStdString(std::make_error_code(std::errc::no_space_on_device).message());
    struct Words { VaskelLanguage language; QString fullDisk; QString moveFailed; };
    // For each language: the full-disk alert naming the data folder, and the opening words of the
    // move failure.
    const Words languages[] = {
        {VaskelLanguage::english,
         QStringLiteral("The disk holding the data folder \"%1\" has no room for new files, or this user's quota on "
                        "it is used up. Until room is made there, layouts, presets, jobs and records cannot be saved "
                        "in this folder: delete files you no longer need from that disk.").arg(folder),
         QStringLiteral("Could not move the canvas default to inches. Existing files are preserved: ")},
        {VaskelLanguage::simplifiedChinese,
         QStringLiteral("数据文件夹“%1”所在的磁盘已无法容纳新文件，或当前用户在该磁盘上的配额已用完。腾出空间之前，"
                        "排版、预设、任务和记录都无法保存到该文件夹；请从该磁盘上删除不再需要的文件。").arg(folder),
         QStringLiteral("画布默认设置未能迁移为英寸，原文件已保留：")},
    };
    for (const auto& [language, fullDisk, moveFailed] : languages) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const FullFileSystem& disk : fullFileSystems) {
            for (const Case& test : cases) {
                SCOPED_TRACE(std::string(test.name) + " on a disk with " + disk.name);
                // Prepares the folder, then starts a model on the full disk and reads its alert as
                // text, or "no alert" when there is none.
                const std::optional<std::string> read = resultOnFullFileSystem(disk.mount, qa_, test.prepare, [&] {
                    return start()->errorMessage().value_or("no alert").toStdString();
                });
                ASSERT_TRUE(read);
                // Alerts are joined by a blank line: the full-disk one always comes first, and the
                // move failure follows only when a bound preset existed.
                const QStringList alerts = QString::fromStdString(*read).split(QStringLiteral("\n\n"));
                EXPECT_EQ(alerts.front(), fullDisk);
                EXPECT_EQ(alerts.size(), test.presetToMove ? 2 : 1) << *read;
                if (test.presetToMove) {
                    EXPECT_TRUE(alerts.back().startsWith(moveFailed)) << *read;
                    EXPECT_TRUE(alerts.back().contains(noSpace)) << *read;
                }
            }
        }
    }
}

} // namespace
} // namespace vaskel
