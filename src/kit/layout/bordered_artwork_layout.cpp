/*
 * Computes page settings for an image printed with white borders on a page. One page side is given
 * in inches, and the other side follows from the image's pixel aspect plus the borders. The draft
 * functions build settings without checks. The settingsFor functions first reject bad pixel counts
 * or page sizes, then throw if the resulting DocumentSettings fail validation.
 */
#include "kit/layout/bordered_artwork_layout.h"

#include "kit/layout/print_units.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>

namespace vaskel {
namespace {

// Values just above the limit, within the tolerance, are pulled back to the limit. For example, a
// width that converts to slightly over 1524 mm becomes exactly 1524 mm. Non-finite values and all
// other values pass through unchanged.
double snapped(double millimetres, double limit, double tolerance)
{
    return std::isfinite(millimetres) && millimetres > limit && millimetres <= limit + tolerance ? limit : millimetres;
}

// The other page side of a bordered image whose image area has the pixel aspect `along` : `across`.
double borderedSide(double givenSide, std::int64_t along, std::int64_t across)
{
    // The given side loses its 5 inches of border, is scaled by the pixel ratio, and gets the
    // border back. For example, draftForPageWidth with 29 inches and 3000 × 2000 pixels gives (29
    // − 5) × 2000 / 3000 + 5 = 21. Clamping the pixel counts to at least 1 keeps the drafts from
    // dividing by zero.
    return ((givenSide - 5) * double(std::max<std::int64_t>(along, 1))) / double(std::max<std::int64_t>(across, 1)) + 5;
}

DocumentSettings checked(const DocumentSettings& settings)
{
    throwIfInvalid(settings.validationError());
    return settings;
}

} // namespace

// Only the paper source and media note come from base. The margin is always the white border, the
// placement is always fit, and the driver page size is cleared.
DocumentSettings BorderedArtworkLayout::makeDraft(double widthInches, double heightInches, const DocumentSettings& base)
{
    return {
        .widthMM = snapped(PrintUnits::millimetresFromInches(widthInches), 1524, 0x1p-38),
        .heightMM = snapped(PrintUnits::millimetresFromInches(heightInches), 18000, 0x1p-34),
        .marginMM = PrintUnits::whiteBorderMM,
        .placement = Placement::fit,
        .paperSource = base.paperSource,
        .mediaNote = base.mediaNote,
        .driverPageSize = {},
    };
}

DocumentSettings BorderedArtworkLayout::draftForPageWidth(double pageWidthInches, std::int64_t pixelWidth,
                                                          std::int64_t pixelHeight, const DocumentSettings& base)
{
    return makeDraft(pageWidthInches, borderedSide(pageWidthInches, pixelHeight, pixelWidth), base);
}

DocumentSettings BorderedArtworkLayout::draftForPageHeight(double pageHeightInches, std::int64_t pixelWidth,
                                                           std::int64_t pixelHeight, const DocumentSettings& base)
{
    return makeDraft(borderedSide(pageHeightInches, pixelWidth, pixelHeight), pageHeightInches, base);
}

void BorderedArtworkLayout::validate(double pageDimension, std::int64_t pixelWidth, std::int64_t pixelHeight)
{
    if (pixelWidth < 1 || pixelHeight < 1) {
        throw VaskelError::invalid(localizedText("作品像素宽高必须为正数。", "Artwork pixel width and height must be positive."));
    }
    // The negated test also rejects NaN. A side of exactly 5 inches would leave no image area.
    if (!(std::isfinite(pageDimension) && pageDimension > 5)) {
        throw VaskelError::invalid(localizedText("页面尺寸必须为有效数字，并大于两侧白边合计的 5 英寸。",
                                                 "Page dimensions must be valid numbers greater than the combined 5 inches of white borders."));
    }
}

DocumentSettings BorderedArtworkLayout::settingsForPageWidth(double pageWidthInches, std::int64_t pixelWidth,
                                                             std::int64_t pixelHeight, const DocumentSettings& base)
{
    validate(pageWidthInches, pixelWidth, pixelHeight);
    // Inputs are validated before drafting, so borderedSide never sees a side of 5 inches or less,
    // or a pixel count below 1.
    return checked(draftForPageWidth(pageWidthInches, pixelWidth, pixelHeight, base));
}

DocumentSettings BorderedArtworkLayout::settingsForPageHeight(double pageHeightInches, std::int64_t pixelWidth,
                                                              std::int64_t pixelHeight, const DocumentSettings& base)
{
    validate(pageHeightInches, pixelWidth, pixelHeight);
    return checked(draftForPageHeight(pageHeightInches, pixelWidth, pixelHeight, base));
}

} // namespace vaskel
