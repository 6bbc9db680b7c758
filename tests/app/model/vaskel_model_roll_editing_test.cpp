/*
 * Checks VaskelModel's roll-layout editing: changing the roll width, removing an artwork and
 * packing the roll, all of which run as background jobs; sizing, moving and duplicating artworks;
 * and the arrangement gap. A background result is applied only to the layout the job started from.
 * A refused command leaves the layout, the undo depth and the selection as they were. Accepted
 * edits add one undo step and one autosave write. RollModelTest supplies the runner, the autosave,
 * takeWrites (the count of writes since the last call) and helpers to place a layout. Most
 * expected texts come from localizedText, so each case can run in every language.
 */
#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/layout/quarter_inch_artwork_sizing.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "error_dismissal.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace vaskel {
namespace {

using testing::appendedLayout;
using testing::makeArtwork;
using testing::RollModelTest;

// Starts every test with three artworks placed on the roll.
class RollEditingTest : public RollModelTest {
protected:
    RollEditingTest() { startWithThreeArtworks(); }

    // The state a refused or discarded command must leave as it was.
    struct Snapshot {
        RollLayout layout;
        std::size_t undoSteps;
        std::optional<QUuid> selection;

        // The defaulted comparison lets one EXPECT_EQ check the layout, the undo depth and the
        // selection together.
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    Snapshot snapshot() const { return {model_->rollLayout(), model_->rollUndo().size(), model_->selectedArtworkID()}; }
};

QString widthRangeText()
{
    return localizedText("画布宽度必须大于 5 英寸且不超过 iPF9400 的 60 英寸幅宽。",
                         "Canvas width must be greater than 5 inches and no wider than the iPF9400’s 60-inch capacity.");
}

QString widthUnchangedText()
{
    return localizedText("画布宽度与原排版保持原样；请先调整放不下的作品尺寸。",
                         "The canvas width and original layout are unchanged. Resize artworks that do not fit before trying again.");
}

QString removalUnfinishedText()
{
    return localizedText("本次移除与自动补位未完成，原排版保留。",
                         "Removal and repacking could not be completed. The original layout is retained.");
}

// The width must be greater than 5 and at most 60. The next double above 5 and 60 itself are
// accepted, while 5, the next double above 60, both infinities and NaN are refused. An open
// keyboard nudge series is committed as one undo step and one write, whether or not the width is
// accepted.
TEST_F(RollEditingTest, WidthsOutsideTheRollAreRefusedAndStillCommitANudgeSeries)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Width {
        double width;
        bool accepted;
    };
    const Width widths[] = {
        {5, false}, {std::nextafter(5.0, 6.0), true}, {44.5, true}, {60, true}, {std::nextafter(60.0, 61.0), false},
        {-inf, false}, {inf, false}, {std::nan(""), false},
    };
    VaskelModelTestAccess::setRollLayout(*model_, appendedLayout({20, 15, 10}, 30));
    VaskelModelTestAccess::setSelectedArtworkID(*model_, artworkAt(2).id);
    // Each language runs the whole table, so every refusal text is checked in each one.
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const auto& [width, accepted] : widths) {
            SCOPED_TRACE(std::to_string(width) + " in " + std::string(language.rawValue()));
            testing::dismissAllErrors(*model_);
            // A nudge opens a keyboard series; the assertion below makes sure it is open before
            // the width change.
            model_->nudgeSelectedArtwork(RollNudgeDirection::right, false);
            ASSERT_TRUE(model_->rollKeyboardInitialLayout().has_value());
            const std::size_t steps = model_->rollUndo().size();
            takeWrites();

            model_->changeRollWidth(width);
            // The series became its own undo step, written once, whatever the width.
            EXPECT_EQ(model_->rollKeyboardInitialLayout(), std::nullopt);
            EXPECT_EQ(model_->rollUndo().size(), steps + 1);
            EXPECT_EQ(takeWrites(), 1);
            EXPECT_EQ(model_->busy(), accepted);
            // Only an accepted width queues a job, at user-initiated priority; a refused one stays
            // synchronous.
            EXPECT_EQ(runner_->waitingJobs(), accepted ? 1U : 0U);
            EXPECT_EQ(model_->errorMessage(), accepted ? std::nullopt : std::optional(widthRangeText()));
            if (accepted) {
                EXPECT_EQ(runner_->waitingPriorities(), std::vector{BackgroundPriority::userInitiated});
                EXPECT_EQ(model_->message(), localizedText("正在按新的画布宽度重新排版，保留各作品实际尺寸…",
                                                           "Rearranging for the new canvas width while keeping each artwork’s physical size…"));
                // Artworks that cannot fit a narrow roll end in the engine's refusal.
                runner_->finishAll();
                EXPECT_FALSE(model_->busy());
                // The finished job may have changed the layout or selection, so both are reset
                // before the next width.
                VaskelModelTestAccess::setRollLayout(*model_, appendedLayout({20, 15, 10}, 30));
                VaskelModelTestAccess::setSelectedArtworkID(*model_, artworkAt(2).id);
            }
        }
    }
}

