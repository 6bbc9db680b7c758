/*
 * Tests that drive the roll's undo and redo history through VaskelModel's public edits and then
 * check the undo and redo stacks, the restored layout and selection, the colour-correction
 * confirmation, the document settings, and the export issue and advisory texts. The RollModelTest
 * fixture supplies the model, a runner_ that holds background work until a test finishes it, and
 * place() to set a layout and selection directly. VaskelModelTestAccess writes internal state such
 * as previews, selection, layout, sizing descriptions and load warnings, so each case starts from
 * an exact state instead of a series of edits.
 */
#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace vaskel {
namespace {

using testing::appendedLayout;
using testing::makeArtwork;
using testing::previewOf;
using testing::RollModelTest;

// Every test here starts from the fixture's three-artwork roll, so items 0 to 2 exist and the
// message texts name them A, B and so on.
class RollHistoryTest : public RollModelTest {
protected:
    RollHistoryTest() { startWithThreeArtworks(); }
};

TEST_F(RollHistoryTest, EightyOneEditsLeaveEightyStepsAndUndoStopsAfterTheFirstEdit)
{
    // Each move is its own undo step, with x running 0.25, 0.5 … 20.25, so 81 steps exceed the 80
    // the history keeps and the oldest is dropped.
    for (int edit = 1; edit <= 81; ++edit) {
        model_->moveArtwork(artworkAt(0).id, edit * 0.25, std::nullopt);
    }
    ASSERT_EQ(model_->rollUndo().size(), 80U);
    // With the first edit's step dropped, undoing everything stops on the layout after edit 1, so
    // x ends at 0.25 and not at the starting place.
    while (model_->rollUndoAvailable()) {
        model_->undoRollEdit();
    }
    EXPECT_EQ(artworkAt(0).xInches, 0.25);
    EXPECT_EQ(model_->rollRedo().size(), 80U);
    EXPECT_TRUE(model_->rollRedoAvailable());
}

TEST_F(RollHistoryTest, ANewEditEmptiesRedo)
{
    // Three moves of the third artwork; two undos leave it at x 41 with two steps on redo.
    for (const double x : {41.0, 42.0, 43.0}) {
        model_->moveArtwork(artworkAt(2).id, x, std::nullopt);
    }
    model_->undoRollEdit();
    model_->undoRollEdit();
    EXPECT_EQ(model_->rollRedo().size(), 2U);
    // Rotation is a new edit, so it must empty redo even though it does not move anything.
    model_->rotateSelectedArtwork();
    EXPECT_TRUE(model_->rollRedo().empty());
    EXPECT_FALSE(model_->rollRedoAvailable());
    // Undoing the rotation lands on the layout after the first move, showing that the earlier undo
    // steps survive the cleared redo.
    model_->undoRollEdit();
    EXPECT_EQ(model_->rollLayout().items[2].xInches, 41);
}

TEST_F(RollHistoryTest, UndoKeepsTheSelectionWhileTheRestoredLayoutHoldsItElseSelectsTheFirst)
{
    struct Swap {
        const char* name;
        // Leaves one undo step, with B selected before it.
        std::function<void(VaskelModel&)> edit;
        // Index in the layout before the edit of the artwork selected after the undo.
        std::size_t selected;
    };
    // Captured once so that every row restores the same layout with B selected and the rows do not
    // depend on each other.
    const RollLayout start = model_->rollLayout();
    // Row one moves A, so B is in both layouts and stays selected; row two selects the new copy,
    // which the restored layout lacks, so the first artwork is selected; row three leaves nothing
    // selected.
    const Swap swaps[] = {
        {"a selection in both layouts", [](VaskelModel& m) { m.moveArtwork(m.rollLayout().items[0].id, 40, std::nullopt); }, 1},
        {"a selection only the new layout holds", [](VaskelModel& m) { m.duplicateSelectedArtwork(); }, 0},
        {"no selection",
         [](VaskelModel& m) {
             // The rotation supplies the undo step before the selection is cleared directly.
             m.rotateSelectedArtwork();
             VaskelModelTestAccess::setSelectedArtworkID(m, std::nullopt);
         },
         0},
    };
    for (const auto& [name, edit, selected] : swaps) {
        SCOPED_TRACE(name);
        // Resets layout and selection for each row, since the previous row's undo left its own
        // selection.
        place(start, start.items[1].id);
        edit(*model_);
        model_->undoRollEdit();
        EXPECT_EQ(model_->rollLayout(), start);
        EXPECT_EQ(model_->selectedArtworkID(), start.items[selected].id);
    }
}

TEST_F(RollHistoryTest, OnlyARealSwapClearsTheColourCorrectionConfirmation)
{
    const auto confirmed = [this] { return model_->colorWorkflow().driverColorCorrectionDisabledConfirmed; };
    model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});
    // With an empty history, undo and redo swap no layout, so the confirmation must stay set.
    model_->undoRollEdit();
    model_->redoRollEdit();
    EXPECT_TRUE(confirmed());
    // The rotation adds one step but does not itself clear the confirmation, as the check after
    // the busy undo shows.
    model_->rotateSelectedArtwork();
    {
        // While the hold lives the model is busy, so this undo is refused: the step stays and the
        // confirmation is untouched.
        const BusyHold hold = model_->holdBusy();
        model_->undoRollEdit();
    }
    EXPECT_TRUE(confirmed());
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    // This undo actually swaps layouts and so clears the confirmation; the redo after
    // re-confirming clears it again.
    model_->undoRollEdit();
    EXPECT_FALSE(confirmed());
    model_->setColorWorkflow({.driverColorCorrectionDisabledConfirmed = true});
    model_->redoRollEdit();
    EXPECT_FALSE(confirmed());
}

