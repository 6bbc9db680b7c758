/*
 * Checks QuarterInchArtworkSizing::size, which turns a requested print width or height into a size
 * on the 1/4-inch grid that keeps the artwork's exact aspect. With bothDimensions, both resulting
 * sides must lie on the grid and the nearest such size wins. With editedDimension, only the edited
 * side is rounded and the other side follows from the aspect. The result holds width, height and a
 * scale equal to the width over the original width in the current orientation. A refusal throws
 * VaskelError, and its message is checked in English and Chinese.
 */
#include "kit/layout/quarter_inch_artwork_sizing.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaskel {
namespace {

using QuarterInchArtworkSizing::Dimension;
using QuarterInchArtworkSizing::Result;
using QuarterInchArtworkSizing::Strategy;
using testing::artwork;

constexpr Dimension width = Dimension::width;
constexpr Dimension height = Dimension::height;
constexpr Strategy both = Strategy::bothDimensions;
constexpr Strategy edited = Strategy::editedDimension;

// One quarter turn makes the printed width correspond to the original height, so the scale is
// measured against 9 inches for the portrait.
RollArtwork turned(RollArtwork art)
{
    art.rotationQuarterTurns = 1;
    return art;
}

// Returns the text of the VaskelError thrown by size; the accepted cases expect the text no error.
std::string sizingMessage(const RollArtwork& art, double target, Dimension dimension, double roll, Strategy strategy)
{
    return thrownMessage<VaskelError>([&] { QuarterInchArtworkSizing::size(art, target, dimension, roll, strategy); });
}

TEST(QuarterInchArtworkSizing, RoundsOntoTheGridKeepingTheExactAspect)
{
    const RollArtwork square = artwork("square.jpg", 1000, 1000);
    const RollArtwork portrait = artwork("portrait.jpg", 600, 900);  // 6 × 9 inches, aspect 1.5
    const RollArtwork tall = artwork("tall.jpg", 300, 700);          // aspect 7 / 3, off the grid in the last bits
    // A 3 × 7 original makes height 7/3 of width. An edited height of 2.75 therefore needs a width
    // of about 1.1786, off the grid, and editedDimension still accepts it.
    const double tallAspect = 7.0 / 3.0;
    const double turnedAspect = 6.0 / 9.0;
    // For the portrait (aspect 1.5), a grid width gives a grid height only in steps of 0.5. A
    // target width of 7.3 therefore becomes 7.5 × 11.25 with both dimensions, but 7.25 × 10.875
    // when only the width is edited. Heights step by 0.75, so 11.3 becomes 11.25.
    struct Case {
        const char* name;
        RollArtwork art;
        double target;
        Dimension dimension;
        Strategy strategy;
        Result expected;
    };
    // 10.125 lies exactly between 10 and 10.25, and both strategies keep 10. In quarter units
    // 10.125 + 4e-10 is 40.5 + 1.6e-9. editedDimension rounds that up, while bothDimensions still
    // treats the two distances as equal and keeps the smaller size.
    const Case cases[] = {
        {"tie goes to the smaller width", square, 10.125, width, both, {10, 10, 1}},
        {"exact half rounds down", square, 10.125, width, edited, {10, 10, 1}},
        {"just above the half rounds up", square, 10.126, width, edited, {10.25, 10.25, 1.025}},
        {"nearest of both", square, 10.126, width, both, {10.25, 10.25, 1.025}},
        {"distances within the tolerance keep the smaller", square, 10.125 + 4e-10, width, both, {10, 10, 1}},
        {"a half exceeded by 1.6e-9 rounds up", square, 10.125 + 4e-10, width, edited, {10.25, 10.25, 1.025}},
        {"only heights on the grid count", portrait, 7.3, width, both, {7.5, 11.25, 1.25}},
        {"edited width lets the height follow", portrait, 7.3, width, edited, {7.25, 10.875, 7.25 / 6}},
        {"target height", portrait, 11.3, height, both, {7.5, 11.25, 1.25}},
        {"edited height", portrait, 11.3, height, edited, {7.5, 11.25, 1.25}},
        {"turned axes", turned(portrait), 7.3, width, both, {7.5, turnedAspect * 7.5, 7.5 / 9}},
        {"turned axes, edited", turned(portrait), 7.3, width, edited, {7.25, turnedAspect * 7.25, 7.25 / 9}},
        {"height recomputed from the width", tall, 2.75, height, edited,
         {2.75 / tallAspect, tallAspect * (2.75 / tallAspect), 2.75 / tallAspect / 3}},
        {"height within the tolerance of the grid, not snapped", tall, 6.7, width, both,
         {6.75, tallAspect * 6.75, 2.25}},
        {"a target of exactly the usable width", square, 55, width, both, {55, 55, 5.5}},
    };
    // Every case uses a 60-inch roll, leaving 55 usable after two 2.5-inch borders, so a target of
    // exactly 55 passes.
    for (const Case& c : cases) {
        EXPECT_EQ(QuarterInchArtworkSizing::size(c.art, c.target, c.dimension, 60, c.strategy), c.expected) << c.name;
    }
    // The two cases above that compute their height really are off the grid.
    EXPECT_NE(tallAspect * (2.75 / tallAspect), 2.75);
    EXPECT_NE(tallAspect * 6.75, 15.75);
}

TEST(QuarterInchArtworkSizing, RefusesInTheStatedOrder)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string target = "Image dimensions must be valid positive values in inches.";
    const std::string roll = "Roll width must be greater than 5 and no more than 60 inches to retain a 2.5-inch white border on every side.";
    const std::string data = "The original artwork dimensions or rotation data are invalid. It cannot be resized without distortion.";
    const std::string aspect = "The original physical dimensions do not match the pixel aspect ratio. The operation was stopped to avoid distortion.";
    const std::string requested = "The requested image width exceeds the usable roll width or the dimensions are invalid. Enter a smaller size. Each 2.5-inch border is retained.";
    const std::string rounded = "The rounded image dimensions are invalid or exceed the usable roll width. The artwork was not shrunk automatically. Change its size explicitly.";
    const std::string noSize = "No exact-aspect-ratio size with both dimensions in 1/4-inch increments fits this roll. The artwork was not changed, stretched or rounded at lower precision.";
    const std::string accepted = "no error";

