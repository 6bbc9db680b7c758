/*
 * Tests how the model keeps the roll workspace on disk. At start-up it loads the autosave in the
 * data folder without recording an undo step. Each committed edit rewrites that file once. An
 * unreadable autosave is left byte for byte until Save picks a new target. Save and Open go
 * through the fixture's fake file dialogs. Each test places files under the fixture folder, calls
 * start() to build the model, drives it, and then checks the layout, status lines, undo stack and
 * takeWrites(), which is used here as the count of writes since its previous call. storedWorkspace
 * and openedWorkspace give two fixed, distinct records, so read-backs compare exactly.
 */
#include "app/model/vaskel_model.h"

#include "base/json_decoding.h"
#include "base/uuid_text.h"
#include "localization/vaskel_language.h"
#include "memory_bound.h"
#include "printcore/error_text.h"
#include "error_dismissal.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "sparse_file.h"
#include "test_files.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using testing::appendedLayout;
using testing::FakeFileDialogs;
using testing::RollModelTest;

// Sizing notes are keyed by the artwork's UUID text, so a note follows its artwork by id, not by
// its position in the layout.
QString noteKey(const RollArtwork& artwork)
{
    return QString::fromStdString(uuidText(artwork.id));
}

// Three artworks on a 60-inch roll, the second selected, with notes and a gap. The same record on
// every call.
const RollWorkspaceFile& storedWorkspace()
{
    // The immediately invoked lambda runs only on the first call, because it initializes a
    // function-local static. Later calls return the same object, so a test can write it and
    // compare the read-back against it.
    static const RollWorkspaceFile stored = [] {
        RollWorkspaceFile record;
        record.layout = appendedLayout({20, 15.5, 30});
        record.selection = record.layout.items[1].id;
        for (const RollArtwork& artwork : record.layout.items) {
            // Every artwork gets the same note text; only the keys differ.
            record.sizingDescriptions[noteKey(artwork)] = QStringLiteral("未检测到有效打印尺寸");
        }
        record.gapInches = 0.75;
        return record;
    }();
    return stored;
}

// Expected status lines are built through localizedText, so they match whichever language is
// active when they are called.
QString autosavedText()
{
    return localizedText("排版已自动保存", "Layout autosaved");
}

QString unreadableText()
{
    return localizedText("自动排版文件不可读取，原文件已保留；请另存排版。",
                         "The autosaved layout could not be read. The original file has been retained. Save the layout as a new file.");
}

// With no autosave yet, the target is already the autosave path, but nothing exists on disk until
// an edit. setRollGap counts as that first edit and produces a version-1 record.
TEST_F(RollModelTest, FirstStartTargetsTheDataFolderAndTheFirstEditWritesTheFile)
{
    start();
    EXPECT_EQ(model_->rollDocumentURL(), autosave());
    EXPECT_TRUE(model_->rollLayout().items.empty());
    EXPECT_FALSE(fs::exists(autosave()));

    model_->setRollGap(1.5);
    EXPECT_EQ(takeWrites(), 1);
    const RollWorkspaceFile written = RollWorkspaceFile::read(autosave());
    EXPECT_EQ(written.version, 1);
    EXPECT_EQ(written.gapInches, 1.5);
    EXPECT_EQ(model_->rollSaveMessage(), autosavedText());
}