// Asking for 60, the width the fixture's layout already has, changes nothing: no message, no job,
// and the nudge series stays open.
TEST_F(RollEditingTest, TheCurrentWidthAgainDoesNothingAndLeavesTheSeriesOpen)
{
    model_->nudgeSelectedArtwork(RollNudgeDirection::down, false);
    model_->nudgeSelectedArtwork(RollNudgeDirection::right, false);
    VaskelModelTestAccess::setMessage(*model_, QStringLiteral("before"));
    const Snapshot before = snapshot();
    model_->changeRollWidth(60);
    EXPECT_TRUE(model_->rollKeyboardInitialLayout().has_value());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(model_->message(), QStringLiteral("before"));
    EXPECT_EQ(runner_->waitingJobs(), 0U);
}

// Each background command is checked four ways: applied when the layout is unchanged at
// completion, discarded when it changed meanwhile, refused by the engine, and dropped after a
// stop.
TEST_F(RollEditingTest, BackgroundPackingAppliesItsResultOnlyToTheLayoutItStartedFrom)
{
    const ScopedDefaultLocale german("de_DE");
    struct Background {
        const char* name;
        std::function<void(VaskelModel&)> start;
        QString discarded;
        // What the outcome line says when the result is not applied; nothing leaves it as it was.
        std::optional<QString> unfinished;
    };
    const QString before = QStringLiteral("before");
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        const QString arrangeAgain = localizedText("排版已发生改变，请重新排列。", "The layout has changed. Arrange it again.");
        const Background commands[] = {
            {"width change", [](VaskelModel& m) { m.changeRollWidth(44.5); },
             localizedText("排版已发生改变，请重新输入画布宽度。", "The layout has changed. Enter the canvas width again."),
             widthUnchangedText()},
            {"removal", [](VaskelModel& m) { m.removeArtwork(m.rollLayout().items[1].id); },
             localizedText("排版已发生改变，请重新移除作品。", "The layout has changed. Remove the artwork again."),
             removalUnfinishedText()},
            {"tight packing", [](VaskelModel& m) { m.arrangeRoll(true); }, arrangeAgain, std::nullopt},
            {"packing with the gap", [](VaskelModel& m) { m.arrangeRoll(false); }, arrangeAgain, std::nullopt},
        };
        for (const auto& [name, command, discarded, unfinished] : commands) {
            SCOPED_TRACE(std::string(name) + " in " + std::string(language.rawValue()));
            // C shelved below the others, so that every command moves something.
            RollLayout layout = appendedLayout({20, 15, 10});
            layout.items[2].xInches = 0;
            layout.items[2].yInches = 40;
            VaskelModelTestAccess::setArrangementGap(*model_, 1);

            // Applied: the layout is still the one the packing started from.
            place(layout, layout.items[0].id);
            const std::size_t steps = model_->rollUndo().size();
            takeWrites();
            // Nothing changes at the run step; the result and the busy state only change when the
            // job completes.
            command(*model_);
            EXPECT_TRUE(model_->busy());
            runner_->runNext();
            EXPECT_TRUE(model_->busy());
            EXPECT_EQ(model_->rollLayout(), layout) << "nothing changes before the completion";
            runner_->completeNext();
            EXPECT_FALSE(model_->busy());
            EXPECT_NE(model_->rollLayout(), layout);
            EXPECT_EQ(model_->rollUndo().size(), steps + 1);
            // The undo step holds the layout the command started from.
            EXPECT_EQ(model_->rollUndo().back(), layout);
            EXPECT_EQ(takeWrites(), 1);
            EXPECT_EQ(RollWorkspaceFile::read(autosave()).layout, model_->rollLayout());
            EXPECT_EQ(model_->errorMessage(), std::nullopt);

            // Discarded: something wrote the layout while the packing ran.
            VaskelModelTestAccess::setArrangementGap(*model_, 1);
            place(layout, layout.items[0].id);
            VaskelModelTestAccess::setMessage(*model_, before);
            command(*model_);
            runner_->runNext();
            // A different layout written between the run and the completion makes the model
            // discard the result.
            RollLayout written = layout;
            written.items[2].xInches = 40;
            VaskelModelTestAccess::setRollLayout(*model_, written);
            runner_->completeNext();
            EXPECT_FALSE(model_->busy());
            EXPECT_EQ(model_->rollLayout(), written);
            EXPECT_EQ(model_->rollUndo().size(), steps + 1);
            // The gap of 1 survives, even where a tight packing that was applied would have set it
            // to zero.
            EXPECT_EQ(model_->arrangementGap(), 1);
            EXPECT_EQ(model_->errorMessage(), discarded);
            EXPECT_EQ(model_->message(), unfinished.value_or(before));
            // A discarded result writes nothing; the outcome line falls back to the command's
            // unfinished text or stays untouched.
            EXPECT_EQ(takeWrites(), 0);

            // Refused by the engine: a layout of an unsupported version.
            RollLayout unsupported = layout;
            // Schema version 2 makes the engine refuse. The expected text is what ErrorText gives
            // for the exception the engine throws on the same layout.
            unsupported.schemaVersion = 2;
            place(unsupported, layout.items[0].id);
            testing::dismissAllErrors(*model_);
            VaskelModelTestAccess::setMessage(*model_, before);
            command(*model_);
            runner_->finishAll();
            EXPECT_FALSE(model_->busy());
            EXPECT_EQ(model_->rollLayout(), unsupported);
            EXPECT_EQ(model_->errorMessage(),
                      ErrorText::describe(thrownBy([&] { RollLayout(unsupported).optimizeArrangement(true, 0); })));
            EXPECT_EQ(model_->message(), unfinished.value_or(before));

            // Stopped by quitting: nothing is applied, and busy drops with the dropped completion.
            place(layout, layout.items[0].id);
            testing::dismissAllErrors(*model_);
            command(*model_);
            // After the stop the completion is dropped, yet busy still clears and the layout stays
            // as placed.
            model_->stopBackgroundWork();
            runner_->finishAll();
            EXPECT_FALSE(model_->busy());
            EXPECT_EQ(model_->rollLayout(), layout);
            EXPECT_EQ(model_->errorMessage(), std::nullopt);
            // A stopped model starts no more work, so a new one is built for the next command.
            model_.reset();
            start();
        }
    }
}

