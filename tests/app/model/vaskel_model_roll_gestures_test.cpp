/*
 * Tests the model's interactive roll edits. These are drags and handle resizes between
 * beginArrangeGesture and endArrangeGesture, and keyboard nudge series closed by endKeyboardNudge
 * or by an interruption. RollGestureTest starts the model with two artworks, the second selected.
 * A gesture or series keeps the layout from its start and, when it ends with a change, records
 * that snapshot as one undo step. Steps the layout engine refuses are reported on the save status
 * line, not in errorMessage. A held busy state blocks gestures and nudges; raising busy or
 * switching the tab first commits a running series.
 */
#include "app/model/vaskel_model.h"

#include "kit/layout/quarter_inch_artwork_sizing.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace vaskel {
namespace {

using testing::appendedLayout;
using testing::RollModelTest;
using Direction = RollNudgeDirection;

class RollGestureTest : public RollModelTest {
protected:
    RollGestureTest()
    {
        start();
        // A 40-inch artwork on top and a small one beside it.
        const RollLayout layout = appendedLayout({30, 10});
        place(layout, layout.items[1].id);
    }

    // The second artwork's id, which the constructor selects.
    const QUuid& small() const { return artworkAt(1).id; }
};

TEST_F(RollGestureTest, DragSnapsToQuarterInchesWithHalvesAwayFromZero)
{
    struct Snap {
        bool snapping;
        double requested;
        double placed;
    };
    // 41.125 lies exactly halfway between 41 and 41.25 and snaps up to 41.25. The double just
    // below it snaps to 41. 41.375 snaps to 41.5. With snapping off, 41.125 stays as given. -0.125
    // lands at 0, not the -0.25 that rounding away from zero alone would give.
    const Snap snaps[] = {
        {true, 41.125, 41.25}, {true, std::nextafter(41.125, 0.0), 41}, {true, 41.375, 41.5},
        {false, 41.125, 41.125}, {true, -0.125, 0},
    };
    model_->beginArrangeGesture();
    for (const auto& [snapping, requested, placed] : snaps) {
        SCOPED_TRACE(requested);
        model_->setRollSnapToQuarter(snapping);
        model_->dragArtwork(small(), requested, 0);
        EXPECT_EQ(artworkAt(1).xInches, placed);
    }
    // A step the engine refuses goes to the status line and selects nothing; one it takes selects
    // the dragged artwork.
    const RollLayout before = model_->rollLayout();
    // A NaN position is refused. The expected text comes from the same move on a copy of the
    // layout.
    model_->dragArtwork(artworkAt(0).id, std::nan(""), 0);
    EXPECT_EQ(model_->rollLayout(), before);
    EXPECT_EQ(model_->rollSaveMessage(),
              ErrorText::describe(thrownBy([&] { RollLayout(before).move(before.items[0].id, std::nan(""), 0); })));
    EXPECT_EQ(model_->selectedArtworkID(), small());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    model_->dragArtwork(artworkAt(0).id, 0, 0);
    EXPECT_EQ(model_->selectedArtworkID(), artworkAt(0).id);
    model_->endArrangeGesture();
}

// Dragging the small artwork down to 5, 50 and 500 inches never changes the roll length; the
// artwork stops flush with the roll's end. No undo step and no write happen until the gesture
// ends. The end then adds one step, holding the layout from before the drag.
TEST_F(RollGestureTest, ADragIsOneUndoStepAndOneWriteAndNeverLengthensTheRoll)
{
    const RollLayout start = model_->rollLayout();
    const double length = start.lengthInches();
    model_->beginArrangeGesture();
    for (const double y : {5.0, 50.0, 500.0}) {
        model_->dragArtwork(small(), 45, y);
        EXPECT_EQ(model_->rollLayout().lengthInches(), length);
    }
    EXPECT_EQ(artworkAt(1).yInches, length - artworkAt(1).trimRectInches().height);
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_EQ(takeWrites(), 0);
    model_->endArrangeGesture();
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(model_->rollUndo().back(), start);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_FALSE(model_->arrangingGesture());
    EXPECT_EQ(model_->rollGestureFrameLength(), std::nullopt);

    // Dragged back where it was (off the quarter-inch grid): no step, but still one write.
    const RollArtwork dragged = artworkAt(1);
    model_->setRollSnapToQuarter(false);
    model_->beginArrangeGesture();
    model_->dragArtwork(small(), 10, 10);
    model_->dragArtwork(small(), dragged.xInches, dragged.yInches);
    EXPECT_EQ(artworkAt(1), dragged);
    model_->endArrangeGesture();
    // The undo count stays at one, so returning to the start adds no step, yet the end still
    // writes once.
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(takeWrites(), 1);
}

// A second begin during a gesture keeps the first snapshot. Drag and resize steps while busy are
// ignored. Two ends produce one step and one write, and a begin while busy starts no gesture.
TEST_F(RollGestureTest, GestureStepsAreRefusedWhileBusyAndABeginDuringAGestureKeepsTheFirstSnapshot)
{
    const RollLayout start = model_->rollLayout();
    model_->beginArrangeGesture();
    model_->dragArtwork(small(), 40, 0);
    model_->beginArrangeGesture();
    EXPECT_EQ(model_->rollGestureInitialLayout(), start);
    {
        const BusyHold hold = model_->holdBusy();
        const RollLayout before = model_->rollLayout();
        model_->dragArtwork(small(), 45, 0);
        model_->resizeArtworkGesture(small(), 12);
        EXPECT_EQ(model_->rollLayout(), before);
    }
    model_->endArrangeGesture();
    model_->endArrangeGesture();
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(takeWrites(), 1);

    const BusyHold hold = model_->holdBusy();
    model_->beginArrangeGesture();
    EXPECT_FALSE(model_->arrangingGesture());
}

TEST_F(RollGestureTest, HandleResizeSizesWithinTheRollRightOfTheArtworkAndTheFrameOnlyGrows)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // The small artwork's left trim edge 40 inches from the roll's left edge, its frame ending
    // where the roll ends.
    model_->moveArtwork(small(), 40, 100);
    const RollArtwork artwork = artworkAt(1);
    const double length = model_->rollLayout().lengthInches();
    model_->beginArrangeGesture();
    EXPECT_EQ(model_->rollGestureFrameLength(), length);

