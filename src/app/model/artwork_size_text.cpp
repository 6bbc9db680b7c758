/*
 * Four times the value is checked for wholeness; a quarter-inch value gets the fixed two-digit
 * form, any other value the trimmed six-digit form.
 */
#include "app/model/artwork_size_text.h"

#include "base/decimal_format.h"

#include <cmath>

namespace vaskel {

QString artworkSizeText(double inches)
{
    const double quarters = 4 * inches;
    if (std::isfinite(inches) && std::isfinite(quarters) && std::abs(quarters - std::round(quarters)) <= 4e-9) {
        return formatDecimal(inches, 2, 2, false);
    }
    return formatDecimal(inches, 6, false);
}

} // namespace vaskel