TEST_F(RollEditingTest, AWidthChangeReportsTheNewLabelsAndAnEngineRefusal)
{
    // The German default locale makes the width appear as "44,5" in the message, while the
    // language stays English.
    const ScopedDefaultLocale german("de_DE");
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    model_->changeRollWidth(44.5);
    runner_->finishAll();
    EXPECT_EQ(model_->rollLayout().widthInches, 44.5);
    EXPECT_EQ(model_->message(), "Rearranged for a 44,5-inch canvas, " + model_->rollLengthLabel()
                                     + " inches long. Artwork sizes and 2.5-inch borders on every side are preserved. Undo "
                                       "in one step.");

    // An artwork wider than the new roll allows.
    const RollLayout before = model_->rollLayout();
    // At 12 inches some artwork no longer fits, so the layout stays as it was and the engine's own
    // error text is shown.
    model_->changeRollWidth(12);
    runner_->finishAll();
    EXPECT_EQ(model_->rollLayout(), before);
    EXPECT_EQ(model_->errorMessage(), ErrorText::describe(thrownBy([&] { RollLayout(before).changeRollWidth(12, true); })));
    EXPECT_EQ(model_->message(), widthUnchangedText());
    EXPECT_FALSE(model_->busy());
}

// After a removal, the artwork now at the removed index is selected, or the new last one when the
// last was removed. Removing the only artwork leaves nothing selected.
TEST_F(RollEditingTest, RemovalSelectsByTheRemovedPlaceAndCountsWhatIsLeft)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Removal {
        const char* name;
        std::size_t removed;
        std::optional<std::size_t> selectedBefore;
        // The title selected afterwards.
        std::optional<QString> selectedAfter;
    };
    const Removal removals[] = {
        {"the selected last artwork", 2, 2, QStringLiteral("B")},
        {"the selected first artwork", 0, 0, QStringLiteral("B")},
        {"another artwork than the selected one", 1, 2, QStringLiteral("C")},
        {"with nothing selected", 1, std::nullopt, QStringLiteral("C")},
    };
    for (const auto& [name, removed, selectedBefore, selectedAfter] : removals) {
        SCOPED_TRACE(name);
        const RollLayout layout = appendedLayout({20, 15, 10});
        place(layout, selectedBefore ? std::optional(layout.items[*selectedBefore].id) : std::nullopt);
        model_->removeArtwork(layout.items[removed].id);
        EXPECT_EQ(model_->message(), "Removing " + layout.items[removed].title + " and repacking the remaining artworks…");
        runner_->finishAll();
        EXPECT_EQ(model_->selectedArtwork()->title, selectedAfter);
        EXPECT_EQ(model_->message(), "Removed " + layout.items[removed].title + " and repacked the remaining 2 artworks. Roll length: "
                                         + model_->rollLengthLabel() + " in. Undo in one step.");
    }
    const RollLayout one = appendedLayout({20});
    place(one, one.items[0].id);
    model_->removeArtwork(one.items[0].id);
    runner_->finishAll();
    EXPECT_EQ(model_->selectedArtworkID(), std::nullopt);
    EXPECT_EQ(model_->message(), "Removed A. The canvas is empty. The original file is retained. You can undo this.");
}