TEST_F(RollHistoryTest, AnEmptyRestoredRollSelectsNothingAndKeepsTheSettings)
{
    // A roll of one artwork 30 inches wide, selected, whose removal leaves an empty roll as the
    // redo target.
    const RollLayout one = appendedLayout({30});
    place(one, one.items[0].id);
    model_->removeArtwork(one.items[0].id);
    // Lets the background work started by the removal finish before the history is walked.
    runner_->finishAll();
    model_->undoRollEdit();
    EXPECT_EQ(model_->selectedArtworkID(), one.items[0].id);
    ASSERT_TRUE(model_->image().has_value());
    // The settings as the artwork gave them; redoing to an empty roll must keep them rather than
    // resetting them.
    const DocumentSettings settings = model_->settings();

    model_->redoRollEdit();
    EXPECT_TRUE(model_->rollLayout().items.empty());
    EXPECT_EQ(model_->selectedArtworkID(), std::nullopt);
    EXPECT_FALSE(model_->image().has_value());
    EXPECT_EQ(model_->settings(), settings);
}

TEST_F(RollHistoryTest, UndoAfterArrowKeysReturnsToTheSeriesStartAndRedoToTheNudgedPlace)
{
    const RollLayout start = model_->rollLayout();
    // Three arrow-key nudges in one series make a single undo step, so one undo returns to the
    // start.
    for (int step = 0; step < 3; ++step) {
        model_->nudgeSelectedArtwork(RollNudgeDirection::right, true);
    }
    const RollLayout nudged = model_->rollLayout();
    ASSERT_NE(nudged, start);
    model_->undoRollEdit();
    EXPECT_EQ(model_->rollLayout(), start);
    model_->redoRollEdit();
    EXPECT_EQ(model_->rollLayout(), nudged);
}

TEST_F(RollHistoryTest, TheMirrorUsesTheTurnedPixelSize)
{
    RollLayout layout;
    layout.append(makeArtwork("Turned", 30, 0, 0, 6000, 4000, 1), 0);
    // Placing the artwork copies its sizes into the document settings and image; the expected
    // values are compared exactly.
    place(layout, layout.items[0].id);
    EXPECT_EQ(model_->settings().widthMM, 889);
    EXPECT_EQ(model_->settings().heightMM, 1270);
    EXPECT_EQ(model_->settings().marginMM, 63.5);
    EXPECT_EQ(model_->image()->pixelWidth, 6000);
}