TEST_F(RollModelTest, StartUpLoadsTheAutosaveWithoutAnUndoStep)
{
    // Each row changes the stored record before it is written. The stored selection is item 1, so
    // the first row expects 1. Clearing the selection, or naming an id not in the layout, falls
    // back to item 0. An empty layout leaves nothing selected.
    struct Load {
        const char* name;
        std::function<void(RollWorkspaceFile&)> change;
        // Index of the artwork selected after loading; -1 for none.
        int selected;
    };
    const Load loads[] = {
        {"its selection", [](RollWorkspaceFile&) {}, 1},
        {"no selection", [](RollWorkspaceFile& r) { r.selection.reset(); }, 0},
        {"a selection not in the layout", [](RollWorkspaceFile& r) { r.selection = QUuid::createUuid(); }, 0},
        {"an empty layout", [](RollWorkspaceFile& r) { r.layout.items.clear(); }, -1},
    };
    // start() rebuilds the model for every row, so each load begins from the file alone.
    for (const auto& [name, change, selected] : loads) {
        SCOPED_TRACE(name);
        RollWorkspaceFile stored = storedWorkspace();
        change(stored);
        stored.write(autosave());
        const QByteArray before = fileBytes(autosave());

        start();
        EXPECT_EQ(model_->rollLayout(), stored.layout);
        EXPECT_EQ(model_->selectedArtworkID(),
                  selected < 0 ? std::nullopt : std::optional(stored.layout.items[std::size_t(selected)].id));
        EXPECT_EQ(model_->sizingDescriptions(), stored.sizingDescriptions);
        // 0.75 is the stored gap; no row changes it.
        EXPECT_EQ(model_->arrangementGap(), 0.75);
        EXPECT_EQ(model_->rollDocumentURL(), autosave());
        EXPECT_TRUE(model_->rollUndo().empty());
        EXPECT_EQ(model_->rollSaveMessage(), localizedText("排版会自动保存", "Layouts save automatically"));
        EXPECT_EQ(model_->errorMessage(), std::nullopt);
        // Unchanged bytes and zero writes show that loading never rewrites the autosave, even when
        // it corrects the selection.
        EXPECT_EQ(fileBytes(autosave()), before);
        EXPECT_EQ(takeWrites(), 0);
    }
}

TEST_F(RollModelTest, EveryCommittedEditRewritesTheAutosaveOnceAndTheFileReadsBack)
{
    // Rows run in order on the same model, so each starts from the previous row's result. For
    // example, undo follows select and redo follows undo. Each row must change the workspace and
    // produce exactly one write. The drag and the nudge series group several steps into that one
    // write.
    struct Edit {
        const char* name;
        std::function<void(VaskelModel&)> apply;
    };
    // The id is read from the current layout when the row runs, because earlier rows such as
    // duplicate and pack change which artworks sit at each index.
    const auto id = [](const VaskelModel& m, std::size_t i) { return m.rollLayout().items[i].id; };
    const Edit edits[] = {
        {"move", [&](VaskelModel& m) { m.moveArtwork(id(m, 0), 33.3, std::nullopt); }},
        {"resize by width", [&](VaskelModel& m) { m.resizeArtworkWidth(id(m, 1), 12); }},
        {"resize by height", [&](VaskelModel& m) { m.resizeArtworkHeight(id(m, 1), 20); }},
        {"scale", [&](VaskelModel& m) { m.scaleArtwork(id(m, 2), 50); }},
        {"rotate", [](VaskelModel& m) { m.rotateSelectedArtwork(); }},
        {"fit", [](VaskelModel& m) { m.fitSelectedArtwork(); }},
        {"reference size", [](VaskelModel& m) { m.restoreSelectedNaturalSize(); }},
        {"duplicate", [](VaskelModel& m) { m.duplicateSelectedArtwork(); }},
        {"pack with the gap", [](VaskelModel& m) { m.arrangeRoll(false); }},
        {"pack tight", [](VaskelModel& m) { m.arrangeRoll(true); }},
        {"gap", [](VaskelModel& m) { m.setRollGap(2.25); }},
        {"select", [&](VaskelModel& m) { m.selectArtwork(id(m, 0)); }},
        {"undo", [](VaskelModel& m) { m.undoRollEdit(); }},
        {"redo", [](VaskelModel& m) { m.redoRollEdit(); }},
        {"drag",
         [&](VaskelModel& m) {
             m.beginArrangeGesture();
             m.dragArtwork(id(m, 0), 1, 0);
             m.dragArtwork(id(m, 0), 2, 0);
             m.endArrangeGesture();
         }},
        {"nudge series",
         [](VaskelModel& m) {
             m.nudgeSelectedArtwork(RollNudgeDirection::right, true);
             m.nudgeSelectedArtwork(RollNudgeDirection::right, false);
             m.endKeyboardNudge();
         }},
    };
    storedWorkspace().write(autosave());
    start();
    for (const auto& [name, apply] : edits) {
        SCOPED_TRACE(name);
        const RollWorkspaceFile before = workspace();
        apply(*model_);
        // Undo and redo read the missing originals meanwhile.
        runner_->finishAll();
        // Every row, selection included, must change the stored record; otherwise a write count of
        // one would prove nothing.
        EXPECT_NE(workspace(), before);
        EXPECT_EQ(takeWrites(), 1);
        // Reading the file back equal to the in-memory workspace shows the write round-trips.
        EXPECT_EQ(RollWorkspaceFile::read(autosave()), workspace());
    }
}

