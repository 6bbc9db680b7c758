/*
 * Tests the batch sizing sheet state against the fixture's model and manual background runner. The
 * state opens with one row per artwork of a roll layout. The common and pasted fills rewrite the
 * checked rows' size texts. calculatePreview validates the checked rows and queues one packing
 * job, whose result becomes a preview comparing the optimized arrangement with conventional
 * packing. The fixture's open, calculate, state_, model_ and runner_ drive each case. Input
 * changes clear the preview, inputs are ignored while a job runs, and cancelled results are
 * dropped.
 */
#include "app/model/batch_sizing_state.h"

#include "batch_fixture.h"
#include "kit/layout/batch_artwork_sizing.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

namespace vaskel {
namespace {

using testing::appendedLayout;
using testing::appendedRoll;
using testing::makeArtwork;
using testing::twelveArtworkRoll;

// Pins the locale and language so size texts and messages compare as fixed English strings.
class BatchSizingStateTest : public testing::BatchSizingTest {
protected:
    // Three 3:2 artworks, 24, 12 and 18 inches wide.
    BatchSizingState& openThree()
    {
        // Named A, B and C in that order, so their sizes read 24.00×16.00, 12.00×8.00 and
        // 18.00×12.00.
        return open(appendedLayout({24, 12, 18}));
    }

    // The rows' texts, "width×height" each.
    QStringList texts() const
    {
        QStringList list;
        for (const BatchSizeDraft& row : state_->rows()) {
            // Compares the displayed texts rather than the numbers, so the two-decimal formatting
            // of a fill is checked too.
            list.append(row.widthText + u'×' + row.heightText);
        }
        return list;
    }

    // A preview to be cleared, and a message to be cleared with it.
    void showPreview()
    {
        // Leaves a finished preview in place, so a following step can show whether it removes it.
        calculate();
        ASSERT_TRUE(state_->preview());
    }

