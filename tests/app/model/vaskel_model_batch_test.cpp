/*
 * Tests how VaskelModel applies a batch sizing proposal for the twelve-artwork roll, either
 * through the sizing sheet's state or through applyBatchArrangement directly. An applied proposal
 * becomes the layout in one undo step and one autosave, keeps the selection, and reports a message
 * in English or Chinese. An equal proposal changes nothing but still sets the message. Each
 * refusal leaves the layout, undo history, autosave file, write count and messages as they were. A
 * changed layout is reported before the proposal's own faults.
 */
#include "app/model/vaskel_model.h"

#include "batch_fixture.h"
#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <functional>

namespace vaskel {
namespace {

using testing::twelveArtworkRoll;

class VaskelModelBatchTest : public testing::BatchSizingTest {
protected:
    // The twelve-artwork roll, autosaved once, with a calculated preview that differs from it.
    BatchSizingState& openWithPreview()
    {
        BatchSizingState& state = open(twelveArtworkRoll());
        // The roll is autosaved and the write count cleared first, so later counts hold only the
        // writes of the apply.
        model_->persistRollLayout();
        takeWrites();
        calculate();
        EXPECT_TRUE(state.preview());
        // The preview must differ from the original; otherwise applying it would show nothing.
        EXPECT_NE(state.preview()->layout, state.original());
        return state;
    }

