// Numbers as files and other programs read them: independent of the user's locale, which Qt
// installs into the C library (so printf and strtod would write and read decimal commas).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaskel {

// The shortest text that reads back as exactly `value` ("0.30000000000000004", "60", "1e+17").
// Not for NaN or infinity, whose text is "nan", "inf" or "-inf".
std::string shortestNumberText(double value);

// The shortest text in plain decimal notation, never with an exponent, that reads back as exactly
// `value` ("100000", "0.00001"), for formats that have no exponent notation (PDF, CUPS page sizes).
// Not for NaN or infinity.
std::string plainNumberText(double value);

// The shortest digits that read back as exactly `value`, as people read a number: plain decimal
// notation with at least one fraction digit ("60.0", "0.0001", "-2.5", "0.0") from 1e-4 up to
// 1e16, exponent notation outside ("1e-05", "1.5e+16"). Not for NaN or infinity.
std::string shortestDecimalText(double value);

// `value` with exactly `fractionDigits` digits after the point, rounded half to even on the exact
// binary value ("0.062" for 0.0625 with three digits). fractionDigits is clamped to 0...40.
std::string fixedNumberText(double value, int fractionDigits);

// Reads standard C-locale decimal syntax (optional sign, digits with an optional point, optional
// exponent) that spans the whole text. Underflow reads as zero; overflow gives infinity. Returns
// nothing for anything else, hexadecimal, "inf" and "nan" included.
std::optional<double> parseNumberText(std::string_view text);

} // namespace vaskel
