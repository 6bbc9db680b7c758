#include "kit/color/color_engine.h"

#include "icc_fixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include <lcms2_plugin.h>

namespace vaskel {
namespace {

namespace icc = testing::icc;

constexpr std::size_t kibibyte = 1024;

TEST(ColorEngineContext, WhatAContextHoldsAtOnceStaysWithinItsBudget)
{
    const ColorEngine::Context context = ColorEngine::newContext(1024 * kibibyte);
    const ColorEngine::Context bystander = ColorEngine::newContext(1024 * kibibyte);
    ASSERT_TRUE(context && bystander);
    const cmsContext engine = context.get();
    ColorEngine::takeLargestFootprint();
    // The context's own records take a few KiB of its budget.
    std::vector<void*> blocks;
    while (void* const block = _cmsMalloc(engine, 64 * kibibyte)) {
        blocks.push_back(block);
    }
    EXPECT_EQ(blocks.size(), 15U);
    EXPECT_GT(ColorEngine::takeLargestFootprint(), 1024 * kibibyte);
    EXPECT_EQ(_cmsMallocZero(engine, 64 * kibibyte), nullptr);
    EXPECT_EQ(_cmsCalloc(engine, 16 * kibibyte, 4), nullptr);
    EXPECT_EQ(_cmsRealloc(engine, blocks.back(), 128 * kibibyte), nullptr);
    void* const elsewhere = _cmsMalloc(bystander.get(), 512 * kibibyte);
    EXPECT_NE(elsewhere, nullptr);
    _cmsFree(bystander.get(), elsewhere);

    // A block given back, or shrunk, leaves room for as much again.
    _cmsFree(engine, blocks.back());
    blocks.back() = _cmsMalloc(engine, 64 * kibibyte);
    ASSERT_NE(blocks.back(), nullptr);
    blocks.back() = _cmsRealloc(engine, blocks.back(), 16 * kibibyte);
    ASSERT_NE(blocks.back(), nullptr);
    void* const room = _cmsMalloc(engine, 48 * kibibyte);
    EXPECT_NE(room, nullptr);
    // A block may be given back through another context than the one it was taken in.
    _cmsFree(bystander.get(), room);
    for (void* const block : blocks) {
        _cmsFree(engine, block);
    }
    ColorEngine::takeLargestFootprint();
    void* const large = _cmsMalloc(engine, 960 * kibibyte);
    EXPECT_NE(large, nullptr);
    _cmsFree(engine, large);
    EXPECT_GE(ColorEngine::takeLargestFootprint(), 960 * kibibyte);
}

TEST(ColorEngineContext, AProfilesBudgetIsTheWorkingBudgetAndEightCopiesOfIt)
{
    EXPECT_EQ(ColorEngine::profileBudget(0), ColorEngine::workingBudget);
    EXPECT_EQ(ColorEngine::profileBudget(1000), ColorEngine::workingBudget + 8000);
    EXPECT_EQ(ColorEngine::profileBudget(std::numeric_limits<std::size_t>::max() / 2), std::numeric_limits<std::size_t>::max());
}

// The budget alone, without the gate's own checks: a profile of under 200 bytes whose table
// declares 398 MB, read by the engine in a context with that profile's budget. The engine asks for
// more than the budget, is refused and fails to read the tag, in that context alone.
TEST(ColorEngineContext, ATagThatDeclaresMoreThanItsProfilesBudgetIsNeverGiven)
{
    const QByteArray forged = icc::profileWithTag(
        icc::lookupTableTag("mAB ", {255, 255, 255, 4}, 3, icc::TableData::lookupTableMissing));
    ASSERT_LT(forged.size(), 200);
    const std::size_t budget = ColorEngine::profileBudget(std::size_t(forged.size()));
    const ColorEngine::Context context = ColorEngine::newContext(budget);
    const ColorEngine::Context bystander = ColorEngine::newContext();
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsOpenProfileFromMemTHR(context.get(), forged.constData(), cmsUInt32Number(forged.size())), cmsCloseProfile);
    ASSERT_TRUE(profile);
    EXPECT_FALSE(ColorEngine::errorRaised(context.get()));
    ColorEngine::takeLargestFootprint();
    EXPECT_EQ(cmsReadTag(profile.get(), cmsSigAToB0Tag), nullptr);
    EXPECT_GT(ColorEngine::takeLargestFootprint(), std::size_t(255) * 255 * 255 * 4 * 3 * 2);
    EXPECT_TRUE(ColorEngine::errorRaised(context.get()));
    EXPECT_FALSE(ColorEngine::errorRaised(bystander.get()));
}

} // namespace
} // namespace vaskel