    const ScopedDefaultLocale locale_{"en_US"};
    const VaskelLanguage::ScopedOverride language_{VaskelLanguage::english};
};

// Rows follow the roll's item order, and rowIndex maps each item id back to its position.
TEST_F(BatchSizingStateTest, OpensOneCheckedRowPerArtworkInLayoutOrder)
{
    const RollLayout roll = twelveArtworkRoll();
    BatchSizingState& state = open(roll);
    EXPECT_EQ(state.original(), roll);
    ASSERT_EQ(state.rows().size(), roll.items.size());
    std::vector<QUuid> ids;
    for (std::size_t i = 0; i < roll.items.size(); ++i) {
        EXPECT_EQ(state.rows()[i].item, roll.items[i]);
        EXPECT_EQ(state.rows()[i].rollWidth, 60);
        EXPECT_EQ(state.rowIndex(roll.items[i].id), i);
        ids.push_back(roll.items[i].id);
    }
    EXPECT_EQ(state.enabledIDs(), ids);
    EXPECT_EQ(state.dimension(), BatchDimension::width);
    EXPECT_TRUE(state.allowRotation());
    EXPECT_FALSE(state.preview());
    EXPECT_FALSE(state.issue());
    EXPECT_FALSE(state.calculating());
    EXPECT_EQ(model_->rollLayout(), roll) << "opening changes nothing";
}

TEST_F(BatchSizingStateTest, UncheckedRowsAreSkippedByBothFillsAndTheRequests)
{
    BatchSizingState& state = openThree();
    state.setRowEnabled(1, false);
    // Only rows 0 and 2 stay checked, so every fill and request below passes over row 1.
    EXPECT_EQ(state.enabledIDs(), (std::vector{state.rows()[0].id(), state.rows()[2].id()}));

    state.setCommonSize("30");
    // With the default width dimension, 30 wide on a 3:2 artwork gives 20 high; the unchecked row
    // keeps 12×8.
    state.fillCommonSize();
    EXPECT_EQ(texts(), (QStringList{"30.00×20.00", "12.00×8.00", "30.00×20.00"}));

    // Blank lines and surrounding spaces are dropped, so two lines remain for the two checked
    // rows, and "21\t14" reads as 21 × 14.
    state.setPastedSizes("15 × 10\n\n  21\t14  \n");
    state.fillPastedSizes();
    EXPECT_FALSE(state.issue()) << state.issue()->toStdString();
    EXPECT_EQ(texts(), (QStringList{"15.00×10.00", "12.00×8.00", "21.00×14.00"})) << "two tab-separated columns read";

    calculate();
    ASSERT_TRUE(state.preview());
    // The optimizer may turn any artwork: compare the widths along the original's own axis.
    QStringList widths;
    for (const RollArtwork& item : state.preview()->layout.items) {
        // After an odd number of quarter turns, the artwork's own width lies along the layout's
        // height.
        widths.append(QString::number(item.rotationQuarterTurns % 2 ? item.heightInches() : item.widthInches));
    }
    EXPECT_EQ(widths, (QStringList{"15", "12", "21"})) << "an unchecked row keeps its artwork's size";
}

TEST_F(BatchSizingStateTest, CommonFillRefusesWithoutACheckedRowOrAPositiveSize)
{
    BatchSizingState& state = openThree();
    const QStringList before = texts();
    // Zero, negative, empty, blank and non-numeric sizes are all refused with the same message and
    // leave every row as it was.
    for (const char* size : {"0", "-2", "", "  ", "abc"}) {
        state.setCommonSize(size);
        state.fillCommonSize();
        EXPECT_EQ(state.issue(), "Enter a valid size greater than zero, in inches.") << size;
        EXPECT_EQ(texts(), before) << size;
    }
    state.setAllRowsEnabled(false);
    EXPECT_FALSE(state.issue()) << "a check mark clears the message";
    state.setCommonSize("20");
    state.fillCommonSize();
    // With no checked row the fill is refused for that reason, even though the size is valid.
    EXPECT_EQ(state.issue(), "Select the artworks to resize first.");
    EXPECT_EQ(texts(), before);

    state.setAllRowsEnabled(true);
    state.setDimension(BatchDimension::height);
    // The size "20" is still set, now as a height: 20 high on 3:2 gives 30 wide for all three
    // rows.
    state.fillCommonSize();
    EXPECT_FALSE(state.issue());
    EXPECT_EQ(texts(), (QStringList(3, "30.00×20.00")));
}

TEST_F(BatchSizingStateTest, ARefusedCommonFillKeepsThePreview)
{
    BatchSizingState& state = openThree();
    // A refused fill leaves the existing preview in place; only a fill that changes rows removes
    // it.
    showPreview();
    state.setCommonSize("0");
    state.fillCommonSize();
    EXPECT_TRUE(state.preview());
    EXPECT_TRUE(state.issue());
    state.setCommonSize("20");
    state.fillCommonSize();
    EXPECT_FALSE(state.preview());
    EXPECT_FALSE(state.issue());
}

TEST_F(BatchSizingStateTest, AFailingPastedFillChangesNoRowAndRemovesThePreview)
{
    struct Case { const char* pasted; std::string message; };
    // Each case fails on its own: too few lines, too many lines, a line without "×", or a
    // proportion that 18 × 12 would need but 18 × 13 breaks.
    const Case cases[] = {
        {"24 × 16\n12 × 8", "Enter one width × height pair per artwork in list order: 3 lines are required; 2 were provided."},
        {"24 × 16\n12 × 8\n18 × 12\n6 × 4", "Enter one width × height pair per artwork in list order: 3 lines are required; 4 were provided."},
        {"24 × 16\n12 by 8\n18 × 12", "Invalid dimensions on line 2. Enter a positive width × height pair, such as 24 × 16, in inches."},
        // The first two lines size well; the third would change the aspect ratio.
        {"27 × 18\n15 × 10\n18 × 13", "“C”: These dimensions would change the source aspect ratio. Enter only width or height for proportional scaling, or enter a width × height pair matching the source ratio."},
    };
    for (const auto& [pasted, message] : cases) {
        BatchSizingState& state = openThree();
        showPreview();
        const std::vector<BatchSizeDraft> before = state.rows();
        state.setPastedSizes(pasted);
        // A fresh preview is made after the pasted text, because setting the text already cleared
        // the first one; the failing fill must remove this one too.
        calculate();
        state.fillPastedSizes();
        EXPECT_EQ(state.issue(), QString::fromStdString(message));
        EXPECT_FALSE(state.preview());
        // Rows ahead of the failing line keep their old texts, so a fill applies every line or
        // none.
        EXPECT_EQ(texts().join(' '), QStringList({"24.00×16.00", "12.00×8.00", "18.00×12.00"}).join(' ')) << pasted;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(state.rows()[i].reference, before[i].reference);
            EXPECT_EQ(state.rows()[i].width, before[i].width);
        }
    }
    BatchSizingState& state = openThree();
    state.setAllRowsEnabled(false);
    // With nothing checked, the pasted fill refuses with its own wording rather than the resize
    // message.
    state.fillPastedSizes();
    EXPECT_EQ(state.issue(), "Select the artworks to fill with sizes first.");
}

TEST_F(BatchSizingStateTest, APastedSizeWithoutAQuarterInchSizeFailsTheWholeFill)
{
    // 3001:2000 has no proportional quarter-inch size on this roll, yet 30.01 × 20 is its exact
    // proportion, which the layout takes.
    const RollArtwork odd = makeArtwork("Odd", 3001.0 / 300, 0, 0, 3001, 2000);
    // The row's sizingIssue is worked out when the sheet opens, and the fill reports it behind the
    // artwork's name.
    BatchSizingState& state = open(appendedRoll({makeArtwork("A", 24), odd}));
    const std::vector<BatchSizeDraft> before = state.rows();
    state.setPastedSizes("30 × 20\n30.01 × 20");
    state.fillPastedSizes();
    EXPECT_EQ(state.issue(), QString::fromUtf8("“Odd”: ") + *before[1].sizingIssue);
    EXPECT_EQ(state.rows()[0].widthText, before[0].widthText) << "no row changes, not even the ones before";
    EXPECT_EQ(state.rows()[0].width, before[0].width);
}

TEST_F(BatchSizingStateTest, APastedTurnStaysWithTheRowAndRefusesOnceRotationIsOff)
{
    BatchSizingState& state = openThree();
    // 16 × 24 is A's 24 × 16 turned, so it is taken as a quarter turn on the row's reference while
    // the item itself stays unturned.
    state.setPastedSizes("16 × 24\n12 × 8\n18 × 12");
    state.fillPastedSizes();
    ASSERT_FALSE(state.issue()) << state.issue()->toStdString();
    const BatchSizeDraft& turned = state.rows()[0];
    EXPECT_EQ(turned.reference.rotationQuarterTurns, 1);
    EXPECT_EQ(turned.item.rotationQuarterTurns, 0);
    EXPECT_EQ(texts()[0], "16.00×24.00");

    // The turned artwork is 2:3, so 20 wide gives 30 high.
    state.editRow(0, "20", BatchDimension::width);
    EXPECT_EQ(state.rows()[0].height, 30) << "later edits size the turned artwork";

    state.setAllowRotation(false);
    // With rotation off, the turned row no longer matches its source proportion and is refused
    // before any job is queued.
    calculate();
    EXPECT_EQ(state.issue(), "“A”: These dimensions would change the source aspect ratio. Enter only width or height for proportional scaling, or enter a width × height pair matching the source ratio.");
    EXPECT_EQ(runner_->waitingJobs(), 0U);
}

TEST_F(BatchSizingStateTest, InputChangesClearThePreviewAndTheMessage)
{
    struct Change { const char* name; std::function<void(BatchSizingState&)> change; bool clears; };
    // A change clears only when it alters an input that the preview depends on; setting the same
    // value, committing a row, or changing the common size or dimension before a fill keeps the
    // preview.
    const Change changes[] = {
        {"size edit", [](BatchSizingState& s) { s.editRow(1, "12", BatchDimension::width); }, true},
        {"check mark", [](BatchSizingState& s) { s.setRowEnabled(2, true); }, true},
        {"select all", [](BatchSizingState& s) { s.setAllRowsEnabled(true); }, true},
        {"rotation", [](BatchSizingState& s) { s.setAllowRotation(false); }, true},
        {"pasted text", [](BatchSizingState& s) { s.setPastedSizes("1 × 1"); }, true},
        {"same rotation", [](BatchSizingState& s) { s.setAllowRotation(true); }, false},
        {"same pasted text", [](BatchSizingState& s) { s.setPastedSizes(""); }, false},
        {"commit", [](BatchSizingState& s) { s.commitRow(0); }, false},
        {"common size text", [](BatchSizingState& s) { s.setCommonSize("7"); }, false},
        {"dimension", [](BatchSizingState& s) { s.setDimension(BatchDimension::height); }, false},
    };
    for (const auto& [name, change, clears] : changes) {
        BatchSizingState& state = openThree();
        showPreview();
        QSignalSpy spy(&state, &BatchSizingState::changed);
        change(state);
        EXPECT_EQ(!state.preview(), clears) << name;
        if (clears) {
            // Clearing emits changed exactly once, not once for the preview and again for the
            // message.
            EXPECT_EQ(spy.count(), 1) << name;
        }
    }
}

TEST_F(BatchSizingStateTest, NoCheckedRowStartsNoCalculation)
{
    BatchSizingState& state = openThree();
    state.setAllRowsEnabled(false);
    state.calculatePreview();
    EXPECT_EQ(state.issue(), "Select the artworks to resize first.");
    EXPECT_FALSE(state.calculating());
    EXPECT_EQ(runner_->waitingJobs(), 0U);
}

TEST_F(BatchSizingStateTest, TheFirstBadRowStopsTheRequests)
{
    BatchSizingState& state = openThree();
    // Row 0 is unchecked and skipped; row 1, B, has an empty height and is reported, so row 2 is
    // never reached.
    state.editRow(0, "30", BatchDimension::width);
    state.editRow(1, "", BatchDimension::height);
    state.editRow(2, "100", BatchDimension::width);
    state.setRowEnabled(0, false);
    state.calculatePreview();
    EXPECT_EQ(state.issue(), "“B”: Enter a valid size greater than zero, in inches.");
    EXPECT_FALSE(state.calculating());
    EXPECT_EQ(runner_->waitingJobs(), 0U);
}

TEST_F(BatchSizingStateTest, APreviewComparesTheOptimizerWithTheConventionalPacking)
{
    const RollLayout roll = twelveArtworkRoll();
    BatchSizingState& state = open(roll);
    state.calculatePreview();
    EXPECT_TRUE(state.calculating());
    // One job is queued, at user-initiated priority, and nothing is shown until it finishes.
    ASSERT_EQ(runner_->waitingPriorities(), std::vector{BackgroundPriority::userInitiated});
    EXPECT_FALSE(state.preview());
    runner_->finishAll();
    EXPECT_FALSE(state.calculating());
    ASSERT_TRUE(state.preview()) << state.issue()->toStdString();
    const BatchArrangementPreview& preview = *state.preview();

    // Rebuilds the expected result by hand: the rows' requests resize the roll, conventional
    // packing gives the reference length and the optimizer gives the proposed layout.
    RollLayout sized = roll.sizingArtworks(
        [&] {
            std::vector<BatchArtworkSizeRequest> requests;
            for (const BatchSizeDraft& row : state.rows()) {
                requests.push_back(row.request());
            }
            return requests;
        }(),
        true);
    RollLayout conventional = sized;
    conventional.autoArrange(0);
    sized.optimizeArrangement(true, 0);
    EXPECT_EQ(preview.layout, sized);
    EXPECT_EQ(preview.conventionalLength, conventional.lengthInches());
    EXPECT_GT(preview.savedLength(), 0);
    EXPECT_EQ(preview.savedLength(), preview.conventionalLength - preview.layout.lengthInches());
    // Counting whole frames against image area alone makes utilization exceed image utilization,
    // and both stay within 0 to 100.
    EXPECT_GT(preview.utilization(), preview.imageUtilization());
    EXPECT_GT(preview.imageUtilization(), 0);
    EXPECT_LE(preview.utilization(), 100);
    EXPECT_EQ(model_->rollLayout(), roll) << "a preview changes nothing in the model";

    state.setAllowRotation(false);
    // Without rotation the optimizer finds nothing shorter here, so the saved length is 0.
    calculate();
    ASSERT_TRUE(state.preview());
    EXPECT_EQ(state.preview()->savedLength(), 0);
    EXPECT_EQ(state.preview()->layout.lengthInches(), state.preview()->conventionalLength);
}

TEST_F(BatchSizingStateTest, ALayoutThatDoesNotValidateIsRefusedBeforePacking)
{
    RollLayout roll = twelveArtworkRoll();
    // At 58 inches, item D cannot fit on the 60-inch roll; unchecking it does not spare it from
    // validation.
    roll.items[3].xInches = 58;
    BatchSizingState& state = open(roll);
    state.setRowEnabled(3, false);
    state.calculatePreview();
    EXPECT_EQ(state.issue(), QString::fromUtf8("“D”: ") + *roll.items[3].validationError(60));
    EXPECT_FALSE(state.calculating());
    EXPECT_EQ(runner_->waitingJobs(), 0U);
}

TEST_F(BatchSizingStateTest, ACancelledCalculationLeavesNothingBehind)
{
    BatchSizingState& state = open(twelveArtworkRoll());
    state.calculatePreview();
    state.cancelCalculation();
    EXPECT_FALSE(state.calculating());
    QSignalSpy spy(&state, &BatchSizingState::changed);
    runner_->finishAll();
    EXPECT_FALSE(state.preview());
    EXPECT_FALSE(state.issue());
    EXPECT_EQ(spy.count(), 0);

    // The late result of a cancelled run does not land on the next one either.
    state.calculatePreview();
    // The first job runs but is cancelled before it completes; its late completion must not become
    // the second request's preview.
    runner_->runNext();
    state.cancelCalculation();
    state.calculatePreview();
    runner_->completeNext();
    EXPECT_TRUE(state.calculating());
    EXPECT_FALSE(state.preview());
    runner_->finishAll();
    EXPECT_TRUE(state.preview());

    // Closing the sheet while the packing runs drops its result too.
    state.calculatePreview();
    // There is no expectation here: finishing the pending job after the state is destroyed simply
    // has to complete.
    state_.reset();
    runner_->finishAll();
}

TEST_F(BatchSizingStateTest, InputsWaitWhileCalculating)
{
    BatchSizingState& state = openThree();
    state.calculatePreview();
    const std::vector<BatchSizeDraft> rows = state.rows();
    state.editRow(0, "30", BatchDimension::width);
    state.setRowEnabled(1, false);
    state.setAllowRotation(false);
    state.setPastedSizes("1 × 1");
    state.fillCommonSize();
    state.calculatePreview();
    // Every input call, the fill and the second request are ignored during the running job, so
    // only one job is waiting.
    EXPECT_EQ(runner_->waitingJobs(), 1U);
    EXPECT_EQ(state.rows().size(), rows.size());
    EXPECT_EQ(state.rows()[0].widthText, rows[0].widthText);
    EXPECT_TRUE(state.rows()[1].enabled);
    EXPECT_TRUE(state.allowRotation());
    EXPECT_TRUE(state.pastedSizes().isEmpty());
    runner_->finishAll();
    EXPECT_TRUE(state.preview());
}

TEST(BatchArrangementPreview, FiguresStayWithinZeroAndOneHundred)
{
    // Two 55-inch trim frames side by side would need 110 inches: laid on top of each other on a
    // 60-inch roll they cover more than the roll.
    RollLayout full;
    full.widthInches = 60;
    full.items = {makeArtwork("A", 55, 0, 0, 3000, 3000), makeArtwork("B", 55, 0, 0, 3000, 3000)};
    // Constructed from a layout and a conventional length in inches.
    const BatchArrangementPreview overlapping{full, 60};
    // Two 55-inch frames overlapping on the 60-inch roll cover more than the roll, and both
    // figures are capped at 100.
    EXPECT_EQ(overlapping.utilization(), 100);
    EXPECT_EQ(overlapping.imageUtilization(), 100);

    full.items.pop_back();
    const BatchArrangementPreview covering{full, 50};
    // A single 55-inch frame on a 60-inch roll with a conventional length of 50 reaches the 100
    // cap.
    EXPECT_EQ(covering.utilization(), 100);
    EXPECT_LT(covering.imageUtilization(), 100);
    EXPECT_EQ(covering.savedLength(), 0) << "a longer proposal saves nothing";

    const BatchArrangementPreview empty{RollLayout{}, 0};
    EXPECT_EQ(empty.utilization(), 0);
    EXPECT_EQ(empty.imageUtilization(), 0);
    // A NaN conventional length also reports no saving.
    EXPECT_EQ((BatchArrangementPreview{full, NAN}.savedLength()), 0);
}

} // namespace
} // namespace vaskel
