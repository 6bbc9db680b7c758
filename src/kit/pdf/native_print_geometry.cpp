/*
 * Builds a NativePrintGeometry through a chain of checks in which each failure throws a localized
 * VaskelError, so no object exists for a refused page. The first reading's media box and user unit
 * are validated and scaled to physical points. That size is then compared with the second
 * reading's size and with the job's expected inches, using withinPointTolerance throughout.
 */
#include "kit/pdf/native_print_geometry.h"

#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"

#include <cmath>

namespace vaskel {

namespace {

constexpr double pointTolerance = 0.01;
constexpr double maximumUserUnit = 75000;
// 60 inches plus the tolerance.
constexpr double maximumWidthPoints = 4320.01;

bool isValidBox(const Rect& box)
{
    // A zero-width box, such as the empty rectangle a malformed box yields, fails here, and so
    // does a NaN size, because NaN > 0 is false.
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height)
        && box.width > 0 && box.height > 0;
}

bool matchesExpected(std::optional<double> expectedInches, double points)
{
    // An absent expectation passes. A 24-inch expectation gives 1728 points, so a page from
    // 1727.99 to 1728.01 points is accepted; a NaN or non-positive expectation always fails.
    return !expectedInches
        || (std::isfinite(*expectedInches) && *expectedInches > 0 && withinPointTolerance(*expectedInches * PrintUnits::pointsPerInch, points));
}

[[noreturn]] void refuse(const char* chinese, const char* english)
{
    throw VaskelError::invalid(localizedText(chinese, english));
}

} // namespace

bool withinPointTolerance(double a, double b)
{
    const double difference = std::fabs(a - b);
    // Checking the difference also rejects NaN inputs, and two infinities, whose difference is
    // NaN, instead of calling them equal.
    return std::isfinite(difference) && difference <= pointTolerance;
}

NativePrintGeometry::NativePrintGeometry(const Rect& mediaBounds, double userUnit, const Rect& secondReadingBounds,
                                         std::optional<double> expectedWidthInches,
                                         std::optional<double> expectedHeightInches)
{
    if (!isValidBox(mediaBounds) || !isValidBox(secondReadingBounds) || !std::isfinite(userUnit) || userUnit <= 0
        || userUnit > maximumUserUnit) {
        refuse("PDF 页面尺寸或 UserUnit 无效，未打开打印。", "The PDF page dimensions or UserUnit are invalid. Print was not opened.");
    }
    // Example: user unit 2 and media width 1000 give 2000 points (about 27.8 inches). A width of
    // 2200 would give 4400 points, which is over 4320.01 and refused. A product too large for a
    // double turns infinite and fails the isfinite check.
    const double width = userUnit * mediaBounds.width;
    const double height = userUnit * mediaBounds.height;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || width > maximumWidthPoints || height <= 0) {
        refuse("PDF 页面宽度超过 60 英寸，或物理尺寸无效；请核对排版。",
               "The PDF page is wider than 60 inches or has invalid physical dimensions. Check the layout.");
    }
    // The second reading may report the scaled or the unscaled size. With media width 1000 and
    // user unit 2, either 2000 or 1000 from the second reading is accepted; with user unit 1 the
    // two tests coincide.
    const bool secondReadingPhysical = withinPointTolerance(secondReadingBounds.width, width)
        && withinPointTolerance(secondReadingBounds.height, height);
    const bool secondReadingInFileUnits = withinPointTolerance(secondReadingBounds.width, mediaBounds.width)
        && withinPointTolerance(secondReadingBounds.height, mediaBounds.height);
    if (!secondReadingPhysical && !secondReadingInFileUnits) {
        refuse("系统读取的 PDF 页面几何不一致，已停止直接打印以避免作品缩小。",
               "The system reported inconsistent PDF page geometry. Direct printing was stopped to avoid shrinking the "
               "artwork.");
    }
    if (!matchesExpected(expectedWidthInches, width) || !matchesExpected(expectedHeightInches, height)) {
        refuse("已保存 PDF 的实际尺寸与任务记录不一致，未打开打印。",
               "The saved PDF dimensions do not match the job record. Print was not opened.");
    }
    // The fields are set only after every check has passed.
    physicalSizePoints_ = {width, height};
    userUnit_ = userUnit;
}

PaperOrientation NativePrintGeometry::paperOrientation() const
{
    // Equal width and height fail the strict less-than, so a square page is portrait.
    return physicalSizePoints_.height < physicalSizePoints_.width ? PaperOrientation::landscape
                                                                  : PaperOrientation::portrait;
}

} // namespace vaskel
