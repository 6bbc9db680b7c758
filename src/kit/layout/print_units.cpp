/*
 * Implements unit conversion and the inch field's display and input. Formatting passes inches to
 * formatDecimal with three fraction digits. Parsing normalises the locale's decimal separator,
 * then hands the text to parseNumberText.
 */
#include "kit/layout/print_units.h"

#include "base/decimal_format.h"
#include "base/machine_number.h"

#include <cmath>

namespace vaskel {

double PrintUnits::inchesFromMM(double millimetres)
{
    return millimetres / mmPerInch;
}

double PrintUnits::millimetresFromInches(double inches)
{
    return inches * mmPerInch;
}

QString PrintUnits::formatMMAsInches(double millimetres, const QLocale& locale)
{
    return formatDecimal(inchesFromMM(millimetres), 3, false, locale);
}

std::optional<double> PrintUnits::parseDecimalInput(const QString& text, const QLocale& locale)
{
    QString number = text.trimmed();
    const QString decimalPoint = locale.decimalPoint();
    // Only a separator other than "." is replaced, so "." still works; in a comma locale "12,5"
    // becomes "12.5".
    if (!decimalPoint.isEmpty() && decimalPoint != QLatin1String(".")) {
        number.replace(decimalPoint, QLatin1String("."));
    }
    for (const QChar c : number) {
        // Any non-ASCII character left after trimming, such as a full-width digit, makes the input
        // unreadable.
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    const auto value = parseNumberText(number.toStdString());
    // A non-finite result is refused here, whatever the parser itself accepts.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace vaskel
