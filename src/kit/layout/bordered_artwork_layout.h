// The page of one artwork printed with a 2.5-inch white border on every side: the image area
// keeps the pixel aspect ratio exactly and the page is 5 inches larger in each direction.
#pragma once

#include "kit/layout/document_settings.h"

#include <cstdint>

namespace vaskel {

namespace BorderedArtworkLayout {

// The page of the given width (inches, border included): height ((w − 5) × py) ÷ px + 5, margin
// 63.5 mm, fit placement, the base's paper source and media note, no driver page size. Pixel counts
// below 1 count as 1. Nothing is checked.
DocumentSettings draftForPageWidth(double pageWidthInches, std::int64_t pixelWidth, std::int64_t pixelHeight,
                                   const DocumentSettings& base);
// The same for a given page height.
DocumentSettings draftForPageHeight(double pageHeightInches, std::int64_t pixelWidth, std::int64_t pixelHeight,
                                    const DocumentSettings& base);

// The checked variants: positive pixel counts, a finite page dimension above 5 inches, then the
// page's own validation. Throw VaskelError with the first broken rule's message.
DocumentSettings settingsForPageWidth(double pageWidthInches, std::int64_t pixelWidth, std::int64_t pixelHeight,
                                      const DocumentSettings& base);
DocumentSettings settingsForPageHeight(double pageHeightInches, std::int64_t pixelWidth, std::int64_t pixelHeight,
                                       const DocumentSettings& base);

// Throws VaskelError unless both pixel counts are at least 1 and the dimension is finite and
// greater than 5 inches.
void validate(double pageDimension, std::int64_t pixelWidth, std::int64_t pixelHeight);

// The bordered page of the given size in inches. A width that overshoots 1524 mm by at most 2⁻³⁸
// (or a height that overshoots 18000 mm by at most 2⁻³⁴) through the multiplication by 25.4 is
// snapped back to the limit, so a page computed from 60 inches stays valid.
DocumentSettings makeDraft(double widthInches, double heightInches, const DocumentSettings& base);

} // namespace BorderedArtworkLayout

} // namespace vaskel
