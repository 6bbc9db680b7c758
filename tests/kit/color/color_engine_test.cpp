#include "kit/color/color_engine.h"

#include "icc_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

#include <lcms2_plugin.h>

namespace vaskel {
namespace {

namespace icc = testing::icc;

TEST(ColorEngineContext, NoSingleBlockAboveTheBoundIsGiven)
{
    const ColorEngine::Context context = ColorEngine::newContext();
    ASSERT_TRUE(context);
    const auto bound = cmsUInt32Number(ColorEngine::largestBlock);
    ColorEngine::takeLargestRequest();
    void* const largest = _cmsMalloc(context.get(), bound);
    EXPECT_NE(largest, nullptr);
    _cmsFree(context.get(), largest);
    EXPECT_EQ(_cmsMalloc(context.get(), bound + 1), nullptr);
    EXPECT_EQ(_cmsMallocZero(context.get(), bound + 1), nullptr);
    EXPECT_EQ(_cmsCalloc(context.get(), bound / 2 + 1, 2), nullptr);
    void* const small = _cmsMalloc(context.get(), 16);
    EXPECT_EQ(_cmsRealloc(context.get(), small, bound + 2), nullptr);
    _cmsFree(context.get(), small);
    EXPECT_EQ(ColorEngine::takeLargestRequest(), ColorEngine::largestBlock + 2);
    EXPECT_EQ(ColorEngine::takeLargestRequest(), 0u);
}

// The bound alone, without the gate's own check of the tables: the engine asks for the table a
// profile of under 200 bytes declares, is refused, and fails to read the tag in its own context.
TEST(ColorEngineContext, ATableLargerThanTheBoundIsNeverGiven)
{
    const QByteArray forged = icc::profileWithTag(
        icc::lookupTableTag("mAB ", {255, 255, 255, 4}, 3, icc::TableData::lookupTableMissing));
    ASSERT_LT(forged.size(), 200);
    const ColorEngine::Context context = ColorEngine::newContext();
    const ColorEngine::Context bystander = ColorEngine::newContext();
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsOpenProfileFromMemTHR(context.get(), forged.constData(), cmsUInt32Number(forged.size())), cmsCloseProfile);
    ASSERT_TRUE(profile);
    EXPECT_FALSE(ColorEngine::errorRaised(context.get()));
    ColorEngine::takeLargestRequest();
    EXPECT_EQ(cmsReadTag(profile.get(), cmsSigAToB0Tag), nullptr);
    EXPECT_EQ(ColorEngine::takeLargestRequest(), std::size_t(255) * 255 * 255 * 4 * 3 * 2);
    EXPECT_TRUE(ColorEngine::errorRaised(context.get()));
    EXPECT_FALSE(ColorEngine::errorRaised(bystander.get()));
}

} // namespace
} // namespace vaskel
