#include "base/decimal_format.h"

#include "base/machine_number.h"

#include <algorithm>
#include <cmath>

namespace vaskel {

QString formatDecimal(double value, int maximumFractionDigits, bool grouping, const QLocale& locale)
{
    return formatDecimal(value, 0, maximumFractionDigits, grouping, locale);
}

QString formatDecimal(double value, int minimumFractionDigits, int maximumFractionDigits, bool grouping,
                      const QLocale& locale)
{
    QLocale formatter = locale;
    formatter.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    if (!std::isfinite(value)) {
        return formatter.toString(value);
    }
    const int minimum = std::clamp(minimumFractionDigits, 0, 40);
    const int maximum = std::clamp(maximumFractionDigits, minimum, 40);
    // QLocale rounds exact ties away from zero; round here and let QLocale only spell the result.
    std::string rounded = fixedNumberText(value, maximum);
    const auto point = rounded.find('.');
    int fractionDigits = point == std::string::npos ? 0 : int(rounded.size() - point - 1);
    while (fractionDigits > minimum && rounded.back() == '0') {
        rounded.pop_back();
        --fractionDigits;
    }
    if (fractionDigits == 0 && point != std::string::npos) {
        rounded.erase(point);
    }
    // A negative value that rounds to zero is written as zero, without a sign.
    const double shown = *parseNumberText(rounded) + 0.0;
    return formatter.toString(shown, 'f', fractionDigits);
}

} // namespace vaskel
