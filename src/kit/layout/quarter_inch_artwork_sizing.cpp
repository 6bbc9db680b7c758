/*
 * Computes a printed artwork size on the quarter-inch grid without distorting the artwork. size
 * checks, in turn, the target, the roll width and the artwork data. It then derives the aspect in
 * the current orientation and the usable width inside both 2.5-inch borders, and hands off to one
 * of two searches. editedDimensionSize rounds the edited side to the nearest quarter inch and
 * derives the other side. bothDimensionsSize scans every quarter-inch width that fits and keeps
 * the size whose edited side is nearest the target among those with both sides on the grid.
 */
#include "kit/layout/quarter_inch_artwork_sizing.h"

#include "kit/layout/print_units.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vaskel::QuarterInchArtworkSizing {
namespace {

constexpr double gridStepInches = 0.25;

bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

// A size so large that adding the border no longer changes the number cannot keep its trim line.
bool keepsBorder(double height)
{
    // Adding the first border and then the second must each raise the value, or the trim edge
    // would coincide with the artwork edge. At 1e17, height + 2.5 rounds back to 1e17, so that
    // height is refused.
    const double trimHeight = height + 2 * PrintUnits::whiteBorderInches;
    return std::isfinite(trimHeight) && height < height + PrintUnits::whiteBorderInches
        && height + PrintUnits::whiteBorderInches < trimHeight;
}

[[noreturn]] void fail(const char* chinese, const char* english)
{
    // Every caller relies on this never returning; the message is chosen for the current language
    // before throwing.
    throw VaskelError::invalid(localizedText(chinese, english));
}

// Exact halves go down, so a target midway between two grid values takes the smaller one.
double nearestGridCount(double quarters)
{
    // 4 × 10.125 = 40.5 quarters has a fraction of exactly 0.5, so it stays at 40, which is 10
    // inches; 40.6 becomes 41, which is 10.25 inches.
    const double below = std::floor(quarters);
    return quarters - below > 0.5 ? below + 1 : below;
}

Result editedDimensionSize(double target, Dimension dimension, double aspect, double naturalWidth, double usableWidth)
{
    // For a height edit the height is rounded and the width derived from it. The height is then
    // recomputed from that width, so it can differ from the grid value by rounding. With aspect
    // 1.5 and a target of 10.1, 40.4 quarters become 40, giving a width of 6.667 and a height of
    // about 10.
    const double gridValue = nearestGridCount(4 * target) * gridStepInches;
    const double width = dimension == Dimension::width ? gridValue : gridValue / aspect;
    const double height = aspect * width;
    const double scale = width / naturalWidth;
    // Rounding up can push a width that fitted past the usable width. On a 59.9-inch roll (54.9
    // usable), a target of 54.88 rounds to 55 and is refused rather than shrunk.
    if (!(positiveFinite(width) && width <= usableWidth && positiveFinite(height) && positiveFinite(scale)
          && keepsBorder(height))) {
        fail("取整后的画面尺寸无效或超过卷布可用宽度；未自动缩小作品，请主动修改尺寸。",
             "The rounded image dimensions are invalid or exceed the usable roll width. The artwork was not shrunk automatically. Change its size explicitly.");
    }
    return {width, height, scale};
}

Result bothDimensionsSize(double target, Dimension dimension, double aspect, double naturalWidth, double usableWidth)
{
    std::optional<Result> nearest;
    double nearestDistance = 0;
    // Only widths 0.25, 0.5 and so on, up to the largest quarter within the usable width, are
    // tried; 39 usable inches give 156 candidates.
    const double lastCount = std::floor(4 * usableWidth);
    for (double count = 1; count <= lastCount; ++count) {
        const double width = count / 4;
        const double height = aspect * width;
        if (!positiveFinite(height)) {
            continue;
        }
        const double heightCount = std::round(4 * height);
        const double scale = width / naturalWidth;
        // A width qualifies only if its height lies within 1e-9 of a whole number of quarters.
        // With aspect 1.5, width 0.5 (height 0.75) qualifies, but 0.25 (height 0.375) does not.
        if (heightCount < 1 || !(std::abs(height - heightCount * gridStepInches) <= rollInchTolerance)
            || !positiveFinite(scale) || !keepsBorder(height)) {
            continue;
        }
        const double distance = std::abs((dimension == Dimension::width ? width : height) - target);
        // Distance is measured in the edited dimension. A later, wider candidate replaces the kept
        // one only when it is closer by more than the tolerance, so a tie keeps the smaller size.
        if (!nearest || distance < nearestDistance - rollInchTolerance) {
            nearest = Result{width, height, scale};
            nearestDistance = distance;
        }
    }
    if (!nearest) {
        fail("当前作品比例在此卷布宽度内没有宽高同时为 1/4 英寸的等比尺寸；未更改作品，不能通过拉伸或降低精度凑整。",
             "No exact-aspect-ratio size with both dimensions in 1/4-inch increments fits this roll. The artwork was not changed, stretched or rounded at lower precision.");
    }
    return *nearest;
}

} // namespace