// Width changes and removals are refused while the batch sizing sheet is open or an arrange
// gesture runs. While busy is held, every editing command below is silently ignored.
TEST_F(RollEditingTest, LongCommandsAreRefusedWhileBusyTheBatchSheetIsOpenOrAGestureRuns)
{
    const std::function<void()> blockers[] = {
        [this] { model_->setBatchSizingPresented(true); },
        [this] { model_->beginArrangeGesture(); },
    };
    for (const auto& block : blockers) {
        block();
        model_->changeRollWidth(44);
        model_->removeArtwork(artworkAt(0).id);
        EXPECT_EQ(runner_->waitingJobs(), 0U);
        // Both blockers are cleared after each round, so the next round tests only its own
        // blocker.
        model_->setBatchSizingPresented(false);
        model_->endArrangeGesture();
    }
    // The hold keeps the model busy until it goes out of scope at the end of the test.
    const BusyHold hold = model_->holdBusy();
    const Snapshot before = snapshot();
    VaskelModelTestAccess::setMessage(*model_, QStringLiteral("before"));
    model_->changeRollWidth(44);
    model_->removeArtwork(artworkAt(0).id);
    model_->arrangeRoll(true);
    model_->resizeArtworkWidth(artworkAt(0).id, 10);
    model_->scaleArtwork(artworkAt(0).id, 50);
    model_->rotateSelectedArtwork();
    model_->fitSelectedArtwork();
    model_->restoreSelectedNaturalSize();
    model_->moveArtwork(artworkAt(0).id, 40, 0);
    model_->duplicateSelectedArtwork();
    // No change, message or error: a busy refusal is silent.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(model_->message(), QStringLiteral("before"));
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(runner_->waitingJobs(), 0U);
}

