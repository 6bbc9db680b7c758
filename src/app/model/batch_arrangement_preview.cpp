/*
 * Derives the preview's percentage and saved-length figures from its packed layout, and formats
 * its numbers for display. Both utilization figures share one area sum over the artworks and
 * differ only in the per-artwork area they add.
 */
#include "app/model/batch_arrangement_preview.h"

#include "base/decimal_format.h"
#include "kit/layout/print_units.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vaskel {
namespace {

// `covered` (square inches per artwork) over the roll area, in percent, within 0 … 100.
double coveredPercent(const RollLayout& layout, const std::function<double(double, double)>& covered)
{
    double area = 0;
    for (const RollArtwork& artwork : layout.items) {
        area += covered(artwork.widthInches, artwork.heightInches());
    }
    // An empty roll gives 0/0, which is NaN and reads 0; artworks on a roll of zero area give
    // infinity, which clamps to 100.
    const double percent = 100 * area / (layout.widthInches * layout.lengthInches());
    return std::isnan(percent) ? 0 : std::clamp(percent, 0.0, 100.0);
}

} // namespace

double BatchArrangementPreview::utilization() const
{
    // Each trim frame adds the white border on both sides, so a 10 × 8 artwork covers (10 + 2b) ×
    // (8 + 2b), b being PrintUnits::whiteBorderInches.
    constexpr double borders = 2 * PrintUnits::whiteBorderInches;
    return coveredPercent(layout, [](double width, double height) { return (width + borders) * (height + borders); });
}

double BatchArrangementPreview::imageUtilization() const
{
    return coveredPercent(layout, [](double width, double height) { return width * height; });
}

double BatchArrangementPreview::savedLength() const
{
    const double saved = conventionalLength - layout.lengthInches();
    return saved > 0 ? saved : 0;
}

QString batchNumber(double value)
{
    return formatDecimal(value, 6, false);
}

} // namespace vaskel