TEST_F(RollModelTest, AnUnreadableAutosaveKeepsItsBytesUntilTheFirstSaveAdoptsTheSavedFile)
{
    // cause repeats the failing read, so the expected error text comes from the same exception and
    // is not hard-coded.
    struct Unreadable {
        const char* name;
        std::function<void(const fs::path&)> put;
        // The failure the model describes.
        std::function<void(const fs::path&)> cause;
    };
    const Unreadable files[] = {
        {"not JSON", [](const fs::path& f) { writeFile(f, "roll: 60 in"); },
         [](const fs::path& f) { RollWorkspaceFile::read(f); }},
        {"version 2",
         [](const fs::path& f) {
             RollWorkspaceFile record = storedWorkspace();
             record.version = 2;
             writeFile(f, record.toJson().dump());
         },
         [](const fs::path& f) { RollWorkspaceFile::read(f); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, [](const fs::path& f) { RollWorkspaceFile::read(f); }},
    };
    // The whole check repeats per language because both status lines and error texts are
    // localized.
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const auto& [name, put, cause] : files) {
            SCOPED_TRACE(std::string(name) + " in " + std::string(language.rawValue()));
            // remove_all clears whatever the previous row left behind, whether a file or a
            // directory.
            fs::remove_all(autosave());
            put(autosave());
            // The folder case has no bytes to keep; the is_regular_file guards below skip the byte
            // comparisons for it.
            const auto before = fs::is_regular_file(autosave()) ? fileBytes(autosave()) : QByteArray();

            start();
            EXPECT_TRUE(model_->rollLayout().items.empty());
            // With no target, later edits have nowhere to go, so none of them may write.
            EXPECT_EQ(model_->rollDocumentURL(), std::nullopt);
            EXPECT_EQ(model_->rollSaveMessage(), unreadableText());
            EXPECT_EQ(model_->errorMessage(), ErrorText::describe(thrownBy([&] { cause(autosave()); })));

            // A mix of placing, packing, rotating and selecting must leave the write count at zero
            // and the unreadable notice in place.
            place(appendedLayout({20, 30}), std::nullopt);
            model_->arrangeRoll(true);
            runner_->finishAll();
            model_->rotateSelectedArtwork();
            model_->selectArtwork(model_->rollLayout().items[0].id);
            model_->rotateSelectedArtwork();
            EXPECT_EQ(takeWrites(), 0);
            EXPECT_EQ(model_->rollSaveMessage(), unreadableText());
            if (fs::is_regular_file(autosave())) {
                EXPECT_EQ(fileBytes(autosave()), before);
            }

            // Saving adopts the chosen file as the new target. The next rotation writes once to
            // it, while the kept autosave bytes stay as they were.
            const fs::path saved = qa_ / "saved layout.json";
            dialogs_->answers.push_back({QString::fromStdString(saved.native())});
            model_->saveRollProject();
            EXPECT_EQ(model_->rollDocumentURL(), saved);
            EXPECT_EQ(model_->rollSaveMessage(), autosavedText());
            model_->rotateSelectedArtwork();
            EXPECT_EQ(takeWrites(), 1);
            EXPECT_EQ(RollWorkspaceFile::read(saved), workspace());
            if (fs::is_regular_file(autosave())) {
                EXPECT_EQ(fileBytes(autosave()), before);
            }
            // Removed so the next row and language can save to the same name again.
            fs::remove(saved);
        }
    }
}

// Turning the autosave path into a directory makes the write fail. The edit still commits one undo
// step and keeps the target, but the failure shows only on the save status line, never in
// errorMessage. Once the directory is gone, the next edit writes again.
TEST_F(RollModelTest, AFailedAutosaveChangesOnlyTheStatusLine)
{
    start();
    const RollLayout layout = appendedLayout({20, 30});
    place(layout, layout.items[0].id);
    fs::create_directory(autosave());

    model_->rotateSelectedArtwork();
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(model_->rollSaveMessage(), localizedText("排版尚未保存：", "Layout not saved: ")
                                             + ErrorText::describe(thrownBy([&] { storedWorkspace().write(autosave()); })));
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(model_->rollDocumentURL(), autosave());

    fs::remove(autosave());
    model_->setRollGap(1);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(model_->rollSaveMessage(), autosavedText());
}

