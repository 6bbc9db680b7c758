#include "app/model/vaskel_model.h"

#include "folder_snapshot.h"
#include "interrupted_write.h"
#include "rendered_roll_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::folderSnapshot;
using testing::writeFile;

using InterruptedWriteTest = testing::RenderedRollTest;

// Pulling the plug while the program writes: whatever it was writing, the file keeps its old bytes
// (or stays absent) and nothing new lies beside it.
TEST_F(InterruptedWriteTest, EveryKindOfWriteKilledHalfwayLeavesItsFolderAsItWas)
{
    start();
    place(twoArtworkRoll(30));
    model_->setRollGap(0.5);
    model_->recordObservation();
    model_->savePreset(true);
    const fs::path layout = base_ / "out" / "layout.json";
    const fs::path exported = base_ / "out" / "roll.pdf";
    writeFile(layout, "an earlier layout");
    writeFile(exported, "an earlier export");
    ASSERT_EQ(model_->errorMessage(), std::nullopt);
    ASSERT_TRUE(fs::exists(autosave()));

    struct Kind { const char* name; fs::path folder; std::function<void()> write; };
    const Kind kinds[] = {
        {"autosave", qa_, [&] { model_->setRollGap(0.75); }},
        {"layout", base_ / "out", [&] {
             answer(layout);
             model_->saveRollProject();
         }},
        {"preset store", qa_, [&] { model_->savePreset(false); }},
        {"journal", qa_, [&] { model_->recordObservation(); }},
        {"staged PDF", qa_, [&] {
             model_->stageRollPDF();
             runner_->finishAll();
         }},
        {"exported PDF", base_ / "out", [&] {
             answer(exported);
             model_->exportRollPDF();
             runner_->finishAll();
         }},
    };
    for (const auto& [name, folder, write] : kinds) {
        SCOPED_TRACE(name);
        const auto before = folderSnapshot(folder);
        // Every file these writes make is larger than that: the kernel stops the child inside it.
        EXPECT_TRUE(killedWritingPast(200, write)) << "the write was not cut short";
        EXPECT_EQ(folderSnapshot(folder), before);
    }
}

} // namespace
} // namespace vaskel
