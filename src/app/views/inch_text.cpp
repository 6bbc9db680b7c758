/*
 * Formats inch values, with two fixed fraction digits for sizes on the quarter-inch grid and
 * otherwise up to six.
 */
#include "app/views/inch_text.h"

#include "base/decimal_format.h"

#include <cmath>

namespace vaskel {

namespace {

constexpr double quarterGridTolerance = 4e-9;

bool onQuarterInchGrid(double inches)
{
    const double quarters = 4 * inches;
    // The product is checked as well, so a finite value whose quadruple overflows stays off the
    // grid.
    return std::isfinite(inches) && std::isfinite(quarters)
        && std::fabs(quarters - std::round(quarters)) <= quarterGridTolerance;
}

} // namespace

QString artworkSizeText(double inches)
{
    return onQuarterInchGrid(inches) ? formatDecimal(inches, 2, 2, false) : formatDecimal(inches, 6, false);
}

QString inchText(double inches)
{
    return formatDecimal(inches, 3, false);
}

} // namespace vaskel