TEST_F(RollHistoryTest, OnlyACurrentPreviewIsUsedAndAMissingOneBlocksExport)
{
    // English fixes the language of the expected export messages.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Preview {
        const char* name;
        std::function<void(ImageMetadata&)> change;
        bool current;
    };
    const Preview previews[] = {
        {"matching", [](ImageMetadata&) {}, true},
        {"another file", [](ImageMetadata& p) { p.url = *FileURL::fromPath("/art/other.jpg"); }, false},
        {"another width", [](ImageMetadata& p) { ++p.pixelWidth; }, false},
        {"another height", [](ImageMetadata& p) { --p.pixelHeight; }, false},
    };
    const RollArtwork second = model_->rollLayout().items[1];
    for (const auto& [name, change, current] : previews) {
        SCOPED_TRACE(name);
        // Copies the cache, swaps in B's altered preview and writes it back, so each row sees only
        // its own change.
        auto cache = model_->artworkPreviews();
        ImageMetadata preview = previewOf(second);
        change(preview);
        cache.insert_or_assign(second.id, preview);
        VaskelModelTestAccess::setArtworkPreviews(*model_, cache);
        model_->selectArtwork(second.id);
        // A preview whose file, width or height no longer matches the artwork is not used, so
        // metadata, image and export all treat it as absent.
        EXPECT_EQ(model_->metadata(second) != nullptr, current);
        EXPECT_EQ(model_->image().has_value(), current);
        EXPECT_EQ(model_->rollExportIssue(),
                  current ? std::nullopt : std::optional<QString>("Cannot read the original: B. Relink the file."));
    }
    // With no previews at all the export issue names A, the first artwork of the layout.
    VaskelModelTestAccess::setArtworkPreviews(*model_, {});
    EXPECT_EQ(model_->rollExportIssue(), "Cannot read the original: A. Relink the file.");
    place(RollLayout{});
    // An empty layout reports the layout's own validation text instead of an unreadable original.
    EXPECT_EQ(model_->rollExportIssue(), RollLayout{}.exportValidationError());
}

TEST_F(RollHistoryTest, TheAdvisoryStartsJustPastTheDriversSinglePage)
{
    const double limit = 708.6614173228347;
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        // std::nextafter gives the next double above the limit, so the two lengths straddle the
        // boundary by one representable step.
        for (const double length : {limit, std::nextafter(limit, 1000.0)}) {
            // The artwork whose trim frame ends exactly at `length`.
            RollLayout layout;
            layout.items.push_back(makeArtwork("Long", 10));
            double& y = layout.items[0].yInches;
            // Subtracting the frame height can round, so the two loops below nudge y one
            // representable value at a time until the layout length equals `length` exactly.
            y = length - layout.items[0].trimRectInches().height;
            while (layout.lengthInches() < length) {
                y = std::nextafter(y, 1000.0);
            }
            while (layout.lengthInches() > length) {
                y = std::nextafter(y, 0.0);
            }
            ASSERT_EQ(layout.lengthInches(), length);
            VaskelModelTestAccess::setRollLayout(*model_, layout);
            // Exactly at the limit there is no advisory; one step past it, the text in the current
            // language appears.
            if (length == limit) {
                EXPECT_EQ(model_->rollAdvisory(), std::nullopt);
            } else {
                EXPECT_EQ(model_->rollAdvisory(),
                          localizedText("排版长度超过当前驱动已知的单页约 708.661 英寸。软件画板可继续延伸；实际打印需核对设备和分段方式。",
                                        "The layout exceeds the current driver’s known single-page length of about 708.661 "
                                        "inches. The canvas can extend further, but actual printing requires checking device "
                                        "limits and segmentation."));
            }
        }
    }
}

TEST_F(RollHistoryTest, PruningKeepsWhatUndoCanReachAndWarningsOfTheCurrentLayoutOnly)
{
    const RollArtwork removed = model_->rollLayout().items[2];
    const QString removedKey = QString::fromStdString(uuidText(removed.id));
    // Keys in the upper and lower case of the removed artwork's UUID text, a key that is not a
    // UUID, and a UUID of no artwork; pruning should keep only the first two.
    VaskelModelTestAccess::setSizingDescriptions(*model_,
                                                 {{removedKey, QStringLiteral("文件标注 300 ppi")},
                                                  {removedKey.toLower(), QStringLiteral("文件标注 300 ppi")},
                                                  {QStringLiteral("not a UUID"), QStringLiteral("x")},
                                                  {QString::fromStdString(uuidText(QUuid::createUuid())), QStringLiteral("gone")}});
    // A load warning for the artwork about to be removed; warnings follow the current layout only,
    // so it must go.
    VaskelModelTestAccess::setRollLoadWarnings(*model_, {{removed.id, QStringLiteral("C：missing")}});
    model_->removeArtwork(removed.id);
    runner_->finishAll();

    // The removed artwork is still reachable by undo, so its preview and sizing descriptions stay
    // while the stray keys are dropped.
    EXPECT_TRUE(model_->artworkPreviews().contains(removed.id));
    EXPECT_EQ(model_->sizingDescriptions(), (std::map<QString, QString>{{removedKey, QStringLiteral("文件标注 300 ppi")},
                                                                        {removedKey.toLower(), QStringLiteral("文件标注 300 ppi")}}));
    EXPECT_TRUE(model_->rollLoadWarnings().empty());

}

} // namespace
} // namespace vaskel
