// How the roll workspace writes inches: in the user's locale, never with group separators, rounded
// half to even.
#pragma once

#include <QString>

namespace vaskel {

// An artwork's printed width or height: exactly two fraction digits when the value lies on the
// quarter-inch grid (within 4e-9 after multiplying by four: 12 is "12.00", 12.5 "12.50"),
// otherwise up to six ("12.3", "0.333333", "0.125"). Sizes on the grid are what the editing
// commands produce, so the two digits mark them; a value that is not finite never takes them.
QString artworkSizeText(double inches);

// Any other inch value: up to three fraction digits, trailing zeros dropped ("60", "42.5",
// "12.346", "0").
QString inchText(double inches);

} // namespace vaskel