    const RollArtwork square = artwork("square.jpg", 1000, 1000);
    RollArtwork noPixels = square;
    noPixels.pixelHeight = 0;
    RollArtwork noOriginal = square;
    noOriginal.originalWidthInches = NAN;
    RollArtwork fiveTurns = square;
    fiveTurns.rotationQuarterTurns = 4;
    RollArtwork matching = square;
    matching.pixelWidth = 3000;
    matching.pixelHeight = 1500;
    matching.originalWidthInches = 10;
    matching.originalHeightInches = 5;
    // 3000 × 1501 pixels against a 10 × 5 inch original breaks the exact 2:1 ratio that matching
    // keeps.
    RollArtwork mismatching = matching;
    mismatching.pixelHeight = 1501;
    const RollArtwork portrait = artwork("portrait.jpg", 600, 900);

    struct Case {
        RollArtwork art;
        double target;
        Dimension dimension;
        double roll;
        Strategy strategy;
        const std::string& message;
    };
    // The cases follow the order of the checks. The target comes first, even on a 5-inch roll.
    // Next is the roll width, which must be above 5, at most 60 and not NaN. Then come the artwork
    // data, where four quarter turns count as invalid, and then the aspect, which is checked
    // before the requested size even for a 100-inch target.
    const Case cases[] = {
        {square, 0, width, 5, both, target},
        {square, -1, width, 5, both, target},
        {square, INFINITY, width, 5, edited, target},
        {square, NAN, height, 5, edited, target},
        {mismatching, 10, width, 5, both, roll},
        {square, 10, width, 60.0000001, both, roll},
        {square, 10, width, NAN, both, roll},
        {square, 10, width, 60, both, accepted},
        {noPixels, 10, width, 60, both, data},
        {noOriginal, 10, width, 60, both, data},
        {fiveTurns, 10, width, 60, both, data},
        {matching, 10, width, 60, both, accepted},
        {mismatching, 10, width, 60, both, aspect},
        {mismatching, 100, width, 60, edited, aspect},
        {square, 55.1, width, 60, both, requested},
        {square, 55.1, width, 60, edited, requested},
        {portrait, 82.6, height, 60, edited, requested},
        {square, 0.125, width, 60, edited, rounded},
        {square, 50.2, width, 55.2, edited, rounded},
        {square, 0.3, width, 5.2, both, requested},
        {square, 0.2, width, 5.2, both, noSize},
        {square, 0.2, width, 5.2, edited, rounded},
    };
    // On 60 inches, 55.1 exceeds the usable 55 before rounding, and a portrait height of 82.6
    // needs a width of about 55.07. An edited 0.125 rounds down to 0, and 50.2 on a 55.2-inch roll
    // rounds up to 50.25, past the usable 50.2. On a 5.2-inch roll only 0.2 is usable: 0.3 is too
    // large as requested, and 0.2 has no positive grid size small enough.
    for (const Case& c : cases) {
        EXPECT_EQ(sizingMessage(c.art, c.target, c.dimension, c.roll, c.strategy), c.message)
            << c.art.title.toStdString() << " " << c.target << " on " << c.roll;
    }
}

TEST(QuarterInchArtworkSizing, SpeaksChinese)
{
    // The Chinese texts mirror the English refusals in the same order of checks.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const RollArtwork square = artwork("square.jpg", 1000, 1000);
    RollArtwork noPixels = square;
    noPixels.pixelHeight = 0;
    RollArtwork stretched = square;
    stretched.pixelHeight = 1001;
    struct Case {
        RollArtwork art;
        double target;
        double roll;
        Strategy strategy;
        const char* message;
    };
    const Case cases[] = {
        {square, 0, 60, both, "画面尺寸必须是大于零的有效英寸数值。"},
        {square, 10, 5, both, "卷布宽度必须大于 5 英寸且不超过 60 英寸，才能保留四边各 2.5 英寸白边。"},
        {noPixels, 10, 60, both, "作品原始尺寸或旋转数据无效，无法在不变形的前提下调整尺寸。"},
        {stretched, 10, 60, both, "作品原始物理尺寸与像素比例不一致，已停止以避免拉伸作品。"},
        {square, 55.1, 60, both,
         "输入尺寸对应的画面宽度超过当前卷布可用宽度，或尺寸无效；请主动输入较小尺寸。四边各 2.5 英寸白边保持不变。"},
        {square, 0.125, 60, edited, "取整后的画面尺寸无效或超过卷布可用宽度；未自动缩小作品，请主动修改尺寸。"},
        {square, 0.2, 5.2, both,
         "当前作品比例在此卷布宽度内没有宽高同时为 1/4 英寸的等比尺寸；未更改作品，不能通过拉伸或降低精度凑整。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizingMessage(c.art, c.target, width, c.roll, c.strategy), c.message)
            << c.art.title.toStdString() << " " << c.target << " on " << c.roll;
    }
}

} // namespace
} // namespace vaskel
