/*
 * Implements the roll artwork's derived geometry, its layered validation and its JSON coding. make
 * fills the defaults, then sets the printed width from the natural width, which reads the
 * originals and rotation already stored. Heights, scales and both rectangles are recomputed from
 * widthInches and the natural sizes on every call. validationError(roll) runs sizeValidationError,
 * which runs rollWidthValidationError and then coreValidationError, and adds the position checks;
 * each level returns the first message found. The parameterless form checks against the 60-inch
 * widest roll.
 */
#include "kit/layout/roll_artwork.h"

#include "base/decimal_format.h"
#include "base/uuid_text.h"
#include "kit/layout/print_units.h"
#include "kit/record_coding.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>

namespace vaskel {
namespace {

// Also bounds the trim width in coreValidationError, whatever roll is in use.
constexpr double widestRollInches = 60;
// The trim frame is 5 inches wider and taller than the artwork.
constexpr double borders = 2 * PrintUnits::whiteBorderInches;

bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace

std::optional<QString> rollWidthValidationError(double rollWidthInches)
{
    // NaN passes none of the comparisons and gets the message; 5 itself is refused and 60
    // accepted.
    if (std::isfinite(rollWidthInches) && rollWidthInches > 5 && rollWidthInches <= widestRollInches) {
        return std::nullopt;
    }
    return localizedText("卷布宽度必须是大于 5 且不超过 60 的有效英寸数值，才能保留两侧各 2.5 英寸白边。",
                         "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders.");
}

QString formatInchesForMessage(double inches)
{
    return formatDecimal(inches, 3, false);
}

RollArtwork RollArtwork::make(const QUuid& id, const FileURL& sourceURL, const std::optional<QString>& title,
                              std::int64_t pixelWidth, std::int64_t pixelHeight,
                              std::optional<double> originalWidthInches, std::optional<double> originalHeightInches,
                              std::optional<double> widthInches, double xInches, double yInches,
                              std::int64_t rotationQuarterTurns)
{
    // Missing originals assume 300 pixels per inch, so 3000 × 2000 pixels become 10 × 6.667
    // inches. The printed width is set only after construction, because naturalWidthInches needs
    // these fields stored.
    RollArtwork artwork{
        .id = id,
        .sourceURL = sourceURL,
        .title = title.value_or(sourceURL.lastPathComponent()),
        .pixelWidth = pixelWidth,
        .pixelHeight = pixelHeight,
        .originalWidthInches = originalWidthInches.value_or(double(pixelWidth) / 300),
        .originalHeightInches = originalHeightInches.value_or(double(pixelHeight) / 300),
        .widthInches = 0,
        .xInches = xInches,
        .yInches = yInches,
        .rotationQuarterTurns = rotationQuarterTurns,
    };
    // With one quarter turn, the 3000 × 2000 example gets a default width of 6.667 inches, the
    // original's height.
    artwork.widthInches = widthInches.value_or(artwork.naturalWidthInches());
    return artwork;
}

double RollArtwork::naturalWidthInches() const
{
    // An odd count swaps the axes. A negative count has a non-zero remainder of -1 in C++, so -1
    // swaps too.
    return rotationQuarterTurns % 2 == 0 ? originalWidthInches : originalHeightInches;
}

double RollArtwork::naturalHeightInches() const
{
    return rotationQuarterTurns % 2 == 0 ? originalHeightInches : originalWidthInches;
}

double RollArtwork::heightInches() const
{
    // The ratio is formed before multiplying: a width of 20 with natural size 10 × 15 gives 20 ×
    // 1.5 = 30.
    return widthInches * (naturalHeightInches() / naturalWidthInches());
}

double RollArtwork::scale() const
{
    return widthInches / naturalWidthInches();
}

double RollArtwork::scalePercent() const
{
    // Uses the same quotient as scale, times 100: a width of 5 on a natural width of 10 gives 50.
    return (widthInches / naturalWidthInches()) * 100;
}

Rect RollArtwork::trimRectInches() const
{
    // At (2, 3) with width 20 and height 30, the trim frame is 25 × 35 and the artwork rectangle
    // starts at (4.5, 5.5).
    return {xInches, yInches, widthInches + borders, heightInches() + borders};
}

Rect RollArtwork::artworkRectInches() const
{
    return {xInches + PrintUnits::whiteBorderInches, yInches + PrintUnits::whiteBorderInches, widthInches, heightInches()};
}

std::optional<QString> RollArtwork::coreValidationError() const
{
    // Checked first, so a non-local source hides every other problem.
    if (!sourceURL.isLocalFile()) {
        return localizedText("作品必须引用本地原图文件。", "Artwork must reference a local source image file.");
    }
    if (pixelWidth < 1 || pixelHeight < 1) {
        return localizedText("作品像素宽高必须为正数。", "Artwork pixel width and height must be positive.");
    }
    if (!positiveFinite(originalWidthInches) || !positiveFinite(originalHeightInches)) {
        return localizedText("作品原始物理尺寸必须是正的有效英寸数值。",
                             "Original physical dimensions must be valid positive values in inches.");
    }
    if (rotationQuarterTurns < 0 || rotationQuarterTurns > 3) {
        return localizedText("旋转必须为 0、90、180 或 270 度。", "Rotation must be 0, 90, 180 or 270 degrees.");
    }
    const double physicalRatio = originalWidthInches / originalHeightInches;
    const double pixelRatio = double(pixelWidth) / double(pixelHeight);
    // Huge originals over tiny ones can overflow the ratio to infinity, which is refused here
    // before the relative comparison.
    if (!std::isfinite(physicalRatio)
        || !(std::abs(physicalRatio - pixelRatio) <= std::max(physicalRatio, pixelRatio) * 1e-10)) {
        return localizedText("原始物理尺寸与像素比例不一致，已停止以避免拉伸作品。",
                             "The original physical dimensions do not match the pixel aspect ratio. The operation was stopped to avoid distortion.");
    }
    // The height is derived, so it can overflow or reach zero even when the width is positive and
    // finite.
    if (!positiveFinite(widthInches) || !positiveFinite(heightInches())) {
        return localizedText("作品尺寸必须是正的有效英寸数值。", "Artwork dimensions must be valid positive values in inches.");
    }
    // Allows the 1e-9 tolerance on the widest roll: a width of 55 passes, and 55.000000002 does
    // not. The trim height is bounded only by staying finite.
    if (!(widthInches + borders <= widestRollInches + rollInchTolerance) || !std::isfinite(heightInches() + borders)) {
        return localizedText("作品宽度加两侧各 2.5 英寸手裁留白后不得超过 60 英寸；请缩小作品。",
                             "The artwork width plus two 2.5-inch manual-trim borders must not exceed 60 inches. Reduce its size.");
    }
    return std::nullopt;
}

std::optional<QString> RollArtwork::sizeValidationError(double rollWidthInches) const
{
    if (auto message = rollWidthValidationError(rollWidthInches)) {
        return message;
    }
    if (auto message = coreValidationError()) {
        return message;
    }
    // On a 44-inch roll a width of 39 fits and 39.01 does not; rotating or resizing is left to the
    // operator.
    if (!(widthInches + borders <= rollWidthInches + rollInchTolerance)) {
        const QString width = formatInchesForMessage(rollWidthInches);
        return localizedText("作品宽度加两侧各 2.5 英寸手裁留白后不得超过 %1 英寸；请主动修改作品尺寸或旋转作品。",
                             "The artwork width plus two 2.5-inch manual-trim borders must not exceed %1 inches. Change its size or rotate it explicitly.")
            .arg(width);
    }
    return std::nullopt;
}

std::optional<QString> RollArtwork::validationError(double rollWidthInches) const
{
    if (auto message = sizeValidationError(rollWidthInches)) {
        return message;
    }
    // The comparisons sit inside a negation, so a NaN coordinate fails.
    if (!(std::isfinite(xInches) && xInches >= 0 && std::isfinite(yInches) && yInches >= 0)) {
        return localizedText("作品位置必须是非负的有效英寸数值。", "Artwork positions must be valid nonnegative values in inches.");
    }
    const Rect trim = trimRectInches();
    // Only the right edge is bounded by the roll width; along y the frame only needs a finite end.
    if (!(std::isfinite(trim.maxX()) && std::isfinite(trim.maxY()) && trim.maxX() <= rollWidthInches + rollInchTolerance)) {
        return localizedText("作品的完整手裁框必须位于 %1 英寸卷布内。",
                             "The complete manual-trim frame must lie within the %1-inch roll.")
            .arg(formatInchesForMessage(rollWidthInches));
    }
    const Rect artwork = artworkRectInches();
    // The comparisons are strict so they catch magnitudes where adding 2.5 or the size no longer
    // moves an edge. At y = 1e17 the artwork's top equals the trim's top and the artwork is
    // refused.
    const bool preserved = artwork.minX() < artwork.maxX() && artwork.minY() < artwork.maxY()
        && trim.minX() < artwork.minX() && trim.minY() < artwork.minY()
        && artwork.maxX() < trim.maxX() && artwork.maxY() < trim.maxY();
    if (!preserved) {
        return localizedText("当前坐标或尺寸超出可保留作品与 2.5 英寸手裁留白的数值精度。",
                             "These coordinates or dimensions exceed the precision needed to retain the artwork and its 2.5-inch manual-trim borders.");
    }
    return std::nullopt;
}

std::optional<QString> RollArtwork::validationError() const
{
    // Uses the 60-inch widest roll, so only rolls narrower than that need the explicit width.
    return validationError(widestRollInches);
}

RollArtwork RollArtwork::fromJson(const JsonObject& object)
{
    return {
        .id = decodedUuid(object, "id"),
        .sourceURL = decodedFileURL(object, "sourceURL"),
        .title = object.text("title"),
        .pixelWidth = object.integer("pixelWidth"),
        .pixelHeight = object.integer("pixelHeight"),
        .originalWidthInches = object.number("originalWidthInches"),
        .originalHeightInches = object.number("originalHeightInches"),
        .widthInches = object.number("widthInches"),
        .xInches = object.number("xInches"),
        .yInches = object.number("yInches"),
        .rotationQuarterTurns = object.integer("rotationQuarterTurns"),
    };
}

nlohmann::json RollArtwork::toJson() const
{
    // Member by member: a braced list copies every value once more, which the autosave of a roll
    // of thousands of artworks pays for each of them after every edit.
    nlohmann::json::object_t object;
    // Each key is emplaced directly into the object, with the same names fromJson reads.
    object.emplace("id", uuidText(id));
    object.emplace("sourceURL", sourceURL.string());
    object.emplace("title", title.toStdString());
    object.emplace("pixelWidth", pixelWidth);
    object.emplace("pixelHeight", pixelHeight);
    object.emplace("originalWidthInches", originalWidthInches);
    object.emplace("originalHeightInches", originalHeightInches);
    object.emplace("widthInches", widthInches);
    object.emplace("xInches", xInches);
    object.emplace("yInches", yInches);
    object.emplace("rotationQuarterTurns", rotationQuarterTurns);
    return object;
}

} // namespace vaskel
