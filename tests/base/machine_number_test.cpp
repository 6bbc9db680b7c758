/*
 * Tests locale-independent number text. fixedNumberText rounds half to even on the exact binary
 * value. plainNumberText never writes an exponent. shortestDecimalText switches to exponent form
 * outside a readable range. parseNumberText accepts only whole C-locale decimal text. Round trips
 * check that each written text parses back to the same double.
 */
#include "base/machine_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaskel {
namespace {

TEST(MachineNumber, FixedTextRoundsHalfToEvenOnTheExactValue)
{
    struct Case { double value; int digits; const char* text; };
    // 0.0625 and 0.1875 are exact halves at 3 digits and round to even, giving 0.062 and 0.188;
    // likewise 2.5 gives 2, 3.5 gives 4 and -1.25 gives -1.2. 0.0015 is not exact in binary, so
    // its stored value decides.
    for (const auto& [value, digits, text] : {Case{0.0625, 3, "0.062"}, {0.1875, 3, "0.188"}, {2.5, 0, "2"},
                                              {3.5, 0, "4"}, {0.0015, 3, "0.002"}, {1000 / 25.4, 3, "39.370"},
                                              {-1.25, 1, "-1.2"}}) {
        EXPECT_EQ(fixedNumberText(value, digits), text) << value;
    }
}

TEST(MachineNumber, PlainTextNeverUsesAnExponent)
{
    struct Case { double value; const char* text; };
    for (const auto& [value, text] : {Case{100000, "100000"}, {1e-5, "0.00001"}, {4320, "4320"}, {0.1, "0.1"},
                                      {-1.5, "-1.5"}, {21600.25, "21600.25"}}) {
        EXPECT_EQ(plainNumberText(value), text) << value;
        EXPECT_EQ(parseNumberText(plainNumberText(value)), value);
    }
}

TEST(MachineNumber, ShortestDecimalTextUsesExponentsOnlyOutsideTheReadableRange)
{
    struct Case { double value; const char* text; };
    // Exponents appear below 1e-4 and from 1e16 up, while 9999999999999998 stays plain. Whole
    // values get ".0", and exponents have a sign and at least two digits.
    const Case cases[] = {
        {60, "60.0"}, {0.0001, "0.0001"}, {1e-5, "1e-05"}, {1.5e-5, "1.5e-05"}, {1e16, "1e+16"},
        {9999999999999998, "9999999999999998.0"}, {1.25e17, "1.25e+17"}, {0.1 + 0.2, "0.30000000000000004"},
        {0, "0.0"}, {-0.0, "-0.0"}, {-2.5, "-2.5"}, {-1e-7, "-1e-07"}, {5e-324, "5e-324"}, {1e300, "1e+300"},
        {12.75, "12.75"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortestDecimalText(value), text) << text;
        EXPECT_EQ(parseNumberText(shortestDecimalText(value)), value) << text;
    }
}

TEST(MachineNumber, ParsesWholeCLocaleDecimalsOnly)
{
    struct Case { const char* text; std::optional<double> value; };
    // A leading "+", ".5" and "1." are accepted. Underflow gives 0 and overflow gives infinity.
    // Empty text, a lone sign, hex, inf or nan words, a trailing space, a comma, a bare "e" and
    // two points give nullopt.
    const Case cases[] = {
        {"1e3", 1000}, {".5", 0.5}, {"1.", 1}, {"+1", 1}, {"-2.25", -2.25}, {"1e-999", 0},
        {"1e999", INFINITY}, {"", std::nullopt}, {"-", std::nullopt}, {"e5", std::nullopt},
        {"0x10", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1 ", std::nullopt},
        {"1,5", std::nullopt}, {"1e", std::nullopt}, {"1..2", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseNumberText(text), value) << text;
    }
}

} // namespace
} // namespace vaskel
