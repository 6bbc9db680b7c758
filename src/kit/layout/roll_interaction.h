// Turning mouse gestures on the roll canvas into the values the editing operations take.
#pragma once

namespace vaskel {

namespace RollInteraction {

// The printed width for a corner drag of (dx, dy) inches that began at printed size
// (startWidth, startHeight) with the trim frame at originX: the drag projected on the artwork's
// diagonal, kept between 0.1 inch and the widest width whose frame still ends inside the roll.
double resizedWidth(double startWidth, double startHeight, double translationX, double translationY, double originX,
                    double rollWidthInches);

// The y at which a dragged or nudged trim frame of this height stays on a canvas of this length;
// 0 for non-finite or negative input.
double constrainedMoveY(double requestedY, double trimHeight, double canvasLength);

} // namespace RollInteraction

} // namespace vaskel