// Each language saves a separate copy. The dialog must suggest a localized name with a JSON-only
// filter. The copy must equal the autosave, and the target must stay the autosave.
TEST_F(RollModelTest, SaveWritesTheWorkspaceAndKeepsAnExistingTarget)
{
    storedWorkspace().write(autosave());
    start();
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        SCOPED_TRACE(language.rawValue());
        const fs::path saved = qa_ / ("copy-" + std::string(language.rawValue()) + ".json");
        // Requests are cleared so each iteration sees exactly its own dialog.
        dialogs_->requests.clear();
        dialogs_->answers.push_back({QString::fromStdString(saved.native())});
        model_->saveRollProject();

        ASSERT_EQ(dialogs_->requests.size(), 1U);
        EXPECT_EQ(dialogs_->requests[0].kind, FakeFileDialogs::Kind::saveFile);
        EXPECT_EQ(dialogs_->requests[0].suggestedName, localizedText("velko-卷布排版.json", "velko-roll-layout.json"));
        EXPECT_EQ(dialogs_->requests[0].types, (QList<FileType>{{QStringLiteral("JSON"), {QStringLiteral("json")}}}));
        EXPECT_EQ(RollWorkspaceFile::read(saved), RollWorkspaceFile::read(autosave()));
        EXPECT_EQ(model_->rollDocumentURL(), autosave());
        EXPECT_EQ(model_->message(), localizedText("排版已保存，引用原图；介质与 ICC 由打印预设管理。",
                                                   "Layout saved with references to the originals. Print presets manage media and ICC choices."));
    }

    // Cancelled, or refused by the file system: nothing else changes.
    VaskelModelTestAccess::setMessage(*model_, QStringLiteral("before"));
    // No answer is queued for this call, which the test treats as a cancel: no error may appear.
    model_->saveRollProject();
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    const fs::path folder = qa_ / "a folder.json";
    // A directory named like a JSON file makes the save's write fail.
    fs::create_directory(folder);
    dialogs_->answers.push_back({QString::fromStdString(folder.native())});
    model_->saveRollProject();
    EXPECT_EQ(model_->errorMessage(), ErrorText::describe(thrownBy([&] { storedWorkspace().write(folder); })));
    // The earlier message survives, so a failed save reports only through errorMessage.
    EXPECT_EQ(model_->message(), QStringLiteral("before"));
    EXPECT_EQ(model_->rollDocumentURL(), autosave());
    EXPECT_EQ(takeWrites(), 0);
}

// An opened layout: two other artworks, the second selected, its own notes and gap.
const RollWorkspaceFile& openedWorkspace()
{
    // The record differs from storedWorkspace in its artworks, gap and notes; only its first
    // artwork carries a note.
    static const RollWorkspaceFile opened = [] {
        RollWorkspaceFile record;
        record.layout = appendedLayout({10, 12}, 44.5);
        record.selection = record.layout.items[1].id;
        record.sizingDescriptions[noteKey(record.layout.items[0])] = QStringLiteral("文件标注 240 ppi");
        record.gapInches = 1.25;
        return record;
    }();
    return opened;
}