// A tight packing that does not move anything adds no undo step, but it still sets the gap to zero
// and writes once.
TEST_F(RollEditingTest, PackingATightRollRecordsNothingButZeroesTheGapAndWritesOnce)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QString packedText = "Packed at the current sizes, prioritizing empty spaces. Each artwork keeps a 2.5-inch border on every "
                           "side, with no extra blank canvas at the bottom.";
    RollLayout packed = model_->rollLayout();
    packed.autoArrange(0);
    place(packed);
    VaskelModelTestAccess::setArrangementGap(*model_, 2);
    model_->arrangeRoll(true);
    runner_->finishAll();
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_EQ(model_->arrangementGap(), 0);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(model_->message(), packedText);

    // With the custom gap the artworks move apart: one step, one write with that gap.
    model_->setRollGap(2);
    takeWrites();
    model_->arrangeRoll(false);
    runner_->finishAll();
    // The expected layout is computed by the engine itself with a gap of 2, and must differ from
    // the tight one for the step to mean anything.
    RollLayout spaced = packed;
    spaced.autoArrange(2);
    ASSERT_NE(spaced, packed);
    EXPECT_EQ(model_->rollLayout(), spaced);
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(takeWrites(), 1);

    // Tight again: one step and the zero gap in the same write.
    model_->arrangeRoll(true);
    runner_->finishAll();
    EXPECT_EQ(model_->rollLayout(), packed);
    EXPECT_EQ(model_->rollUndo().size(), 2U);
    EXPECT_EQ(takeWrites(), 1);
    // The zero gap reaches the autosave in the same single write as the repacked layout.
    EXPECT_EQ(RollWorkspaceFile::read(autosave()).gapInches, 0);
    EXPECT_EQ(model_->message(), packedText);
}

// The gap accepts finite values of zero or more. Negative zero is stored as positive zero, while
// negatives, infinity and NaN are refused with a localized error and no write.
TEST_F(RollEditingTest, TheGapTakesFiniteNonNegativeValuesOnly)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        struct Gap {
            double gap;
            bool accepted;
        };
        for (const auto& [gap, accepted] : {Gap{1.5, true}, Gap{0, true}, Gap{-0.0, true}, Gap{-0.5, false}, Gap{inf, false},
                                             Gap{std::nan(""), false}}) {
            SCOPED_TRACE(gap);
            // Each case starts from 3, so a refused value can be seen to leave the gap unchanged.
            VaskelModelTestAccess::setArrangementGap(*model_, 3);
            testing::dismissAllErrors(*model_);
            takeWrites();
            model_->setRollGap(gap);
            EXPECT_EQ(takeWrites(), accepted ? 1 : 0);
            if (accepted) {
                EXPECT_EQ(model_->arrangementGap(), gap);
                EXPECT_FALSE(std::signbit(model_->arrangementGap()));
                EXPECT_EQ(model_->errorMessage(), std::nullopt);
            } else {
                EXPECT_EQ(model_->arrangementGap(), 3);
                EXPECT_EQ(model_->errorMessage(), localizedText("排版间距必须为非负的有效英寸数值。",
                                                                "The layout gap must be a valid value of zero or greater, in inches."));
            }
        }
    }
    // Busy does not matter to the gap.
    const BusyHold hold = model_->holdBusy();
    // Unlike the layout commands, the gap can be changed while busy is held.
    model_->setRollGap(0.5);
    EXPECT_EQ(model_->arrangementGap(), 0.5);
}

