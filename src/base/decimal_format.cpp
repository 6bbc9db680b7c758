#include "base/decimal_format.h"

#include "base/machine_number.h"

#include <cmath>

namespace vaskel {

QString formatDecimal(double value, int maximumFractionDigits, bool grouping, const QLocale& locale)
{
    QLocale formatter = locale;
    formatter.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    if (!std::isfinite(value)) {
        return formatter.toString(value);
    }
    // QLocale rounds exact ties away from zero; round here and let QLocale only spell the result.
    std::string rounded = fixedNumberText(value, maximumFractionDigits);
    if (const auto point = rounded.find('.'); point != std::string::npos) {
        rounded.erase(rounded.find_last_not_of('0') + 1);
        if (rounded.back() == '.') {
            rounded.pop_back();
        }
    }
    const auto point = rounded.find('.');
    const int fractionDigits = point == std::string::npos ? 0 : int(rounded.size() - point - 1);
    return formatter.toString(*parseNumberText(rounded), 'f', fractionDigits);
}

} // namespace vaskel
