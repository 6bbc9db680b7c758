// Numbers as the operator reads them: in the region setting of the user's locale (decimal point,
// digits, grouping), not in the message language.
#pragma once

#include <QLocale>
#include <QString>

namespace vaskel {

// `value` rounded half to even on its exact binary value to at most `maximumFractionDigits`
// digits, trailing fraction zeros dropped (42.5 with three digits is "42.5", 60 is "60"), written
// with the locale's symbols (by default the user's region setting, unless the program sets another
// default locale); with `grouping` false no group separators appear ("1000", never
// "1,000"). NaN and infinities are written as the locale writes them.
QString formatDecimal(double value, int maximumFractionDigits, bool grouping,
                      const QLocale& locale = QLocale());

} // namespace vaskel
