/*
 * Implements the page settings' checks, geometry and JSON coding. validationError stops at the
 * first broken rule. pageSize converts millimetres to points, contentRect insets that page by the
 * margin, and imageRect scales and centres an image inside contentRect according to the placement.
 * fromJson and toJson use keys named after the seven fields, and the placement is stored as its
 * raw text.
 */
#include "kit/layout/document_settings.h"

#include "kit/layout/print_units.h"
#include "kit/record_coding.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>

namespace vaskel {
namespace {

double points(double millimetres)
{
    // Multiplies before dividing, as the header states; for example 210 mm becomes 210 × 72 ÷ 25.4
    // ≈ 595.28 points.
    return millimetres * PrintUnits::pointsPerInch / PrintUnits::mmPerInch;
}

} // namespace

std::optional<QString> DocumentSettings::validationError() const
{
    // A NaN fails every comparison below, so without this check it would get the range message
    // instead of this one.
    if (!std::isfinite(widthMM) || !std::isfinite(heightMM) || !std::isfinite(marginMM)) {
        return localizedText("尺寸必须为有效数字。", "Dimensions must be valid numbers.");
    }
    // The bounds are inclusive, and 1524 mm is exactly 60 inches. The lower bound is 50 mm on both
    // sides, whatever the message says about 5 inches.
    if (!(widthMM >= 50 && widthMM <= 1524 && heightMM >= 50 && heightMM <= 18000)) {
        return localizedText("页面宽度需为 1.969–60 英寸，高度需为 1.969–708.661 英寸；四边各留 2.5 英寸时，页面宽高都必须大于 5 英寸。仍须核对设备与介质限制。",
                             "Page width must be 1.969–60 inches and height 1.969–708.661 inches. Both must exceed 5 inches for a 2.5-inch border on every side. Check device and media limits as well.");
    }
    // With a 50 mm shorter side the margin must stay below 25 mm; A4 allows up to just under 105
    // mm. The strict inequality keeps the content width and height above zero.
    if (!(marginMM >= 0 && 2 * marginMM < std::min(heightMM, widthMM))) {
        return localizedText("边距必须非负，并小于页面短边的一半。",
                             "Margins must be nonnegative and less than half the shorter page dimension.");
    }
    return std::nullopt;
}

Size DocumentSettings::pageSize() const
{
    return {points(widthMM), points(heightMM)};
}

Rect DocumentSettings::contentRect() const
{
    const Size page = pageSize();
    const double margin = points(marginMM);
    // The margin comes off both sides: A4 with a 10 mm margin leaves about 595.28 − 2 × 28.35 ≈
    // 538.58 points of content width.
    return Rect{0, 0, page.width, page.height}.insetBy(margin, margin);
}

Rect DocumentSettings::imageRect(std::int64_t pixelWidth, std::int64_t pixelHeight) const
{
    const Rect content = contentRect();
    // Only the divisors are clamped, which avoids division by zero; the size below uses the raw
    // counts, so a zero count gives a zero extent at the content's centre.
    const double pixelsWide = double(std::max<std::int64_t>(pixelWidth, 1));
    const double pixelsHigh = double(std::max<std::int64_t>(pixelHeight, 1));
    const double sx = content.width / pixelsWide;
    const double sy = content.height / pixelsHigh;
    // Fit takes the smaller scale and fill the larger. Content of 500 × 700 points and a 1000 ×
    // 1000 image give sx 0.5 and sy 0.7. Fit draws 500 × 500 with 100 points free above and below.
    // Fill draws 700 × 700, starting 100 points left of the content.
    const double scale = placement == Placement::fit ? std::min(sx, sy) : std::max(sx, sy);
    const double width = scale * double(pixelWidth);
    const double height = scale * double(pixelHeight);
    return {content.midX() - width * 0.5, content.midY() - height * 0.5, width, height};
}

DocumentSettings DocumentSettings::fromJson(const JsonObject& object)
{
    return {
        .widthMM = object.number("widthMM"),
        .heightMM = object.number("heightMM"),
        .marginMM = object.number("marginMM"),
        .placement = decodedCase<Placement>(object, "placement", "placement"),
        .paperSource = object.text("paperSource"),
        .mediaNote = object.text("mediaNote"),
        .driverPageSize = object.text("driverPageSize"),
    };
}

nlohmann::json DocumentSettings::toJson() const
{
    // The QString fields are written as UTF-8 through toStdString.
    return {
        {"widthMM", widthMM},
        {"heightMM", heightMM},
        {"marginMM", marginMM},
        {"placement", placement.rawValue()},
        {"paperSource", paperSource.toStdString()},
        {"mediaNote", mediaNote.toStdString()},
        {"driverPageSize", driverPageSize.toStdString()},
    };
}

} // namespace vaskel
