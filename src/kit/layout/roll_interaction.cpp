/*
 * Converts pointer gestures on the roll canvas into inputs for resize and move. Unusable input
 * gives a fixed or starting value instead of NaN.
 */
#include "kit/layout/roll_interaction.h"

#include "kit/layout/roll_layout.h"

#include <algorithm>
#include <cmath>

namespace vaskel::RollInteraction {
namespace {

constexpr double smallestDragWidth = 0.1;

} // namespace

double resizedWidth(double startWidth, double startHeight, double translationX, double translationY, double originX,
                    double rollWidthInches)
{
    // An unusable roll width gives the smallest drag width outright.
    if (!(std::isfinite(rollWidthInches) && rollWidthInches > 5 && rollWidthInches <= RollLayout::rollWidthInches)) {
        return smallestDragWidth;
    }
    const double origin = std::isfinite(originX) && originX >= 0 ? originX : 0;
    // An invalid origin counts as 0, and the limit never drops below the smallest width.
    const double limit = std::max(rollWidthInches - 5 - origin, smallestDragWidth);
    const bool startWidthUsable = std::isfinite(startWidth) && startWidth > 0;
    const double base = startWidthUsable ? std::min(std::max(startWidth, smallestDragWidth), limit) : smallestDragWidth;
    if (!startWidthUsable || !std::isfinite(startHeight) || startHeight <= 0 || !std::isfinite(originX)
        || !std::isfinite(translationX) || !std::isfinite(translationY)) {
        return base;
    }
    // A corner drag scales proportionally, so only the drag's component along the artwork's
    // diagonal counts; dividing by the long side keeps the squares finite for any size.
    const double longSide = std::max(startWidth, startHeight);
    const double a = startWidth / longSide;
    const double b = startHeight / longSide;
    const double d = a * a + b * b;
    // Example: a start of 10 × 20 gives a = 0.5, b = 1, d = 1.25. A drag of (2, 4) then adds 2 ×
    // 0.2 + 4 × 0.4 = 2 inches.
    const double width = ((translationX * ((a * a) / d)) + base) + (translationY * ((a * b) / d));
    if (std::isnan(width)) {
        return base;
    }
    return std::min(std::max(width, smallestDragWidth), limit);
}

double constrainedMoveY(double requestedY, double trimHeight, double canvasLength)
{
    if (!std::isfinite(requestedY) || !std::isfinite(trimHeight) || !std::isfinite(canvasLength) || trimHeight < 0
        || canvasLength < 0) {
        return 0;
    }
    // Example: canvas 30 and trim height 10 keep y in [0, 20]. A frame taller than the canvas is
    // pinned at 0.
    return std::min(std::max(0.0, requestedY), std::max(canvasLength - trimHeight, 0.0));
}

} // namespace vaskel::RollInteraction
