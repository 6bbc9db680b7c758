// Turning a size the operator typed or dragged into a printed size on the quarter-inch grid that
// keeps the artwork's exact aspect ratio. Nothing is stretched or shrunk on its own: when no such
// size fits the roll, sizing fails and the caller leaves the artwork as it was.
#pragma once

#include "kit/layout/roll_artwork.h"

namespace vaskel {

namespace QuarterInchArtworkSizing {

// Which of the two sizes the target gives.
enum class Dimension : unsigned char { width, height };

enum class Strategy : unsigned char {
    // Width and height both whole multiples of 1/4 inch (within 1e-9), nearest to the target.
    bothDimensions,
    // Only the edited dimension on the grid; the other follows the aspect ratio.
    editedDimension,
};

struct Result {
    double widthInches = 0;
    double heightInches = 0;
    // widthInches ÷ naturalWidthInches: 1 is the original's physical size.
    double scale = 0;

    friend bool operator==(const Result&, const Result&) = default;
};

// The printed size for `target` inches in `dimension` on a roll `rollWidthInches` wide. Reads only
// the artwork's pixel size, originals and quarter turns. Throws VaskelError with the first broken
// rule: the target, the roll width, the artwork's data, its aspect, the requested width against
// the usable roll width, then the rounding.
Result size(const RollArtwork& artwork, double target, Dimension dimension, double rollWidthInches, Strategy strategy);

} // namespace QuarterInchArtworkSizing

} // namespace vaskel