    model_->resizeArtworkGesture(small(), 15);
    EXPECT_EQ(artworkAt(1).widthInches, 15);
    const double grown = model_->rollLayout().lengthInches();
    EXPECT_GT(grown, length);
    EXPECT_EQ(model_->rollGestureFrameLength(), grown);

    // As on a 20-inch roll: 16 inches plus the borders do not fit.
    model_->resizeArtworkGesture(small(), 16);
    EXPECT_EQ(artworkAt(1).widthInches, 15);
    // The expected text comes from sizing the same artwork to 16 inches within the 20 inches left
    // right of it.
    EXPECT_EQ(model_->rollSaveMessage(),
              ErrorText::describe(thrownBy([&] {
                  QuarterInchArtworkSizing::size(artwork, 16, QuarterInchArtworkSizing::Dimension::width, 20,
                                                 QuarterInchArtworkSizing::Strategy::bothDimensions);
              })));
    EXPECT_EQ(model_->errorMessage(), std::nullopt);

    model_->resizeArtworkGesture(small(), 6);
    EXPECT_EQ(artworkAt(1).widthInches, 6);
    EXPECT_EQ(model_->rollGestureFrameLength(), grown);
    model_->endArrangeGesture();
    // Two steps: one from moveArtwork, one from the resize gesture.
    EXPECT_EQ(model_->rollUndo().size(), 2U);
}

TEST_F(RollGestureTest, ANudgeSeriesIsOneUndoStepAndOneWriteUnlessItEndsWhereItBegan)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    model_->moveArtwork(small(), 40, 0);
    const RollLayout start = model_->rollLayout();
    takeWrites();
    // Three steps right and one left is a net two steps. 40 becomes 40.02, so a non-large nudge
    // moves 0.01 inch.
    for (const Direction direction : {Direction::right, Direction::right, Direction::right, Direction::left}) {
        model_->nudgeSelectedArtwork(direction, false);
    }
    // The single step so far is the moveArtwork; the series is not recorded or written until it
    // ends.
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(takeWrites(), 0);
    // Compared with a tolerance because the sums of 0.01 steps are not exact in binary floating
    // point.
    EXPECT_TRUE(std::abs(artworkAt(1).xInches - 40.02) < 1e-9);
    EXPECT_EQ(model_->message(), "Keyboard adjustment: 40.02 in from the roll left, 0 in from the roll start.");
    model_->endKeyboardNudge();
    EXPECT_EQ(model_->rollUndo().size(), 2U);
    EXPECT_EQ(takeWrites(), 1);
    model_->undoRollEdit();
    EXPECT_EQ(model_->rollLayout(), start);

    // Back where it began: nothing recorded, nothing written.
    model_->moveArtwork(small(), 0, std::nullopt);
    takeWrites();
    const std::size_t steps = model_->rollUndo().size();
    // A large nudge right and then left returns to x 0, so ending the series records nothing and
    // writes nothing.
    model_->nudgeSelectedArtwork(Direction::right, true);
    model_->nudgeSelectedArtwork(Direction::left, true);
    model_->endKeyboardNudge();
    EXPECT_EQ(model_->rollUndo().size(), steps);
    EXPECT_EQ(takeWrites(), 0);
}

