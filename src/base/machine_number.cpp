/*
 * Formats doubles as text and reads text back as doubles without consulting the process locale.
 * Every formatter goes through std::to_chars, which always writes a point and gives the shortest
 * round-trip digits unless a precision is passed. shortestDecimalText picks between the plain form
 * that plainNumberText builds and a scientific one. parseNumberText screens the characters itself,
 * then hands the text to strtod_l under a private C locale.
 */
#include "base/machine_number.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vaskel {

std::string shortestNumberText(double value)
{
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

std::string plainNumberText(double value)
{
    // The longest plain text of a double: a sign, "0.", 323 zeros and 17 significant digits.
    std::array<char, 400> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return {buffer.data(), result.ptr};
}

std::string shortestDecimalText(double value)
{
    const double magnitude = std::abs(value);
    // Zero takes the plain branch: 0.0 gives "0.0" and -0.0 gives "-0.0", while 1e16 gives
    // "1e+16".
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        std::array<char, 32> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
        return {buffer.data(), result.ptr};
    }
    std::string text = plainNumberText(value);
    // Whole values print without a point in fixed form, so 60 gives "60" and is kept here as
    // "60.0".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string fixedNumberText(double value, int fractionDigits)
{
    // The longest fixed text of a double has 309 integer digits.
    std::array<char, 400> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, std::clamp(fractionDigits, 0, 40));
    return {buffer.data(), result.ptr};
}

std::optional<double> parseNumberText(std::string_view text)
{
    // This refuses white space, hexadecimal, "inf" and "nan" before strtod_l would accept them.
    const bool syntaxOnly = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    });
    if (text.empty() || !syntaxOnly) {
        return std::nullopt;
    }
    // strtod_l rather than from_chars: it accepts a leading "+" and reads underflow as zero.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string terminated(text);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale);
    // strtod_l stops at the first character it cannot use, so "1e" or "1.2.3" leaves text unread
    // and is refused.
    if (end != terminated.c_str() + terminated.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace vaskel
