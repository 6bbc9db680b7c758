// The 60-inch art print of an 18000 × 12000 pixel image, and the effective resolution of an image
// on a page.
#pragma once

#include "kit/layout/document_settings.h"

#include <cstdint>
#include <optional>

namespace vaskel {

namespace ArtPrintLayout {

inline constexpr double maximumPageWidthMM = 1524;
inline constexpr std::int64_t velkoPixelWidth = 18000;
inline constexpr std::int64_t velkoPixelHeight = 12000;
inline constexpr std::uint64_t velkoPixelCount = 216000000;

// A 60 × 40 inch roll page with the given margin and placement; nothing is checked.
DocumentSettings velko18K60Inch(double marginMM, Placement placement);

// The pixels per inch of the less resolved axis of the image as placed on the page; nothing for
// pixel counts below 1, invalid settings or an empty image rectangle.
std::optional<double> effectivePPI(std::int64_t pixelWidth, std::int64_t pixelHeight, const DocumentSettings& settings);

} // namespace ArtPrintLayout

} // namespace vaskel
