/*
 * Tests formatDecimal in two overloads: value, maximum fraction digits, grouping and locale; and
 * value, minimum and maximum fraction digits, grouping and locale. The tables check the locale's
 * decimal and group separators and rounding to the maximum digits. They also check that the first
 * overload drops trailing zeros and the second pads to the minimum.
 */
#include "base/decimal_format.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <cmath>

namespace vaskel {
namespace {

TEST(DecimalFormat, WritesTheRegionsSymbolsWithTrailingZerosDropped)
{
    struct Case { double value; int digits; bool grouping; const char* locale; const char* text; };
    // 36.1254 at 3 digits is 36.125. 1000 / 25.4 = 39.370078… rounds to 39.370 and then drops the
    // trailing zero. 0.0004 rounds to zero and prints as "0". Without grouping, 1000 has no
    // separator.
    const Case cases[] = {
        {60, 3, false, "en_US", "60"},
        {42.5, 3, false, "en_US", "42.5"},
        {42.5, 3, false, "de_DE", "42,5"},
        {36.1254, 3, false, "en_US", "36.125"},
        {1000 / 25.4, 3, false, "en_US", "39.37"},
        {0.0625, 3, false, "en_US", "0.062"},
        {0.0004, 3, false, "en_US", "0"},
        {1000, 3, false, "en_US", "1000"},
        {1200, 2, true, "en_US", "1,200"},
        {1200.5, 2, true, "de_DE", "1.200,5"},
        {1234.56789, 4, true, "fr_FR", "1\u202f234,5679"},
        {2.5, 3, false, "ar_EG", "\u0662\u066b\u0665"},
    };
    for (const auto& [value, digits, grouping, locale, text] : cases) {
        EXPECT_EQ(formatDecimal(value, digits, grouping, QLocale(QString::fromLatin1(locale))), QString::fromUtf8(text))
            << value << " " << locale;
    }
}

TEST(DecimalFormat, MinimumFractionDigitsPadTheRoundedValue)
{
    struct Case { double value; int minimum; int maximum; bool grouping; const char* locale; const char* text; };
    // Exact binary halves round to even: 0.125 gives 0.12 and 0.375 gives 0.38. Values that round
    // to zero lose their minus sign, as -0.004 gives "0.00". A minimum above the maximum, as in
    // (3, 1), still pads to 3 digits, and a negative minimum acts like 0.
    const Case cases[] = {
        {12, 2, 2, false, "en_US", "12.00"},
        {50, 1, 1, false, "en_US", "50.0"},
        {50, 1, 1, false, "de_DE", "50,0"},
        {12.345, 2, 2, false, "en_US", "12.35"},
        {0.125, 2, 2, false, "en_US", "0.12"},
        {0.375, 2, 2, false, "en_US", "0.38"},
        {42.5, 0, 3, false, "en_US", "42.5"},
        {42.5, 2, 4, false, "en_US", "42.50"},
        {42.123456, 2, 4, false, "en_US", "42.1235"},
        {1200, 2, 2, true, "en_US", "1,200.00"},
        {1200, 2, 2, false, "en_US", "1200.00"},
        {-0.0, 2, 2, false, "en_US", "0.00"},
        {-0.004, 2, 2, false, "en_US", "0.00"},
        {-0.0004, 0, 3, false, "en_US", "0"},
        {-1.5, 1, 1, false, "en_US", "-1.5"},
        {7, 3, 1, false, "en_US", "7.000"},
        {7, -1, 0, false, "en_US", "7"},
    };
    for (const auto& [value, minimum, maximum, grouping, locale, text] : cases) {
        EXPECT_EQ(formatDecimal(value, minimum, maximum, grouping, QLocale(QString::fromLatin1(locale))), QString::fromUtf8(text))
            << value << " (" << minimum << ", " << maximum << ") " << locale;
    }
    // Negative zero also prints without a sign in the overload that has no minimum.
    EXPECT_EQ(formatDecimal(-0.0, 3, false, QLocale(QLocale::English)), "0");
}

TEST(DecimalFormat, NonFiniteValuesDoNotCrash)
{
    // Only non-emptiness is checked; the exact text for NaN and infinity is left open.
    EXPECT_FALSE(formatDecimal(NAN, 3, false, QLocale(QLocale::English)).isEmpty());
    EXPECT_FALSE(formatDecimal(-INFINITY, 3, false, QLocale(QLocale::English)).isEmpty());
}

} // namespace
} // namespace vaskel
