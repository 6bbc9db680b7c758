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
// "1,000"). A value that rounds to zero is written without a sign ("0"). NaN and infinities are
// written as the locale writes them.
QString formatDecimal(double value, int maximumFractionDigits, bool grouping,
                      const QLocale& locale = QLocale());

// The form above, with trailing fraction zeros dropped only down to `minimumFractionDigits`
// digits: 12 with (2, 2) is "12.00", 50 with (1, 1) is "50.0" ("50,0" in de_DE), 42.5 with (0, 3)
// is "42.5". A minimum above the maximum raises the maximum to it; digit counts are clamped to
// 0...40.
QString formatDecimal(double value, int minimumFractionDigits, int maximumFractionDigits, bool grouping,
                      const QLocale& locale = QLocale());

} // namespace vaskel
