/*
 * Builds the fixed roll-page settings for a 60 × 40 inch art print and measures how many image
 * pixels per inch a page layout delivers, giving nothing when the pixel counts or the layout make
 * that meaningless.
 */
#include "kit/layout/art_print_layout.h"

#include "kit/layout/print_units.h"

#include <algorithm>
#include <cmath>

namespace vaskel {

DocumentSettings ArtPrintLayout::velko18K60Inch(double marginMM, Placement placement)
{
    // The width of 1524 mm and height of 1016 mm are 60 × 40 inches at 25.4 mm per inch.
    return {
        .widthMM = maximumPageWidthMM,
        .heightMM = 1016,
        .marginMM = marginMM,
        .placement = placement,
        .paperSource = QStringLiteral("卷纸"),
        .mediaNote = QStringLiteral("VELKO 18,000 × 12,000 · 60 英寸画布；实际可打印区域须以当前驱动和介质为准"),
        .driverPageSize = {},
    };
}

std::optional<double> ArtPrintLayout::effectivePPI(std::int64_t pixelWidth, std::int64_t pixelHeight,
                                                   const DocumentSettings& settings)
{
    if (pixelWidth < 1 || pixelHeight < 1 || settings.validationError()) {
        return std::nullopt;
    }
    const Rect image = settings.imageRect(pixelWidth, pixelHeight);
    if (!(std::isfinite(image.width) && std::isfinite(image.height) && image.width > 0 && image.height > 0)) {
        return std::nullopt;
    }
    // The image rectangle is in points, so pixels × pointsPerInch / points gives pixels per inch.
    // The smaller of the two axes is returned, so a stretched axis determines the answer.
    return std::min(double(pixelWidth) * PrintUnits::pointsPerInch / image.width, double(pixelHeight) * PrintUnits::pointsPerInch / image.height);
}

} // namespace vaskel