TEST_F(RollGestureTest, RaisingBusyOrSwitchingTheTabCommitsTheSeriesFirst)
{
    // Each interruption must end a three-step nudge series. Some, such as rotate, add their own
    // step and write, hence the at-least checks. The undo entry at the series' index must still be
    // the layout from before the series.
    const std::function<void(VaskelModel&)> interruptions[] = {
        [](VaskelModel& m) { m.holdBusy().release(); },
        [](VaskelModel& m) { m.setTab(1); },
        [](VaskelModel& m) { m.setBatchSizingPresented(true); },
        [](VaskelModel& m) { m.beginArrangeGesture(); },
        [](VaskelModel& m) { m.rotateSelectedArtwork(); },
    };
    for (const auto& interrupt : interruptions) {
        // Resets the tab, batch sheet and any gesture so every interruption starts from the same
        // state.
        model_->setTab(0);
        model_->setBatchSizingPresented(false);
        model_->endArrangeGesture();
        const std::size_t steps = model_->rollUndo().size();
        const RollLayout start = model_->rollLayout();
        takeWrites();
        for (int step = 0; step < 3; ++step) {
            model_->nudgeSelectedArtwork(Direction::down, false);
        }
        interrupt(*model_);
        EXPECT_EQ(model_->rollKeyboardInitialLayout(), std::nullopt);
        EXPECT_GE(model_->rollUndo().size(), steps + 1);
        EXPECT_EQ(model_->rollUndo()[steps], start);
        EXPECT_GE(takeWrites(), 1);
    }
}

TEST_F(RollGestureTest, NudgesAreIgnoredWhenTheyCannotApply)
{
    struct Ignored {
        const char* name;
        std::function<void(VaskelModel&)> prepare;
    };
    const Ignored cases[] = {
        {"print queue tab", [](VaskelModel& m) { m.setTab(1); }},
        {"batch sheet open", [](VaskelModel& m) { m.setBatchSizingPresented(true); }},
        {"gesture running", [](VaskelModel& m) { m.beginArrangeGesture(); }},
        {"nothing selected", [](VaskelModel& m) { VaskelModelTestAccess::setSelectedArtworkID(m, std::nullopt); }},
        {"at the left edge",
         [](VaskelModel& m) { VaskelModelTestAccess::setSelectedArtworkID(m, m.rollLayout().items[0].id); }},
    };
    // Each case must leave the layout, the series snapshot and the message untouched. The lines
    // after the checks restore the tab, sheet, gesture and selection for the next case.
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        prepare(*model_);
        VaskelModelTestAccess::setMessage(*model_, QStringLiteral("before"));
        const RollLayout before = model_->rollLayout();
        model_->nudgeSelectedArtwork(Direction::left, true);
        EXPECT_EQ(model_->rollLayout(), before);
        EXPECT_EQ(model_->rollKeyboardInitialLayout(), std::nullopt);
        EXPECT_EQ(model_->message(), QStringLiteral("before"));
        model_->setTab(0);
        model_->setBatchSizingPresented(false);
        model_->endArrangeGesture();
        VaskelModelTestAccess::setSelectedArtworkID(*model_, small());
    }
    // A held busy state blocks nudges as well.
    const BusyHold hold = model_->holdBusy();
    const RollLayout before = model_->rollLayout();
    model_->nudgeSelectedArtwork(Direction::right, true);
    EXPECT_EQ(model_->rollLayout(), before);
}

TEST_F(RollGestureTest, ANudgeTheEngineRefusesGoesToTheStatusLine)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // This first nudge opens a series and captures its bounds. The layout is then replaced with
    // one whose second artwork sits at y 100, beyond those bounds, so the next nudge is refused.
    // The series stays open.
    model_->nudgeSelectedArtwork(Direction::right, false);
    // Something made the roll longer than it was when the series began.
    RollLayout longer = model_->rollLayout();
    longer.items[1].yInches = 100;
    VaskelModelTestAccess::setRollLayout(*model_, longer);
    model_->nudgeSelectedArtwork(Direction::right, false);
    EXPECT_EQ(model_->rollLayout(), longer);
    EXPECT_EQ(model_->rollSaveMessage(), "The artwork lies outside the canvas bounds captured for this keyboard nudge.");
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_TRUE(model_->rollKeyboardInitialLayout().has_value());
}

TEST_F(RollGestureTest, ThePositionLineUsesTheLocaleWithoutTrailingZeros)
{
    // A German default locale gives a comma decimal separator in both languages. 12.4 plus one 0.1
    // large step prints as 12,5, and 2.9 plus 0.1 prints as 3, with no trailing zeros.
    const ScopedDefaultLocale german("de_DE");
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        model_->moveArtwork(small(), 12.4, 2.9);
        model_->nudgeSelectedArtwork(Direction::right, true);
        model_->nudgeSelectedArtwork(Direction::down, true);
        EXPECT_EQ(model_->message(), localizedText("键盘微调：距卷左侧 12,5 英寸，距卷首 3 英寸。",
                                                   "Keyboard adjustment: 12,5 in from the roll left, 3 in from the roll start."));
    }
}

} // namespace
} // namespace vaskel