    // English text and a fixed en_US default locale let the messages below be compared as literal
    // strings.
    const ScopedDefaultLocale locale_{"en_US"};
    const VaskelLanguage::ScopedOverride language_{VaskelLanguage::english};
};

TEST_F(VaskelModelBatchTest, AnAppliedProposalIsOneUndoStepAndTheAutosave)
{
    BatchSizingState& state = openWithPreview();
    const RollLayout proposal = state.preview()->layout;
    // Taken before applying, to show that the selection survives the apply.
    const QUuid selection = *model_->selectedArtworkID();
    ASSERT_TRUE(state.applyPreview());

    EXPECT_EQ(model_->rollLayout(), proposal);
    // Exactly one undo entry, holding the original layout, and an empty redo list.
    EXPECT_EQ(model_->rollUndo(), std::vector{state.original()});
    EXPECT_TRUE(model_->rollRedo().empty());
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(RollWorkspaceFile::read(autosave()).layout, proposal);
    EXPECT_EQ(model_->selectedArtworkID(), selection);
    EXPECT_FALSE(model_->errorMessage());
    // The length part comes from rollLengthLabel, so the test does not fix the optimized length.
    EXPECT_EQ(model_->message(), "Applied batch sizes and optimized layout: 60 × " + model_->rollLengthLabel() +
                                     " in, 12 artworks. Each retains a 2.5-inch border on every side. Undo in one step.");

    model_->undoRollEdit();
    EXPECT_EQ(model_->rollLayout(), state.original());
}

TEST_F(VaskelModelBatchTest, TheAppliedMessageInChinese)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    BatchSizingState& state = openWithPreview();
    ASSERT_TRUE(state.applyPreview());
    EXPECT_EQ(model_->message(), "已应用批量尺寸与省布排版：60 × " + model_->rollLengthLabel() +
                                     " 英寸，12 幅作品。每幅四边白边 2.5 英寸，可一次撤销。");
}

TEST_F(VaskelModelBatchTest, AnEqualProposalRecordsNothingYetSetsTheMessage)
{
    open(twelveArtworkRoll());
    model_->persistRollLayout();
    takeWrites();
    // The message is cleared so that the check below sees it set anew.
    VaskelModelTestAccess::setMessage(*model_, {});
    const RollLayout current = model_->rollLayout();
    // nullopt means no refusal; a proposal equal to the current layout records no undo step and no
    // write.
    EXPECT_EQ(model_->applyBatchArrangement(current, current), std::nullopt);
    EXPECT_EQ(model_->rollLayout(), current);
    EXPECT_TRUE(model_->rollUndo().empty());
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_TRUE(model_->message().startsWith("Applied batch sizes and optimized layout: 60 × "));
}

TEST_F(VaskelModelBatchTest, EveryRefusalLeavesTheRollUntouched)
{
    struct Case {
        const char* name;
        // Changes the model or hands in a proposal of its own; nothing keeps the sheet's preview.
        std::function<std::optional<RollLayout>(VaskelModel&, const RollLayout& original)> arrange;
        // nullptr means the expected refusal is the proposal's own export validation error.
        const char* refusal;
    };
    const auto withProposal = [](std::function<void(RollLayout&)> change) {
        return [change](VaskelModel&, const RollLayout& original) {
            RollLayout proposal = original;
            change(proposal);
            return std::optional(proposal);
        };
    };
    const char* changed = "The layout has changed. Reopen Batch Sizes to avoid overwriting your latest edits.";
    // The three model edits all give the changed-layout message. A width of 59 against 60, a
    // missing artwork and a swapped pair are faults of the proposal. The overlap case places the
    // second artwork on top of the first.
    const Case cases[] = {
        {"busy", [](VaskelModel&, const RollLayout&) { return std::nullopt; },
         "Wait for the current operation to finish before applying."},
        {"turned artwork", [](VaskelModel& model, const RollLayout&) { model.rotateSelectedArtwork(); return std::nullopt; }, changed},
        {"other roll width", [](VaskelModel& model, const RollLayout&) { model.changeRollWidth(50); return std::nullopt; }, changed},
        {"removed artwork", [](VaskelModel& model, const RollLayout& original) { model.removeArtwork(original.items[4].id); return std::nullopt; }, changed},
        {"other proposal width", withProposal([](RollLayout& p) { p.widthInches = 59; }),
         "The canvas width has changed. Reopen Batch Sizes."},
        {"proposal without an artwork", withProposal([](RollLayout& p) { p.items.pop_back(); }),
         "The artwork list has changed. The batch layout was not applied."},
        {"proposal in another order", withProposal([](RollLayout& p) { std::swap(p.items[0], p.items[1]); }),
         "The artwork list has changed. The batch layout was not applied."},
        {"overlapping proposal", withProposal([](RollLayout& p) { p.items[1].xInches = p.items[0].xInches; p.items[1].yInches = p.items[0].yInches; }),
         nullptr},
    };
    for (const auto& [name, arrange, refusal] : cases) {
        // Each case opens a fresh sheet with its own preview.
        BatchSizingState& state = openWithPreview();
        std::optional<BusyHold> busy;
        if (std::string_view(name) == "busy") {
            // The hold lives until the end of this iteration, so it covers the apply attempt.
            busy.emplace(model_->holdBusy());
        }
        const std::optional<RollLayout> proposal = arrange(*model_, state.original());
        // Runs any jobs that the edits queued, so the baseline below is taken after them.
        runner_->finishAll();
        const RollLayout before = model_->rollLayout();
        const std::vector<RollLayout> undo = model_->rollUndo();
        const QByteArray file = fileBytes(autosave());
        takeWrites();
        VaskelModelTestAccess::setMessage(*model_, {});

        // Only the overlapping case has a proposal and no fixed refusal, so only there is
        // exportValidationError dereferenced.
        QString expected = refusal ? QString::fromUtf8(refusal) : *proposal->exportValidationError();
        if (proposal) {
            EXPECT_EQ(model_->applyBatchArrangement(*proposal, state.original()), expected) << name;
        } else {
            EXPECT_FALSE(state.applyPreview()) << name;
            EXPECT_EQ(state.issue(), expected) << name;
            EXPECT_TRUE(state.preview()) << name << ": the sheet keeps its preview";
        }
        EXPECT_EQ(model_->rollLayout(), before) << name;
        EXPECT_EQ(model_->rollUndo(), undo) << name;
        EXPECT_EQ(fileBytes(autosave()), file) << name;
        EXPECT_EQ(takeWrites(), 0) << name;
        EXPECT_TRUE(model_->message().isEmpty()) << name;
        EXPECT_FALSE(model_->errorMessage()) << name;
    }
}

TEST_F(VaskelModelBatchTest, AChangedLayoutIsNamedBeforeTheProposalsOwnFaults)
{
    BatchSizingState& state = openWithPreview();
    // The rotation changes the layout after the preview was made. The proposal also has another
    // width and one artwork fewer, yet the changed layout is what gets reported.
    model_->rotateSelectedArtwork();
    RollLayout proposal = state.original();
    proposal.widthInches = 50;
    proposal.items.pop_back();
    EXPECT_EQ(model_->applyBatchArrangement(proposal, state.original()),
              "The layout has changed. Reopen Batch Sizes to avoid overwriting your latest edits.");
}

} // namespace
} // namespace vaskel