// The last field is the width each command asks the quarter-inch sizing for, and the result must
// equal the sizing's answer for that width. Height 10 becomes width 15 because of the fixture
// artwork's proportions. Fit and the reference size of a 70-inch original both stop at 55: the
// 60-inch roll minus a 2.5-inch border on each side.
TEST_F(RollEditingTest, SizingCommandsAskForTheRightWidthOnTheQuarterInchGrid)
{
    struct Sizing {
        const char* name;
        RollArtwork artwork;
        std::function<void(VaskelModel&, const QUuid&)> command;
        double width;
    };
    const Sizing sizings[] = {
        {"width", makeArtwork("W", 20), [](VaskelModel& m, const QUuid& id) { m.resizeArtworkWidth(id, 12.3); }, 12},
        {"height", makeArtwork("H", 20), [](VaskelModel& m, const QUuid& id) { m.resizeArtworkHeight(id, 10); }, 15},
        {"100 % of a turned artwork", makeArtwork("T", 20, 0, 0, 3000, 2000, 1),
         [](VaskelModel& m, const QUuid& id) { m.scaleArtwork(id, 100); }, 20.0 / 3},
        {"50 %", makeArtwork("S", 20), [](VaskelModel& m, const QUuid& id) { m.scaleArtwork(id, 50); }, 5},
        {"fit", makeArtwork("F", 20), [](VaskelModel& m, const QUuid&) { m.fitSelectedArtwork(); }, 55},
        {"reference size of a 70-inch original", makeArtwork("R", 20, 0, 0, 21000, 14000),
         [](VaskelModel& m, const QUuid&) { m.restoreSelectedNaturalSize(); }, 55},
        {"reference size of a 10-inch original", makeArtwork("N", 20),
         [](VaskelModel& m, const QUuid&) { m.restoreSelectedNaturalSize(); }, 10},
    };
    for (const auto& [name, artwork, command, width] : sizings) {
        SCOPED_TRACE(name);
        RollLayout layout;
        layout.append(artwork, 0);
        place(layout, artwork.id);
        // The sizing is asked against the 60-inch roll width, for both dimensions.
        const auto expected = QuarterInchArtworkSizing::size(artwork, width, QuarterInchArtworkSizing::Dimension::width, 60,
                                                             QuarterInchArtworkSizing::Strategy::bothDimensions);
        command(*model_, artwork.id);
        EXPECT_EQ(artworkAt(0).widthInches, expected.widthInches);
        EXPECT_EQ(model_->errorMessage(), std::nullopt);
    }
}

// A sizing refusal is reported with the text the sizing engine throws for the same arguments. The
// layout, the undo history and the selection stay as they were, and nothing is written.
TEST_F(RollEditingTest, AFailedEditReportsTheEnginesMessageAndRecordsNothing)
{
    const RollArtwork first = artworkAt(0);
    struct Failure {
        const char* name;
        std::function<void(VaskelModel&)> command;
        std::function<void()> engine;
    };
    const Failure failures[] = {
        {"a width beyond the roll", [&](VaskelModel& m) { m.resizeArtworkWidth(first.id, 58); },
         [&] {
             QuarterInchArtworkSizing::size(first, 58, QuarterInchArtworkSizing::Dimension::width, 60,
                                            QuarterInchArtworkSizing::Strategy::bothDimensions);
         }},
        {"a negative scale", [&](VaskelModel& m) { m.scaleArtwork(first.id, -10); },
         [&] {
             // A scale percentage becomes a width of that percentage of the natural width: -10 %
             // gives a negative width.
             QuarterInchArtworkSizing::size(first, -10 * first.naturalWidthInches() / 100,
                                            QuarterInchArtworkSizing::Dimension::width, 60,
                                            QuarterInchArtworkSizing::Strategy::bothDimensions);
         }},
    };
    for (const auto& [name, command, engine] : failures) {
        SCOPED_TRACE(name);
        const Snapshot before = snapshot();
        takeWrites();
        testing::dismissAllErrors(*model_);
        command(*model_);
        EXPECT_EQ(model_->errorMessage(), ErrorText::describe(thrownBy(engine)));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(takeWrites(), 0);
    }
}

