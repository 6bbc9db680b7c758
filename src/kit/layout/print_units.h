// Physical units of the program and the two conversions every inch field goes through: showing
// millimetres as inches and reading a number the operator typed.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace vaskel {

namespace PrintUnits {

inline constexpr double mmPerInch = 25.4;
// PDF user space: one point is 1/72 inch.
inline constexpr double pointsPerInch = 72;
// The white border kept around every artwork; its outer edge is the manual trim line.
inline constexpr double whiteBorderInches = 2.5;
inline constexpr double whiteBorderMM = 63.5;

double inchesFromMM(double millimetres);
double millimetresFromInches(double inches);

// The inch value of `millimetres` in the locale's region setting with 0 to 3 fraction digits,
// trailing zeros dropped and no grouping ("39.37" for 1000 mm, "1000" for 25400 mm).
QString formatMMAsInches(double millimetres, const QLocale& locale = QLocale());

// Reads a decimal number typed by the operator: surrounding white space is ignored; the locale's
// decimal separator counts as "." (and "." is still accepted); the rest must be plain C-locale
// decimal syntax made of 0-9 + - . e E spanning the whole text. Gives nothing for anything else,
// including grouping separators, units, infinities and NaN.
std::optional<double> parseDecimalInput(const QString& text, const QLocale& locale);

} // namespace PrintUnits

} // namespace vaskel