TEST_F(RollModelTest, OpenIsOneUndoStepAndNeverWritesTheOpenedFile)
{
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        SCOPED_TRACE(language.rawValue());
        const RollWorkspaceFile stored = storedWorkspace();
        stored.write(autosave());
        const fs::path file = qa_ / "opened.json";
        openedWorkspace().write(file);
        const QByteArray openedBytes = fileBytes(file);
        start();
        // The confirmed colour flag and the non-zero tab are set so the test can show that Open
        // resets both.
        model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});
        model_->setTab(2);
        // This move gives one undo step before the open. The open must add a second step whose
        // snapshot is this layout.
        model_->moveArtwork(model_->rollLayout().items[0].id, 40, std::nullopt);
        const RollLayout beforeOpen = model_->rollLayout();
        model_->redoRollEdit();
        // Writes from the setup edits are discarded, so the later count covers only the open.
        takeWrites();

        dialogs_->answers.push_back({QString::fromStdString(file.native())});
        model_->openRollProject();
        // The opened originals are read before the follow-up autosave.
        EXPECT_TRUE(model_->busy());
        EXPECT_EQ(takeWrites(), 0);
        runner_->finishAll();

        ASSERT_EQ(dialogs_->requests.size(), 1U);
        EXPECT_EQ(dialogs_->requests[0].kind, FakeFileDialogs::Kind::openFile);
        EXPECT_EQ(dialogs_->requests[0].title, localizedText("打开卷布排版", "Open Roll Layout"));
        const RollWorkspaceFile opened = openedWorkspace();
        EXPECT_EQ(workspace(), opened);
        EXPECT_EQ(model_->rollUndo().size(), 2U);
        EXPECT_EQ(model_->rollUndo().back(), beforeOpen);
        EXPECT_TRUE(model_->rollRedo().empty());
        EXPECT_TRUE(model_->rollPreviewsRestored());
        EXPECT_FALSE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);
        EXPECT_EQ(model_->tab(), 0);
        EXPECT_EQ(model_->message(), localizedText("已打开作品排版；介质与 ICC 沿用当前打印预设。",
                                                   "Artwork layout opened. Media and ICC choices remain in the current print preset."));
        // The follow-up autosaves the opened layout into the target; the opened file stays.
        EXPECT_EQ(model_->rollDocumentURL(), autosave());
        EXPECT_EQ(takeWrites(), 1);
        EXPECT_EQ(RollWorkspaceFile::read(autosave()), opened);
        EXPECT_EQ(fileBytes(file), openedBytes);

        // Undo brings the layout back; the gap and the notes stay the opened file's.
        model_->undoRollEdit();
        EXPECT_EQ(model_->rollLayout(), beforeOpen);
        EXPECT_EQ(model_->arrangementGap(), opened.gapInches);
        // The restored layout's first artwork ends up selected.
        EXPECT_EQ(model_->selectedArtworkID(), beforeOpen.items[0].id);
        // The model is destroyed and the autosave removed so the next language starts again from
        // the stored record.
        model_.reset();
        fs::remove(autosave());
    }
}

TEST_F(RollModelTest, AFailedOpenChangesNothing)
{
    // Each row plants a different unreadable file. The expected error comes from reading that file
    // directly. A failed open must leave the workspace, undo stack, colour workflow, tab and
    // target untouched.
    struct Bad {
        const char* name;
        std::function<void(const fs::path&)> put;
    };
    const Bad files[] = {
        {"missing", [](const fs::path&) {}},
        {"not JSON", [](const fs::path& f) { writeFile(f, "{"); }},
        {"without gapInches",
         [](const fs::path& f) {
             nlohmann::json document = openedWorkspace().toJson();
             document.erase("gapInches");
             writeFile(f, document.dump());
         }},
        {"gap -0.5",
         [](const fs::path& f) {
             RollWorkspaceFile record = openedWorkspace();
             record.gapInches = -0.5;
             writeFile(f, record.toJson().dump());
         }},
    };
    storedWorkspace().write(autosave());
    start();
    model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});
    model_->setTab(1);
    for (const auto& [name, put] : files) {
        SCOPED_TRACE(name);
        const fs::path file = qa_ / (std::string(name) + ".json");
        put(file);
        const RollWorkspaceFile before = workspace();
        dialogs_->answers.push_back({QString::fromStdString(file.native())});
        // Earlier errors are dismissed so the check below sees only this open's error.
        testing::dismissAllErrors(*model_);
        model_->openRollProject();
        EXPECT_EQ(model_->errorMessage(), ErrorText::describe(thrownBy([&] { RollWorkspaceFile::read(file); })));
        EXPECT_EQ(workspace(), before);
        EXPECT_TRUE(model_->rollUndo().empty());
        EXPECT_TRUE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);
        EXPECT_EQ(model_->tab(), 1);
        EXPECT_EQ(model_->rollDocumentURL(), autosave());
        EXPECT_EQ(takeWrites(), 0);
    }
}

