// How every artwork size field writes an inch value, so that the batch sheet, the inspector, the
// artwork list and the canvas labels show the same text for the same size.
#pragma once

#include <QString>

namespace vaskel {

// `inches` in the user's locale without grouping: exactly two fraction digits when the value lies
// on the quarter-inch grid (four times it within 4e-9 of a whole number: 12 is "12.00", 12.5 is
// "12.50"), otherwise zero to six fraction digits with trailing zeros dropped (1/3 is "0.333333",
// 0.125 is "0.125"). A value that is not finite, or whose fourfold is not, takes the second form.
QString artworkSizeText(double inches);

} // namespace vaskel