// A typed position is clamped so that the artwork's trim frame stays on the roll at its current
// length, and an absent coordinate is left unchanged. A position that is not a finite number is
// reported as an error, even while busy.
TEST_F(RollEditingTest, TypedPositionsStayOnTheCurrentRollAndMustBeNumbers)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const RollArtwork third = artworkAt(2);
    // Beyond the roll end: the trim frame ends at the current roll end.
    const double length = model_->rollLayout().lengthInches();
    model_->moveArtwork(third.id, std::nullopt, 500);
    // A y of 500 ends the trim frame at the current roll end: its top sits one trim height above
    // the length.
    EXPECT_EQ(artworkAt(2).yInches, length - third.trimRectInches().height);
    EXPECT_EQ(artworkAt(2).xInches, third.xInches);
    // The tallest artwork at the top cannot go lower.
    model_->moveArtwork(artworkAt(0).id, 50, 30);
    EXPECT_EQ(artworkAt(0).yInches, 0);
    // x 50 is clamped to 35 and y 30 to 0, since the tallest artwork at the top defines the roll
    // length.
    EXPECT_EQ(artworkAt(0).xInches, 35);

    const Snapshot before = snapshot();
    // Valid moves are silently ignored while busy, so the error below shows that the number check
    // comes before the busy check.
    const BusyHold hold = model_->holdBusy();
    for (const auto& [x, y] : {std::pair<std::optional<double>, std::optional<double>>{std::nan(""), std::nullopt},
                               {std::nullopt, std::numeric_limits<double>::infinity()}}) {
        testing::dismissAllErrors(*model_);
        model_->moveArtwork(third.id, x, y);
        EXPECT_EQ(model_->errorMessage(), "Position must be a valid value in inches.");
    }
    EXPECT_EQ(snapshot(), before);
}

// A duplicate is appended with a new id, the same source and width, and is selected. It gets the
// source's preview and its sizing note, keyed by the copy's id, in one undo step and one write;
// the outcome message is left unchanged.
TEST_F(RollEditingTest, DuplicateSharesThePreviewAndNoteAndSelectsTheCopy)
{
    const RollArtwork source = artworkAt(0);
    const QString sourceKey = QString::fromStdString(uuidText(source.id));
    VaskelModelTestAccess::setSizingDescriptions(*model_, {{sourceKey, QStringLiteral("文件标注 300 ppi")}});
    VaskelModelTestAccess::setMessage(*model_, QStringLiteral("before"));
    VaskelModelTestAccess::setArrangementGap(*model_, 1);
    takeWrites();
    model_->duplicateSelectedArtwork();

    ASSERT_EQ(model_->rollLayout().items.size(), 4U);
    const RollArtwork copy = artworkAt(3);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.sourceURL, source.sourceURL);
    EXPECT_EQ(copy.widthInches, source.widthInches);
    EXPECT_EQ(model_->selectedArtworkID(), copy.id);
    EXPECT_NE(model_->metadata(copy), nullptr);
    EXPECT_EQ(model_->sizingDescriptions().at(QString::fromStdString(uuidText(copy.id))), QStringLiteral("文件标注 300 ppi"));
    EXPECT_EQ(model_->rollUndo().size(), 1U);
    EXPECT_EQ(takeWrites(), 1);
    // The autosave holds the same workspace as the model right after that one write.
    EXPECT_EQ(RollWorkspaceFile::read(autosave()), workspace());
    EXPECT_EQ(model_->message(), QStringLiteral("before"));

    // A copy the engine refuses (the source is wider than the roll now is) changes nothing else.
    RollLayout narrow = model_->rollLayout();
    // At 20 inches the source no longer fits, so the engine refuses the copy.
    narrow.widthInches = 20;
    VaskelModelTestAccess::setRollLayout(*model_, narrow);
    const auto previews = model_->artworkPreviews().size();
    const auto notes = model_->sizingDescriptions();
    model_->selectArtwork(source.id);
    const Snapshot before = snapshot();
    model_->duplicateSelectedArtwork();
    EXPECT_TRUE(model_->errorMessage().has_value());
    EXPECT_EQ(snapshot(), before);
    // A refused copy adds no preview and no sizing note.
    EXPECT_EQ(model_->artworkPreviews().size(), previews);
    EXPECT_EQ(model_->sizingDescriptions(), notes);
}

} // namespace
} // namespace vaskel