Result size(const RollArtwork& artwork, double target, Dimension dimension, double rollWidthInches, Strategy strategy)
{
    if (!positiveFinite(target)) {
        fail("画面尺寸必须是大于零的有效英寸数值。", "Image dimensions must be valid positive values in inches.");
    }
    if (!(std::isfinite(rollWidthInches) && rollWidthInches > 5 && rollWidthInches <= 60)) {
        fail("卷布宽度必须大于 5 英寸且不超过 60 英寸，才能保留四边各 2.5 英寸白边。",
             "Roll width must be greater than 5 and no more than 60 inches to retain a 2.5-inch white border on every side.");
    }
    if (artwork.pixelWidth < 1 || artwork.pixelHeight < 1 || !positiveFinite(artwork.originalWidthInches)
        || !positiveFinite(artwork.originalHeightInches) || artwork.rotationQuarterTurns < 0
        || artwork.rotationQuarterTurns > 3) {
        fail("作品原始尺寸或旋转数据无效，无法在不变形的前提下调整尺寸。",
             "The original artwork dimensions or rotation data are invalid. It cannot be resized without distortion.");
    }
    const double physicalAspect = artwork.originalWidthInches / artwork.originalHeightInches;
    const double pixelAspect = double(artwork.pixelWidth) / double(artwork.pixelHeight);
    // The two ratios must agree to a relative 1e-10. 3000 × 2000 pixels with 10 × 6.667-inch
    // originals give 1.5 against about 1.49993 and are refused.
    if (!positiveFinite(physicalAspect)
        || !(std::abs(physicalAspect - pixelAspect) <= std::max(physicalAspect, pixelAspect) * 1e-10)) {
        fail("作品原始物理尺寸与像素比例不一致，已停止以避免拉伸作品。",
             "The original physical dimensions do not match the pixel aspect ratio. The operation was stopped to avoid distortion.");
    }
    const double naturalWidth = artwork.naturalWidthInches();
    // Odd quarter turns swap the originals, so a 10 × 15-inch original turned once has width 15
    // and aspect 10 ÷ 15.
    const double aspect = artwork.naturalHeightInches() / naturalWidth;
    // A 44-inch roll leaves 39 inches for the image itself.
    const double usableWidth = rollWidthInches - 2 * PrintUnits::whiteBorderInches;
    // A height target is turned into a width so that it is checked against the roll too: aspect
    // 1.5 and a 30-inch height mean 20 inches wide.
    const double requestedWidth = dimension == Dimension::width ? target : target / aspect;
    if (!positiveFinite(aspect) || !positiveFinite(requestedWidth) || !(requestedWidth <= usableWidth)) {
        fail("输入尺寸对应的画面宽度超过当前卷布可用宽度，或尺寸无效；请主动输入较小尺寸。四边各 2.5 英寸白边保持不变。",
             "The requested image width exceeds the usable roll width or the dimensions are invalid. Enter a smaller size. Each 2.5-inch border is retained.");
    }
    return strategy == Strategy::bothDimensions
        ? bothDimensionsSize(target, dimension, aspect, naturalWidth, usableWidth)
        : editedDimensionSize(target, dimension, aspect, naturalWidth, usableWidth);
}

} // namespace vaskel::QuarterInchArtworkSizing