// Open Layout takes whatever file the operator picks: one far larger than any layout is refused on
// its size, before memory is taken for it, saying so, and the workspace stays as it was.
TEST_F(RollModelTest, OpeningAnOversizedFileIsRefusedBeforeItIsRead)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    storedWorkspace().write(autosave());
    start();
    const fs::path file = qa_ / "huge.json";
    // The file starts like a layout but is 1 << 30 bytes (1 GiB) long, far above the 64 MiB limit
    // named in the refusal.
    writeSparseFile(file, R"({"version": 1, "layout": )", std::uintmax_t(1) << 30);
    // The file's state is recorded to show that refusing it leaves the file as it was.
    const auto state = fileState(file);
    const RollWorkspaceFile before = workspace();
    const std::string refusal =
        "“" + file.native() + "” is larger than 64 MiB, the limit for a layout file; it is probably not a layout file.";
    const auto open = [&] {
        dialogs_->answers.push_back({QString::fromStdString(file.native())});
        model_->openRollProject();
        return model_->errorMessage().value_or(QString()).toStdString();
    };

    // The open runs while memory is measured. Peak growth must stay under 16 << 20 bytes (16 MiB),
    // far below the file's size, which shows the content is never loaded.
    const MeasuredRun run = runMeasuringMemory(open);
    EXPECT_EQ(run.result, refusal);
    EXPECT_LT(run.peakGrowth, std::uint64_t(16) << 20);

    {
        // The refusal text follows the language active at the open. Errors are dismissed before
        // switching back, so the next English open is checked on its own.
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(open(), "“" + file.native() + "”大于 64 MiB，超过排版文件的上限，可能不是排版文件。");
        testing::dismissAllErrors(*model_);
    }
    EXPECT_EQ(open(), refusal);
    EXPECT_EQ(workspace(), before);
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_EQ(fileState(file), state);
}

TEST_F(RollModelTest, WithTheAutosaveOffTheFirstOpenAdoptsTheOpenedFile)
{
    // "[]" is valid JSON but not a workspace record, so start-up treats the autosave as unreadable
    // and leaves the model without a target.
    writeFile(autosave(), "[]");
    start();
    const fs::path file = qa_ / "opened.json";
    openedWorkspace().write(file);
    dialogs_->answers.push_back({QString::fromStdString(file.native())});
    model_->openRollProject();
    runner_->finishAll();
    // The opened file becomes the target. Its follow-up write goes there, and the autosave keeps
    // its "[]".
    EXPECT_EQ(model_->rollDocumentURL(), file);
    EXPECT_EQ(model_->rollSaveMessage(), autosavedText());
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(fileBytes(autosave()), QByteArray("[]"));
}

// Both Save and Open are checked twice. While busy is held they must not show a dialog at all. If
// busy is raised by the whileOpen hook while the dialog is up, they must stop after it: the
// workspace, the chosen file and the undo stack stay unchanged.
TEST_F(RollModelTest, SaveAndOpenWhileBusyShowNoDialogAndBusyDuringTheDialogStopsThem)
{
    storedWorkspace().write(autosave());
    start();
    const fs::path file = qa_ / "other.json";
    openedWorkspace().write(file);
    const std::function<void()> operations[] = {[this] { model_->saveRollProject(); }, [this] { model_->openRollProject(); }};
    for (const auto& operation : operations) {
        {
            const BusyHold hold = model_->holdBusy();
            operation();
            EXPECT_TRUE(dialogs_->requests.empty());
        }
        // A queued operation raises busy while the dialog's event loop runs.
        std::optional<BusyHold> hold;
        // The hold lives in an optional declared in the loop body, so it is released at the end of
        // each iteration.
        dialogs_->whileOpen = [&] { hold.emplace(model_->holdBusy()); };
        dialogs_->answers.push_back({QString::fromStdString(file.native())});
        const RollWorkspaceFile before = workspace();
        operation();
        EXPECT_EQ(dialogs_->requests.size(), 1U);
        EXPECT_EQ(workspace(), before);
        EXPECT_EQ(RollWorkspaceFile::read(file), openedWorkspace());
        EXPECT_TRUE(model_->rollUndo().empty());
        dialogs_->whileOpen = nullptr;
        dialogs_->requests.clear();
    }
    // Neither operation may write anything in either situation.
    EXPECT_EQ(takeWrites(), 0);
}

} // namespace
} // namespace vaskel
